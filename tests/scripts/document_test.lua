-- Document{...}: the editing cycle, the files and the undo history from a
-- script; failures that come back as false and a reason; one document per
-- runtime; a document closed by hand, by its scope, behind its back and by
-- the state's end.
print("testing Document")

local function checkerror(msg, f, ...)
  local ok, err = pcall(f, ...)
  assert(not ok and string.find(tostring(err), msg, 1, true), err)
end

local dir = os.tmpname()
os.remove(dir)
assert(os.execute("mkdir " .. dir))
local function path(name) return dir .. "/" .. name end
local function read(name)
  local f = assert(io.open(path(name), "rb"))
  local data = f:read("a")
  f:close()
  return data
end

-- The text of every line, end marks included, joined with "|".
local function text(doc)
  local lines = {}
  for k = 1, doc:line_count() do lines[k] = doc:line(k) end
  return table.concat(lines, "|")
end

do print("typing, undo and redo, saved and opened again")
  local doc = assert(Document{ width = 20, ruler = { tab_width = 4, stops = { 5, 10 } } })
  local st = doc:status()
  assert(st.line == 1 and st.column == 1 and st.line_count == 1 and st.text_width == 20)
  assert(st.insert and not st.modified and not st.block and not st.can_undo and not st.can_redo)
  assert(doc:type("Sehr geehrte Frau M\129ller,\rwir danken Ihnen f\129r Ihren Brief."))
  local typed = text(doc)
  assert(doc:line_count() == 4, typed)
  assert(typed == "Sehr geehrte Frau |M\129ller,\r|wir danken Ihnen |f\129r Ihren Brief.\4", typed)
  -- A run of typed letters is one step; the status table passed in is filled.
  for c in ("Gr\129\225e"):gmatch(".") do assert(doc:type(c)) end
  local reused = {}
  assert(doc:status(reused) == reused and reused.modified and reused.can_undo)
  assert(reused.line == 5 and reused.column == 12 and doc:line(5) == "Brief.Gr\129\225e\4", doc:line(5))
  assert(doc:undo())
  assert(text(doc) == typed)
  assert(doc:undo() and doc:line_count() == 1 and not doc:status().modified)
  assert(doc:redo() and doc:redo() and text(doc):find("Gr\129\225e", 1, true))
  assert(not doc:status().can_redo)

  -- Bold on a word, then the document saved and opened again.
  doc:move("top")
  assert(doc:select("word"))
  local l1, c1, l2, c2 = doc:block()
  assert(l1 == 1 and c1 == 1 and l2 == 1 and c2 == 5, table.concat({ l1, c1, l2, c2 }, " "))
  assert(doc:toggle_attribute(1))
  doc:drop_block()
  assert(doc:block() == nil)
  assert(doc:save(path("brief.doc")))
  assert(doc:path() == path("brief.doc") and not doc:status().modified)
  local saved = text(doc)
  assert(doc:new() and doc:line_count() == 1 and doc:path() == nil)
  assert(doc:open(path("brief.doc")))
  assert(text(doc) == saved and doc:replacements() == 0 and not doc:status().modified)
  assert(doc:status().attribute == 1, "the bold word")
  local ruler = doc:ruler()
  assert(ruler.text_width == 20 and ruler.tab_width == 4 and table.concat(ruler.stops, " ") == "5 10")

  -- A narrower ruler lays the text out again, and is a step of its own.
  assert(doc:set_ruler{ text_width = 12 })
  assert(doc:ruler().text_width == 12 and table.concat(doc:ruler().stops, " ") == "5 10")
  assert(doc:line_count() > 4 and doc:status().modified)
  assert(doc:undo() and text(doc) == saved and doc:ruler().text_width == 20)

  -- Blocks: copied cells go back in elsewhere.
  doc:move("bottom")
  assert(doc:select("line"))
  local cells = doc:copy()
  assert(#cells == 2 * #doc:line(doc:line_count()) - 2, #cells)  -- the end mark stays behind
  doc:move("top")
  assert(doc:paste(cells))
  assert(doc:line(1):find("^Brief%.Gr\129\225eSehr "), doc:line(1))
  doc:close()
end

do print("plain text in and out")
  local f = assert(io.open(path("preis.txt"), "wb"))
  f:write("Preis 5 \226\130\172 \226\128\147 gut\n")
  f:close()
  local doc = assert(Document())
  assert(doc:open(path("preis.txt")))
  assert(doc:line(1) == "Preis 5 EUR - gut\r", doc:line(1))
  assert(doc:replacements() == 2)
  assert(doc:export(path("preis.out"), { utf8 = true }))
  assert(read("preis.out") == "Preis 5 EUR - gut\n", read("preis.out"))
  assert(doc:open(path("preis.txt"), { transliterate = false }) == false)
  assert(doc:path() == nil and doc:line_count() == 1)
  doc:close()
end

do print("failures come back as false and the reason")
  local doc = assert(Document())
  local cases = {
    { "nothing to undo", doc.undo },
    { "nothing to redo", doc.redo },
    { "nothing in front of the cursor", doc.backspace },
    { "nothing to delete", doc.delete },
    { "no block is marked", doc.delete_block },
    { "no block is marked", doc.toggle_attribute, 1 },
    { "an attribute is a number from 0 to 127", doc.set_attribute, 200 },
    { "an attribute bit is", doc.toggle_attribute, 3 },
    { "nothing to paste", doc.paste, "" },
    { "nothing to search for", doc.find, "" },
    { "not found", doc.find, "Hund" },
    { "no match is marked", doc.replace, "Katze" },
    { "nothing found", doc.select, "word" },
    { "the document has no name", doc.save },
    { "cannot write '" .. path("fehlt/x.doc") .. "': No such file or directory", doc.save, path("fehlt/x.doc") },
    { "No such file or directory", doc.open, path("fehlt.doc") },
    { "cannot write '/dev/full': No space left on device", doc.print, "/dev/full" },
    { "cannot read '" .. path("fehlt.codes") .. "'", doc.print, path("x.prn"), path("fehlt.codes") },
    { "the lines to print lie outside the document", doc.print, path("x.prn"), nil, 0 },
  }
  for _, c in ipairs(cases) do
    local ok, why = c[2](doc, table.unpack(c, 3))
    assert(ok == false and type(why) == "string" and why:find(c[1], 1, true), c[1] .. ": " .. tostring(why))
  end
  -- An export holds what it makes until it is whole: it fails at the end.
  assert(doc:type("Hallo"))
  local ok, why = doc:export("/dev/full")
  assert(not ok and why == "cannot write '/dev/full': No space left on device", why)
  local codes = assert(io.open(path("bad.codes"), "wb"))
  codes:write("bold_on = \\x4\n")
  codes:close()
  ok, why = doc:print(path("x.prn"), path("bad.codes"))
  assert(not ok and why == path("bad.codes") .. ": line 1: \\x needs two hex digits", why)
  -- Wrong argument types and names raise.
  checkerror("string expected, got nil", doc.type, doc, nil)
  checkerror("invalid option 'sideways'", doc.move, doc, "sideways")
  checkerror("bureau.document expected", doc.line, {}, 1)
  checkerror("field 'text_width' must be an integer", doc.set_ruler, doc, { text_width = "breit" })
  checkerror("field 'top' must be an integer", Document, { top = 1.5 })
  doc:close()
  -- Settings out of range make no document.
  local none, reason = Document{ width = 5 }
  assert(none == nil and reason:find("text width", 1, true), reason)
end

do print("one document per runtime")
  local first = assert(Document())
  assert(first:type("erstes"))
  local second, why = Document()
  assert(second == nil and why == "a document is already open on this runtime", why)
  assert(first:line(1) == "erstes\4", "the open document is untouched")
  first:close()
  do
    local scoped <close> = assert(Document())
    assert(scoped:type("x"))
  end
  local third = assert(Document(), "the scope closed its document")
  third:close()
  third:close()  -- closing twice does nothing
  checkerror("document used after it was closed", third.line, third, 1)
  checkerror("document used after it was closed", third.type, third, "x")
  assert(tostring(third) == "Document (closed)")
  -- The editor context closed behind the document's back: a clean error,
  -- and the next document can open.
  local doc = assert(Document())
  C_CLOSE()
  checkerror("closed or replaced behind its back", doc.status, doc)
  doc:close()
  assert(Document()):close()
  -- An editor a script opened itself is left alone.
  local lines = Array(11, "")
  assert(C_INIT(lines, 1, 0, 23, 79, 10, 65, 0) == 1)
  local none, taken = Document()
  assert(none == nil and taken:find("C_INIT without C_CLOSE", 1, true), taken)
  C_CLOSE()
  -- A document no one holds is closed by the collector.
  assert(Document())
  collectgarbage()
  assert(Document()):close()
end

do print("the state's end closes the documents")
  -- A document finalized at the close, then used by an older object's
  -- finalizer; and a document made while the state closes (the library
  -- lets go of it: the sanitizer build's leak check holds it to that).
  local chunk = [[
    local older = setmetatable({}, {__gc = function (self)
      print("after close:", pcall(self.doc.line_count, self.doc))
      local late = Document()
      print("made late:", late ~= nil)
    end})
    older.doc = Document()
    older.doc:type("x")
  ]]
  local program = io.popen("readlink /proc/$PPID/exe"):read("l")
  local run = io.popen(string.format("%q run -e %q 2>&1", program, chunk))
  local out = run:read("a")
  run:close()
  assert(out:find("after close:\tfalse\t[^\n]*document used after it was closed"), out)
  assert(out:find("made late:\ttrue", 1, true), out)
end

os.execute("rm -rf " .. dir)
print("OK")
