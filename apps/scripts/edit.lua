-- bureau edit [FILE]: the word processor ("Textverarbeitung").
--
-- The whole editor is this script over the native functions: every key runs
-- the editing cycle (an editing operation, the paragraph layout, C_FIND_CUR,
-- C_CHECK_CU, C_SHOW_TEX or C_SHOW_MAR) and read_key shows the screen. FILE
-- is a document file, a plain-text file (imported, UTF-8 or code page 437),
-- or a new document when it does not exist. F1 lists every key.

local CAPACITY = 32767            -- line numbers are 16-bit
local DEFAULT_WIDTH = 65
local TOP, LEFT, BOTTOM, RIGHT = 1, 0, 23, 79   -- the editor window
local STATUS_ROW, HINT_ROW = 0, 24
local CHUNK = 4096
local HEADER = 44

-- Light grey on blue; bold bright white, underline cyan, both bright cyan,
-- the further attributes light green, the block blue on grey. A monochrome
-- terminal shows them plain, bold, underlined, both, and reversed.
local COLOUR_TEXT, COLOUR_OTHER, COLOUR_MARKED = 0x17, 0x1A, 0x71
local COLOUR_BOLD, COLOUR_UNDERLINE, COLOUR_BOTH = 0x1F, 0x13, 0x1B
local COLOUR_STATUS, COLOUR_HINT, COLOUR_WINDOW = 0x70, 0x30, 0x1F
local FRAME = "\201\205\187\186\188\205\200\186"
local WINDOW_COLOURS = "W+/B,GR+/B"

-- Texts are code page 437: T turns the UTF-8 of this file's literals into it.
local cp437_of = {}
for b = 128, 255 do cp437_of[to_utf8(string.char(b))] = string.char(b) end
local function T(s) return (s:gsub("[\194-\244][\128-\191]+", function(c) return cp437_of[c] or "?" end)) end

local function usage(out)
  (out or io.stdout):write("usage: bureau edit [--keys FILE] [--dump[=ansi]] [FILE]\n",
           "The word processor: opens the document FILE (a new one when it does not exist;\n",
           "a plain-text FILE is imported). F1 in the editor lists every key.\n")
end

local args = {...}
if args[1] == "--help" or args[1] == "-h" then usage() return end
if #args > 1 then io.stderr:write("bureau edit: one file at most\n") usage(io.stderr) os.exit(2) end
if args[1] and args[1]:match("^%-.") then
  io.stderr:write("bureau edit: unknown option '", args[1], "' (a file of that name: ./", args[1], ")\n")
  usage(io.stderr)
  os.exit(2)
end

-- ------------------------------------------------------------ the state

local E = {
  file = args[1],        -- the file name, nil for a document without one
  doc = nil,             -- the line array
  blank = nil,           -- a blank line of the current width
  modified = false,
  block = false,         -- a block is marked and shown
  marking = false,       -- F7: the cursor keys extend the block
  clip = nil,            -- the cells of the last copied or cut block
  message = nil,         -- shown once on the hint row
  search = { text = "", replace = "", options = "" },
  codes_file = nil,      -- printer codes (settings)
  print_target = nil,
  running = true,
}

local function glob(code) return C_GET_GLOB(code) end
local function line_count() return C_GET_GLOB(4) end
local function text_width() return C_GET_GLOB(5) end
local function cursor() return C_GET_GLOB(1), C_GET_GLOB(2) end

-- ---------------------------------------------------- stored lines

local function cell_count(line)
  local s = E.doc[line]
  if type(s) ~= "string" or #s < 2 then return 0 end
  return s:byte(2)
end

-- Character and attribute of cell k of a line (0, 0 where there is none).
local function cell(line, k)
  local s = E.doc[line]
  if type(s) ~= "string" then return 0, 0 end
  return s:byte(7 + 2 * k) or 0, s:byte(8 + 2 * k) or 0
end

local function is_paragraph_end(ch) return ch == 4 or ch == 13 end
local function is_break(ch) return ch == 32 or ch == 45 or ch == 9 or is_paragraph_end(ch) end

local function ends_paragraph(line)
  local n = cell_count(line)
  return n > 0 and is_paragraph_end((cell(line, n)))
end

local function has_break(line)
  local s = E.doc[line]
  if type(s) ~= "string" then return false end
  for k = 1, cell_count(line) do
    if is_break(s:byte(7 + 2 * k) or 0) then return true end
  end
  return false
end

-- ------------------------------------- the caller's side of the layout

local function insert_line(at)
  E.doc:insert(at, E.blank)
  C_SET_TEXT(1)
  -- The array stays capacity + 1 long: a blank element past the text goes.
  if #E.doc > CAPACITY + 1 and #E.doc > line_count() + 1 then E.doc:remove() end
end

local function remove_line(at)
  E.doc:remove(at)
  E.doc:insert(E.blank)
  C_SET_TEXT(-1)
end

local function place_carry(k)
  insert_line(k)
  while C_FORM_L_L(E.doc, k) == 1 do k = k + 1; insert_line(k) end
end

local function push_carry(k)
  while true do
    local r = k > line_count() and 1 or C_FORM_L_N(E.doc, k)
    if r == -2 then k = k + 1
    elseif r == 1 then place_carry(k) return
    else return end
  end
end

local function lay_out_range(first, last)
  local k, left, inserted, pending = first, last - first + 1, false, false
  while left > 0 or pending do
    if not inserted and k > line_count() then return end
    if not inserted then left = left - 1 end
    local r = C_FORM_TEX(E.doc, k)
    if r == -1 then
      remove_line(k)
      pending = not inserted
      inserted = false
    elseif r == 0 then
      k = k + 1
      pending, inserted = true, false
    else
      k = k + 1
      insert_line(k)
      pending, inserted = true, true
    end
  end
end

-- The first line whose layout a change in `line` can alter: a line without
-- a break character carries its word on into the next one.
local function first_affected(line)
  local first = line
  while first > 1 and not ends_paragraph(first - 1) and (first == line or not has_break(first)) do
    first = first - 1
  end
  return first
end

local function after_deletion(line) lay_out_range(first_affected(line), line) end

local function after_typing()
  local line = glob(1)
  if line > 1 and not ends_paragraph(line - 1) and not has_break(line - 1) then
    after_deletion(line)
    return
  end
  if C_FORM_L_S(E.doc) < 0 then
    remove_line(line); push_carry(line)
    return
  end
  local r = C_FORM_L_F(E.doc)
  if r > 0 then push_carry(r)
  elseif r < 0 then remove_line(line); push_carry(line) end
end

local function delete_block(l1, c1, l2, c2)
  if C_DELETE(E.doc, l1, c1, l2, c2) ~= 1 then return false end
  for _ = l1 + 1, l2 - 1 do remove_line(l1 + 1) end
  after_deletion(l1)
  C_FIND_CUR(E.doc)
  return true
end

-- The cells of the block as a string of character and attribute bytes.
local function copy_block(l1, c1, l2, c2)
  local cells = 0
  for line = l1, l2 do cells = cells + cell_count(line) end
  local copy = ref(string.rep("\0", 2 * cells))
  C_COPY_BLO(E.doc, copy, l1, c1, l2, c2)
  local length = math.max(glob(8), 0)
  return copy.value:sub(1, 2 * length)
end

-- Puts cells from copy_block in front of (line, col); the cursor follows them.
local function insert_cells(line, col, cells)
  local width, length = text_width(), #cells // 2
  local transfer = ref(string.rep("\0", 4 * width) .. cells .. string.rep("\0", 2 * width + 2))
  C_SET_BLOC(length)
  if C_MOVE_B_F(E.doc, line, col, transfer) < 0 then return false end
  local first = line > 1 and line - 1 or line
  local k = first
  while C_MOVE_B_N(E.doc, k, transfer) == 1 do
    k = k + 1
    if k > line then insert_line(k) end
  end
  if k < line then remove_line(line) end
  lay_out_range(first_affected(first), k)
  C_FIND_CUR(E.doc)
  return true
end

-- ------------------------------------------------------------ drawing

local function fit(text, width)
  if #text >= width then return text:sub(1, width) end
  return text .. string.rep(" ", width - #text)
end

local ATTRIBUTE_NAMES = { [0] = "Normal", "Fett", "Unterstrichen", T("Fett+Unterstr.") }

local function status_line()
  local line, col = cursor()
  local _, attr = cell(line, col)
  local name = ATTRIBUTE_NAMES[attr] or ("Attribut " .. attr)
  local mode = glob(3) == 1 and T("Einfügen") or T("Überschreiben")
  local file = E.file and T(E.file) or T("(ohne Namen)")
  local left = string.format(" Z %d  S %d  %s  %s%s  %s%s", line, col, mode, name,
                             E.marking and "  Block" or "", file, E.modified and " *" or "")
  return fit(left, 68) .. fit("  F1 Hilfe", 12)
end

local HINTS = T("1Hilfe 2Speich. 3Öffnen 4Suchen 5Ersetzen 6Drucken 7Block 8Einst. 9Export 10Ende")

local function write_row(row, text, colour)
  local old = screen_colour(colour)
  screen_write(row, 0, fit(text, 80))
  screen_colour(old)
end

local function draw_status()
  write_row(STATUS_ROW, status_line(), COLOUR_STATUS)
  write_row(HINT_ROW, E.message and (" " .. E.message) or HINTS, E.message and COLOUR_STATUS or COLOUR_HINT)
  E.message = nil
end

local function redraw()
  C_CHECK_CU()
  C_SET_OUTV(1)
  C_SET_OUTB(CAPACITY)
  if E.block then C_SHOW_MAR(E.doc) else C_SHOW_TEX(E.doc) end
  draw_status()
end

local function say(text) E.message = text end

-- The next key. A recorded key stream that runs out ends the editor where
-- it is, a dialog still open, so that the final screen shows it.
local function next_key()
  local key, code = read_key()
  if key == nil then
    C_CLOSE()
    os.exit(0)
  end
  return key, code
end

-- ------------------------------------------------------------ windows

-- Opens a framed window of `height` inner rows and `width` inner columns,
-- centred; returns its first inner row and column.
local function open_window(title, height, width)
  local top = math.max(0, (25 - height - 2) // 2)
  local left = math.max(0, (80 - width - 2) // 2)
  local old = screen_colour(COLOUR_WINDOW)
  WOPEN(top, left, top + height + 1, left + width + 1, FRAME, title, false, WINDOW_COLOURS)
  return top + 1, left + 1, old
end

local function close_window(old)
  WCLOSE()
  screen_colour(old)
  screen_cursor(0, 0, false)
end

-- Asks for a line of text in a field at (row, col) of `width` columns. A
-- character typed first replaces the text offered. Returns the text, or nil
-- when Esc was pressed.
local function edit_field(row, col, width, text)
  local offered = true
  while true do
    screen_write(row, col, fit(text, width))
    screen_cursor(row, col + math.min(#text, width - 1), true)
    local key = next_key()
    if key == "<Esc>" then screen_cursor(0, 0, false) return nil end
    if key == "<Enter>" or key == "<Tab>" then screen_cursor(0, 0, false) return text, key end
    if key == "<Backspace>" then text = text:sub(1, -2)
    elseif #key == 1 and offered then text = key
    elseif #key == 1 and #text < 200 then text = text .. key end
    offered = false
  end
end

-- A window with labelled fields; `fields` is a list of {label, value}.
-- Returns the values, or nil when Esc was pressed.
local function form(title, fields, note)
  local label_width = 0
  for _, f in ipairs(fields) do label_width = math.max(label_width, #f[1]) end
  local width = 66
  local rows = #fields + (note and 2 or 0)
  local row, col, old = open_window(title, rows, width)
  for i, f in ipairs(fields) do screen_write(row + i - 1, col + 1, f[1]) end
  if note then screen_write(row + #fields + 1, col + 1, note) end
  local values = {}
  for i, f in ipairs(fields) do values[i] = f[2] end
  local i = 1
  while true do
    local field_col = col + 2 + label_width
    for k, v in ipairs(values) do screen_write(row + k - 1, field_col, fit(v, width - label_width - 3)) end
    local value = edit_field(row + i - 1, field_col, width - label_width - 3, values[i])
    if value == nil then close_window(old) return nil end
    values[i] = value
    if i == #fields then close_window(old) return values end
    i = i + 1
  end
end

-- Shows a question and waits for one of the keys in `answers` (upper case
-- letters; Esc too when allowed). Returns the letter, or nil for Esc.
local function ask(title, question, answers)
  local width = math.max(#question + 2, #title + 4, 30)
  local row, col, old = open_window(title, 1, width)
  screen_write(row, col + 1, question)
  while true do
    local key = next_key()
    if key == "<Esc>" then close_window(old) return nil end
    local letter = #key == 1 and key:upper() or nil
    if letter == "\132" then letter = "\142" end  -- a with umlaut
    if letter and answers:find(letter, 1, true) then close_window(old) return letter end
  end
end

local function show_lines(title, lines)
  local width = 10
  for _, l in ipairs(lines) do width = math.max(width, #l + 2) end
  local height = math.min(#lines, 21)
  local row, col, old = open_window(title, height, math.min(width, 76))
  for i = 1, height do screen_write(row + i - 1, col + 1, lines[i]) end
  next_key()
  close_window(old)
end

local HELP = {
  T"Schreiben     Buchstaben; Enter Absatzende; Einfg Einfügen/Überschreiben",
  T"Löschen       Rückschritt = Zeichen davor, Entf = Zeichen (oder Block)",
  T"Cursor        Pfeile, Pos1/Ende = Zeile, Bild auf/ab = Seite,",
  T"              Strg+Pos1/Ende = Text, Strg+Links/Rechts = Wort",
  T"Block         Umschalt+Pfeile oder F7 und Pfeile; Alt+W Wort, Alt+L Zeile,",
  T"              Alt+P Absatz, Alt+A alles; Esc hebt den Block auf",
  T"Blockbefehle  Alt+C kopieren, Alt+X ausschneiden, Alt+V einfügen,",
  T"              Entf löschen",
  T"Attribute     Strg+B fett, Strg+U unterstrichen, Strg+A Attributwert,",
  T"              Strg+N normal (auf den Block)",
  T"Ausrichtung   Strg+L links, Strg+R rechts, Strg+T Blocksatz, Strg+E Mitte",
  T"F1  Hilfe           F2  Speichern         Umschalt+F2 Speichern unter",
  T"F3  Öffnen/Import   F4  Suchen            Strg+F, Umschalt+F4 weiter",
  T"F5  Ersetzen        F6  Drucken           F7  Block markieren ein/aus",
  T"F8  Einstellungen   F9  Export als Text   F10 Ende",
  "",
  T"Suchoptionen: R rückwärts, G Groß/klein beachten, W ganze Wörter",
  T"Eine beliebige Taste schließt dieses Fenster.",
}

-- ------------------------------------------------------------ documents

local function set_blank()
  E.blank = string.rep("\0", (text_width() + 5) * 2)
end

-- A ruler change marks the cursor's cell and lets the search for the mark
-- start at line 1; the mark is found at once, before the next change would
-- mark the cell at the cursor column of line 1.
local function set_tab(operation, column)
  local result = C_SET_TAB(E.doc, operation, column)
  C_FIND_CUR(E.doc)
  return result
end

local function default_tabs()
  set_tab(0, 8)
  for stop = 8, 200, 8 do set_tab(1, stop) end
end

local function new_document(width)
  if E.doc then C_CLOSE() end
  E.doc = Array(CAPACITY + 1, "")
  C_SCREEN()
  if C_INIT(E.doc, TOP, LEFT, BOTTOM, RIGHT, CAPACITY, width, 0) ~= 1 then
    error("not enough memory for the editor")
  end
  C_SET_COLO(COLOUR_TEXT, COLOUR_OTHER, COLOUR_MARKED, COLOUR_BOLD, COLOUR_UNDERLINE, COLOUR_BOTH)
  set_blank()
  C_NEW_FORN(E.doc, 1, 1)   -- left-aligned with tab stops
  default_tabs()
  E.block, E.marking, E.modified = false, false, false
end

local function read_file(path)
  local f, why = io.open(path, "rb")
  if not f then return nil, why end
  local data, err = f:read("a")
  f:close()
  if data == nil then return nil, err or "cannot be read" end
  return data
end

-- Writes through a temporary file, so that a failed write loses nothing.
-- The pieces come one a call from `next_piece` (nil after the last) and go
-- out as they come. After a failed write the rest are still asked for, so
-- that the natives' next save starts again at the first line.
local function write_file(path, next_piece)
  local temp = path .. ".tmp"
  local f, why = io.open(temp, "wb")
  if not f then return false, why end
  for piece in next_piece do
    local ok, err = f:write(piece)
    if not ok then
      for _ in next_piece do end
      f:close() os.remove(temp) return false, err
    end
  end
  local ok, err = f:close()
  if not ok then os.remove(temp) return false, err end
  local renamed, rerr = os.rename(temp, path)
  if not renamed then os.remove(temp) return false, rerr end
  return true
end

local function is_document(data)
  return #data >= HEADER and data:byte(1) == 1 and data:byte(2) == 1
end

-- Loads the rest of the open document file `f`, whose header was read, a
-- chunk at a time: the file is never held whole.
local function load_document(header, f)
  local r = C_LOAD_HEA(header)
  if r < 0 then r = C_LOAD_HEA(header) end
  if r ~= HEADER then return false, T"keine Dokumentdatei" end
  set_blank()
  local chunk, waiting = ref(""), ""
  while true do
    local more, why = f:read(CHUNK - #waiting)
    if more == nil then
      C_LOAD_INI()
      if why then return false, why end
      if #waiting > 0 then return false, T"die Datei ist beschädigt (endet in einer Zeile)" end
      return true
    end
    local piece = waiting .. more
    chunk.value = piece
    local left = C_LOAD_CW(E.doc, chunk, #piece)
    if left < 0 then C_LOAD_INI() return false, T"zu viele Zeilen" end
    waiting = left > 0 and piece:sub(-left) or ""
  end
end

local function valid_utf8(data)
  return utf8.len(data) ~= nil
end

-- UTF-8 to code page 437; characters it lacks become "?".
local function cp437_from_utf8(data)
  return (data:gsub("[\194-\244][\128-\191]+", function(c) return cp437_of[c] or "?" end))
end

local function import_text(data)
  if data:find("[\128-\255]") and valid_utf8(data) then data = cp437_from_utf8(data) end
  -- Line ends: CR LF, as the import takes them.
  data = data:gsub("\r\n", "\n"):gsub("\r", "\n"):gsub("\n", "\r\n")
  local chunk, at, waiting = ref(""), 1, ""
  while true do
    local piece = waiting .. data:sub(at, at + CHUNK - 1 - #waiting)
    at = at + (#piece - #waiting)
    chunk.value = piece
    local left = C_LOAD_ASC(E.doc, chunk, #piece)
    if left < 0 then C_LOAD_INI() return false, T"zu viele Zeilen" end
    if #piece < CHUNK then break end
    waiting = left > 0 and piece:sub(-left) or ""
  end
  C_LOAD_INI()
  return true
end

-- Opens FILE into a fresh document: a document file, else plain text.
local function open_file(path)
  local f, why = io.open(path, "rb")
  if not f then return false, why end
  local head, err = f:read(HEADER)
  if head == nil and err then f:close() return false, err end
  head = head or ""
  new_document(DEFAULT_WIDTH)
  local ok
  if is_document(head) then
    ok, err = load_document(head, f)
  else
    local rest, rerr = f:read("a")
    if rest == nil then ok, err = false, rerr or "cannot be read" else ok, err = import_text(head .. rest) end
  end
  f:close()
  if not ok then
    -- What was read is incomplete: an empty document without the name, so
    -- that F2 cannot overwrite the file with it.
    new_document(DEFAULT_WIDTH)
    E.file = nil
    return false, err
  end
  set_blank()
  E.file, E.modified, E.block = path, false, false
  return true
end

-- The pieces of a document file, one a call, then nil: the natives hand
-- out the lines from the first to the last, and start again at the first
-- once they have said the end.
local function save_pieces()
  local header = ref(string.rep("\0", HEADER + 1))
  C_SAVE_HEA(header)
  local first = header.value:sub(1, HEADER)
  local buffer = ref(string.rep("\0", CHUNK))
  return function()
    if first then
      local piece = first
      first = nil
      return piece
    end
    local n = C_SAVE_CW(E.doc, buffer, CHUNK)
    if n <= 0 then return nil end
    return buffer.value:sub(1, n)
  end
end

-- The pieces of the plain text, as save_pieces hands them out.
local function export_pieces(as_utf8)
  local buffer = ref(string.rep("\0", CHUNK))
  return function()
    local n = C_SAVE_ASC(E.doc, buffer, CHUNK)
    if n <= 0 then return nil end
    local piece = buffer.value:sub(1, n)
    return as_utf8 and to_utf8(piece) or piece
  end
end

-- ------------------------------------------------------------ commands

-- File names are UTF-8 outside and code page 437 on the screen.
local function ask_file_name(title, default)
  local values = form(title, { { "Datei:", T(default or "") } })
  if values == nil or values[1] == "" then return nil end
  return to_utf8(values[1])
end

local function save(as)
  local path = E.file
  if as or path == nil then
    path = ask_file_name("Speichern unter", E.file)
    if path == nil then return false end
  end
  local ok, why = write_file(path, save_pieces())
  if not ok then say(T"Nicht gespeichert: " .. T(tostring(why))) return false end
  E.file, E.modified = path, false
  say("Gespeichert: " .. T(path))
  return true
end

-- True when the changes may go: nothing changed, saved, or the user says so.
local function changes_may_go(question)
  if not E.modified then return true end
  local answer = ask(T"Text geändert", question, "JN")
  if answer == "J" then return save(false) end
  return answer == "N"
end

local function quit()
  if changes_may_go(T"Vor dem Beenden speichern? (J/N, Esc = zurück)") then E.running = false end
end

local function open_other()
  if not changes_may_go(T"Vorher speichern? (J/N, Esc = zurück)") then return end
  local path = ask_file_name(T"Öffnen (Dokument oder Text)", "")
  if path == nil then return end
  local ok, why = open_file(path)
  if not ok then say(T"Nicht geöffnet: " .. T(tostring(why))) end
end

local function export()
  local default = E.file and (E.file:gsub("%.[^./]*$", "") .. ".txt") or "text.txt"
  local values = form("Export als Text", { { "Datei:", T(default) }, { "Zeichensatz (U = UTF-8, C = CP437):", "U" } })
  if values == nil or values[1] == "" then return end
  local ok, why = write_file(to_utf8(values[1]), export_pieces(values[2]:upper() ~= "C"))
  say(ok and ("Exportiert: " .. values[1]) or (T"Nicht exportiert: " .. T(tostring(why))))
end

-- Printer codes: lines "key = value" as `bureau print --codes` reads them.
local CODE_SLOTS = { start = { 1, true }, ["end"] = { 1, false } }
for bit, name in ipairs({ "bold", "underline", "attr2", "attr3", "attr4", "attr5", "attr6" }) do
  CODE_SLOTS[name .. "_on"] = { bit + 1, true }
  CODE_SLOTS[name .. "_off"] = { bit + 1, false }
end
local LAYOUT_KEYS = { page_length = 2, top_margin = 3, left_margin = 4, bottom_margin = 5 }
local ESCAPES = { e = "\27", r = "\r", n = "\n", t = "\t", f = "\f", ["0"] = "\255", ["\\"] = "\\" }

local function parse_codes(text)
  local on, off = {}, {}
  for i = 1, 8 do on[i], off[i] = "", "" end
  local layout = { 0, 0, 0, 0, 0 }
  local number = 0
  for line in (text .. "\n"):gmatch("([^\n]*)\n") do
    number = number + 1
    line = line:gsub("^[ \t]+", ""):gsub("[ \t\r]+$", "")
    if line ~= "" and line:sub(1, 1) ~= "#" then
      local key, value = line:match("^([%w_]+)%s*=%s*(.-)$")
      if not key then return nil, "Zeile " .. number .. ": 'key = value' erwartet" end
      if CODE_SLOTS[key] then
        local code = value:gsub("\\x(%x%x)", function(h) return string.char(tonumber(h, 16)) end)
                          :gsub("\\(.)", function(c) return ESCAPES[c] or "" end)
        local slot = CODE_SLOTS[key]
        if slot[2] then on[slot[1]] = code:sub(1, 16) else off[slot[1]] = code:sub(1, 16) end
      elseif LAYOUT_KEYS[key] and tonumber(value) then
        layout[LAYOUT_KEYS[key]] = math.floor(tonumber(value))
      else
        return nil, "Zeile " .. number .. ": unbekannt: " .. key
      end
    end
  end
  return on, off, layout
end

local function print_document()
  local values = form("Drucken", { { T"Ausgabe (Datei oder Gerät):", T(E.print_target or "/dev/lp0") },
                                   { "Zeilen von:", "1" }, { "bis:", tostring(line_count()) } })
  if values == nil then return end
  local on, off, layout = {}, {}, { 0, 0, 0, 0, 0 }
  for i = 1, 8 do on[i], off[i] = "", "" end
  if E.codes_file then
    local text, why = read_file(E.codes_file)
    if not text then say("Druckercodes: " .. tostring(why)) return end
    on, off, layout = parse_codes(text)
    if not on then say("Druckercodes: " .. off) return end
  end
  E.print_target = to_utf8(values[1])
  CW_PRN_INI(on, off, layout)
  CW_PRN_STA(tonumber(values[2]) or 1, tonumber(values[3]) or line_count())
  local room = 500 + 2 * (math.max(layout[3], 0) + math.max(layout[5], 0)) + math.max(layout[4], 0)
  local buffer, pieces = ref(string.rep("\0", room)), {}
  while true do
    local n = C_PRN_COPY(E.doc, buffer)
    if n <= 0 then break end
    pieces[#pieces + 1] = buffer.value:sub(1, n)
  end
  local f, why = io.open(E.print_target, "wb")
  if not f then say(T"Nicht gedruckt: " .. tostring(why)) return end
  for _, p in ipairs(pieces) do f:write(p) end
  f:close()
  say("Gedruckt nach " .. values[1])
end

local function relayout_all()
  set_blank()
  C_NEW_FORF(E.doc)
  lay_out_range(1, line_count())
  C_FIND_CUR(E.doc)
end

local function settings()
  local stops = {}
  for i = 1, 40 do
    local s = CW_GET_TAB(i)
    if s > 0 then stops[#stops + 1] = tostring(s) end
  end
  local values = form("Einstellungen", {
    { "Textbreite (10-160):", tostring(text_width()) },
    { "Tabulatorbreite:", tostring(CW_GET_TAB(0)) },
    { "Tabstopps:", table.concat(stops, " ") },
    { "Druckercodes-Datei:", T(E.codes_file or "") },
  }, T"Enter: weiter / übernehmen, Esc: abbrechen")
  if values == nil then return end
  -- The ruler takes only columns inside the text width: the old stops go
  -- while the old width holds, the new ones come under the new width.
  for i = 40, 1, -1 do
    local s = CW_GET_TAB(i)
    if s > 0 then set_tab(-1, s) end
  end
  local width = tonumber(values[1])
  if width and width >= 10 and width <= 160 and width ~= text_width() then
    SET_T_WIDT(math.floor(width))
    E.modified = true
  end
  local tab = tonumber(values[2])
  if tab and tab >= 1 and tab <= 40 then set_tab(0, math.floor(tab)) end
  for stop in values[3]:gmatch("%d+") do set_tab(1, tonumber(stop)) end
  E.codes_file = values[4] ~= "" and to_utf8(values[4]) or nil
  relayout_all()
end

-- --------------------------------------------------------------- blocks

local function block_bounds()
  local a, b, c, d = ref(0), ref(0), ref(0), ref(0)
  CW_MARK_PO(a, b, c, d)
  return a.value, b.value, c.value, d.value
end

local function drop_block()
  if E.block then C_MARK(E.doc, 23) end
  E.block, E.marking = false, false
end

local function need_block()
  if E.block then return true end
  say("Kein Block markiert (Umschalt+Pfeile, F7 oder Alt+W/L/P/A).")
  return false
end

local function extend(step, backwards_first)
  if not E.block then
    if backwards_first then C_MOVE_CUR(E.doc, 5) end
    C_MARK(E.doc, 1)
    E.block = true
    if step == 4 or step == 5 then C_MARK(E.doc, step) end
    return
  end
  C_MARK(E.doc, step)
end

local function select_unit(mode)
  E.block = C_MARK(E.doc, mode) == 1
  if not E.block then say(T"Nichts gefunden.") end
end

local function copy_to_clip(cut)
  if not need_block() then return end
  local l1, c1, l2, c2 = block_bounds()
  E.clip = copy_block(l1, c1, l2, c2)
  if cut then
    drop_block()
    if delete_block(l1, c1, l2, c2) then E.modified = true end
  else
    say("Block kopiert.")
  end
end

local function paste()
  if not E.clip or #E.clip == 0 then say(T"Nichts zum Einfügen.") return end
  if line_count() + #E.clip // 2 // math.max(text_width() // 2, 1) + 4 >= CAPACITY then
    say("Das Dokument ist voll.") return
  end
  drop_block()
  local line, col = cursor()
  if insert_cells(line, col, E.clip) then E.modified = true end
end

local function delete_marked()
  local l1, c1, l2, c2 = block_bounds()
  drop_block()
  if delete_block(l1, c1, l2, c2) then E.modified = true end
end

-- Applies change(old attribute) -> new attribute to every cell of the block.
local function change_attributes(change)
  if not need_block() then return end
  local l1, c1, l2, c2 = block_bounds()
  for line = l1, l2 do
    local first = line == l1 and c1 or 1
    local last = math.min(line == l2 and c2 or cell_count(line), cell_count(line))
    local k = first
    while k <= last do
      local _, attr = cell(line, k)
      local stop = k
      while stop < last and select(2, cell(line, stop + 1)) == attr do stop = stop + 1 end
      local new = change(attr)
      if new ~= attr then C_NEW_ATTR(E.doc, new, line, k, stop) end
      k = stop + 1
    end
  end
  E.modified = true
end

local function toggle_attribute(bit)
  if not need_block() then return end
  local l1, c1 = block_bounds()
  local _, attr = cell(l1, c1)
  local on = attr & bit == 0
  change_attributes(function(a) return on and (a | bit) or (a & ~bit) end)
end

local function ask_attribute()
  if not need_block() then return end
  local values = form("Attribut", { { "Wert (1 fett, 2 unterstr., 4-64 weitere):", "0" } })
  local value = values and tonumber(values[1])
  if value and value >= 0 and value <= 127 then change_attributes(function() return math.floor(value) end) end
end

local function align(alignment)
  local first_line, last_line = cursor()
  last_line = first_line
  if E.block then
    local l1, _, l2 = block_bounds()
    first_line, last_line = l1, l2
  end
  local first, last = C_GET_BOPA(E.doc, first_line), C_GET_EOPA(E.doc, last_line)
  C_NEW_FORF(E.doc)
  for line = first, last do C_NEW_FORN(E.doc, alignment, line) end
  lay_out_range(first, last)
  C_FIND_CUR(E.doc)
  E.modified = true
end

-- --------------------------------------------------------------- search

local function search_mode(options)
  options = options:upper()
  local mode = 0
  if options:find("G", 1, true) then mode = mode + 1 end
  if options:find("W", 1, true) then mode = mode + 2 end
  return mode, options:find("R", 1, true) and 1 or -1
end

-- Finds the next match from the cursor; `again` steps off the match under
-- the cursor first. The match becomes the block.
local function find(again)
  local s = E.search
  if s.text == "" then say("Kein Suchbegriff (F4).") return false end
  local mode, direction = search_mode(s.options)
  drop_block()
  if again and direction == 1 then
    -- At the start of the text there is nothing in front to step onto: the
    -- match under the cursor would be found again.
    local line, col = cursor()
    if line == 1 and col == 1 then say(T"Nicht gefunden: " .. s.text) return false end
  end
  if again then C_MOVE_CUR(E.doc, direction == -1 and 6 or 5) end
  if C_FIND_TEX(E.doc, s.text, direction, mode) == 1 then
    E.block = true
    return true
  end
  if again then C_MOVE_CUR(E.doc, direction == -1 and 5 or 6) end
  say(T"Nicht gefunden: " .. s.text)
  return false
end

local function search_dialog()
  local values = form("Suchen", { { "Suchen nach:", E.search.text },
                                  { "Optionen:", E.search.options } },
                      T"Optionen: R rückwärts, G Groß/klein beachten, W ganze Wörter")
  if values == nil then return end
  E.search.text, E.search.options = values[1], values[2]
  find(false)
end

-- Types `text` in front of the cursor, as the keys would.
local function type_in(text)
  for i = 1, #text do
    C_INSERT(text:byte(i), E.doc)
    after_typing()
    C_FIND_CUR(E.doc)
  end
end

local function replace_dialog()
  local s = E.search
  local values = form("Ersetzen", { { "Suchen nach:", s.text }, { "Ersetzen durch:", s.replace },
                                    { "Optionen:", s.options } },
                      T"Optionen: R rückwärts, G Groß/klein beachten, W ganze Wörter")
  if values == nil then return end
  s.text, s.replace, s.options = values[1], values[2], values[3]
  local all, count, again = false, 0, false
  while find(again) do
    local answer = "J"
    if not all then
      redraw()
      answer = ask("Ersetzen", T"Ersetzen? (J)a, (N)ein, (A)lle, Esc = Ende", "JNA")
    end
    if answer == nil then break end
    if answer == "A" then all = true answer = "J" end
    if answer == "J" then
      delete_marked()
      type_in(s.replace)
      count = count + 1
      -- Backwards the search goes on in front of the new text, which may
      -- hold the pattern itself.
      if select(2, search_mode(s.options)) == 1 then
        for _ = 1, #s.replace do C_MOVE_CUR(E.doc, 5) end
        again = true
      else
        again = false
      end
    else
      again = true
    end
  end
  drop_block()
  say(count .. " ersetzt.")
end

-- ---------------------------------------------------------------- keys

local function typing(ch)
  drop_block()
  if line_count() >= CAPACITY - 2 then say("Das Dokument ist voll.") return end
  if glob(3) == 1 then
    C_INSERT(ch, E.doc)
    after_typing()
  elseif C_OVERSTRI(ch, E.doc) == -1 then
    C_INSERT(ch, E.doc)          -- a paragraph end is never overwritten
    after_typing()
  else
    after_deletion(glob(1))
  end
  C_FIND_CUR(E.doc)
  E.modified = true
end

local function delete_char()
  if E.block then delete_marked() return end
  local line, col = cursor()
  if cell(line, col) == 4 then return end
  if delete_block(line, col, line, col) then E.modified = true end
end

local function backspace()
  drop_block()
  local line, col = cursor()
  if line == 1 and col == 1 then return end
  C_MOVE_CUR(E.doc, 5)
  delete_char()
end

local function is_delimiter(ch) return ch == 32 or ch == 9 or ch == 13 or ch == 4 or ch == 0 or (",;.:!?"):find(string.char(ch), 1, true) end

local function char_at_cursor() return (cell(cursor())) end

local function move(code)
  if E.marking then
    local steps = { [5] = 2, [6] = 3, [7] = 4, [8] = 5 }
    if steps[code] then C_MARK(E.doc, steps[code]) return end
  end
  drop_block()
  C_MOVE_CUR(E.doc, code)
end

local function word_right()
  drop_block()
  local guard = 0
  while not is_delimiter(char_at_cursor()) and guard < 1000 do C_MOVE_CUR(E.doc, 6) guard = guard + 1 end
  while is_delimiter(char_at_cursor()) and char_at_cursor() ~= 4 and guard < 2000 do
    C_MOVE_CUR(E.doc, 6) guard = guard + 1
  end
end

local function word_left()
  drop_block()
  local guard = 0
  local function at_start() local l, c = cursor() return l == 1 and c == 1 end
  C_MOVE_CUR(E.doc, 5)
  while is_delimiter(char_at_cursor()) and not at_start() and guard < 1000 do C_MOVE_CUR(E.doc, 5) guard = guard + 1 end
  while not at_start() and guard < 2000 do
    C_MOVE_CUR(E.doc, 5)
    if is_delimiter(char_at_cursor()) then C_MOVE_CUR(E.doc, 6) break end
    guard = guard + 1
  end
end

local function toggle_marking()
  if E.marking then E.marking = false return end
  if not E.block then C_MARK(E.doc, 1) E.block = true end
  E.marking = true
end

local KEYS = {
  ["<F1>"] = function() show_lines("Tasten", HELP) end,
  ["<F2>"] = function() save(false) end,
  ["<Shift-F2>"] = function() save(true) end,
  ["<F3>"] = open_other,
  ["<F4>"] = search_dialog,
  ["<Shift-F4>"] = function() find(true) end,
  ["<Ctrl-F>"] = function() find(true) end,
  ["<F5>"] = replace_dialog,
  ["<F6>"] = print_document,
  ["<F7>"] = toggle_marking,
  ["<F8>"] = settings,
  ["<F9>"] = export,
  ["<F10>"] = quit,
  ["<Enter>"] = function() typing(13) end,
  ["<Tab>"] = function() typing(9) end,
  ["<Backspace>"] = backspace,
  ["<Del>"] = delete_char,
  ["<Ins>"] = function() CW_INS_MOD() end,
  ["<Left>"] = function() move(5) end,
  ["<Right>"] = function() move(6) end,
  ["<Up>"] = function() move(7) end,
  ["<Down>"] = function() move(8) end,
  ["<Home>"] = function() move(3) end,
  ["<End>"] = function() move(4) end,
  ["<PgUp>"] = function() move(9) end,
  ["<PgDn>"] = function() move(10) end,
  ["<Ctrl-Home>"] = function() move(1) end,
  ["<Ctrl-End>"] = function() move(2) end,
  ["<Ctrl-Left>"] = word_left,
  ["<Ctrl-Right>"] = word_right,
  ["<Shift-Left>"] = function() extend(2, true) end,
  ["<Shift-Right>"] = function() extend(3) end,
  ["<Shift-Up>"] = function() extend(4) end,
  ["<Shift-Down>"] = function() extend(5) end,
  ["<Alt-W>"] = function() select_unit(14) end,
  ["<Alt-L>"] = function() select_unit(12) end,
  ["<Alt-P>"] = function() select_unit(11) end,
  ["<Alt-A>"] = function() select_unit(13) end,
  ["<Esc>"] = drop_block,
  ["<Alt-C>"] = function() copy_to_clip(false) end,
  ["<Alt-X>"] = function() copy_to_clip(true) end,
  ["<Alt-V>"] = paste,
  ["<Ctrl-B>"] = function() toggle_attribute(1) end,
  ["<Ctrl-U>"] = function() toggle_attribute(2) end,
  ["<Ctrl-N>"] = function() change_attributes(function() return 0 end) end,
  ["<Ctrl-A>"] = ask_attribute,
  ["<Ctrl-L>"] = function() align(1) end,
  ["<Ctrl-R>"] = function() align(2) end,
  ["<Ctrl-T>"] = function() align(3) end,
  ["<Ctrl-E>"] = function() align(4) end,
}

-- ------------------------------------------------------------------ main

screen_clear()
screen_cursor(0, 0, false)
if E.file then
  local exists = io.open(E.file, "rb")
  if exists then
    exists:close()
    local ok, why = open_file(E.file)
    if not ok then
      -- Nothing of the file is shown: an empty document without its name.
      if not E.doc then new_document(DEFAULT_WIDTH) end
      E.file = nil
      say(T"Fehler beim Öffnen: " .. T(tostring(why)))
    end
  else
    new_document(DEFAULT_WIDTH)
    say("Neues Dokument: " .. T(E.file))
  end
else
  new_document(DEFAULT_WIDTH)
end

while E.running do
  redraw()
  local key, code = next_key()
  local action = KEYS[key]
  if action then
    action()
  elseif #key == 1 and code >= 32 and code ~= 127 then
    typing(code)
  end
end
C_CLOSE()
