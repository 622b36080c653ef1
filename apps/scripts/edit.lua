-- bureau edit [FILE]: the word processor ("Textverarbeitung").
--
-- The editing cycle, the files and the undo history are the library's
-- Document (see docs/scripting.md): this script keeps the keys, the dialogs,
-- the messages and the words. Every key runs one document operation, then
-- doc:draw puts the window, the status line and the hint row on the screen
-- and read_key shows it. FILE is a document file, a plain-text file
-- (imported, UTF-8 or code page 437), or a new document when it does not
-- exist. F1 lists every key.

local DEFAULT_WIDTH = 65
local TOP, LEFT, BOTTOM, RIGHT = 1, 0, 23, 79   -- the editor window
local STATUS_ROW, HINT_ROW = 0, 24

-- Light grey on blue; bold bright white, underline cyan, both bright cyan,
-- the further attributes light green, the block blue on grey. A monochrome
-- terminal shows them plain, bold, underlined, both, and reversed.
local COLOURS = { text = 0x17, other = 0x1A, marked = 0x71, bold = 0x1F, underline = 0x13, both = 0x1B }
local COLOUR_STATUS, COLOUR_HINT, COLOUR_WINDOW = 0x70, 0x30, 0x1F
local FRAME = "\201\205\187\186\188\205\200\186"
local WINDOW_COLOURS = "W+/B,GR+/B"

-- Texts are code page 437: T turns the UTF-8 of this file's literals into it.
local function T(s) return (from_utf8(s)) end

-- A UTF-8 text from outside (a file name, a system's reason) as the screen
-- shows it; what is no UTF-8 shows its high bytes as "?".
local function shown(s)
  local ok, text = pcall(from_utf8, s, true)
  if ok then return text end
  return (s:gsub("[\128-\255]", "?"))
end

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

local stops = {}
for stop = 8, 200, 8 do stops[#stops + 1] = stop end

-- Left-aligned with tab stops every 8 columns (only those inside the width
-- count).
local doc = assert(Document{ top = TOP, left = LEFT, bottom = BOTTOM, right = RIGHT, width = DEFAULT_WIDTH,
                             ruler = { tab_width = 8, stops = stops } })
doc:set_colours(COLOURS)

local E = {
  file = nil,            -- the document's name (doc:path()), nil without one
  file_shown = nil,      -- the name as the status line shows it
  status = {},           -- doc:status() as of the last drawing
  clip = nil,            -- the cells of the last copied or cut block
  message = nil,         -- shown once on the hint row
  search = { text = "", replace = "", options = "" },
  codes_file = nil,      -- printer codes (settings)
  print_target = nil,
  running = true,
}

-- The name goes where the document's went: after opening and saving.
local function name_changed()
  E.file = doc:path()
  E.file_shown = E.file and shown(E.file) or nil
end

local FULL = "the document is full"

-- ------------------------------------------------------------ drawing

local function fit(text, width)
  if #text >= width then return text:sub(1, width) end
  return text .. string.rep(" ", width - #text)
end

local ATTRIBUTE_NAMES = { [0] = "Normal", "Fett", "Unterstrichen", T("Fett+Unterstr.") }
local INSERT, OVERSTRIKE, NO_NAME = T("Einfügen"), T("Überschreiben"), T("(ohne Namen)")

local function status_line(st)
  local name = ATTRIBUTE_NAMES[st.attribute] or ("Attribut " .. st.attribute)
  -- Joined rather than formatted: the status line is made for every key.
  local left = " Z " .. st.line .. "  S " .. st.column .. "  " .. (st.insert and INSERT or OVERSTRIKE) .. "  " ..
               name .. (st.marking and "  Block" or "") .. "  " .. (E.file_shown or NO_NAME) ..
               (st.modified and " *" or "")
  return fit(left, 68) .. "  F1 Hilfe  "
end

local HINTS = fit(T("1Hilfe 2Speich. 3Öffnen 4Suchen 5Ersetzen 6Drucken 7Block 8Einst. 9Export 10Ende"), 80)

-- The window, the status line and the hint row (a message, shown once):
-- two calls into the host.
local function redraw()
  local st = doc:status(E.status)
  local hint, colour = HINTS, COLOUR_HINT
  if E.message then hint, colour = fit(" " .. E.message, 80), COLOUR_STATUS end
  E.message = nil
  doc:draw(STATUS_ROW, status_line(st), COLOUR_STATUS, HINT_ROW, hint, colour)
end

local function say(text) E.message = text end

-- The next key. A recorded key stream that runs out ends the editor where
-- it is, a dialog still open, so that the final screen shows it.
local function next_key()
  local key, code = read_key()
  if key == nil then
    doc:close()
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
  T"Rückgängig    Strg+Z oder Alt+U; Strg+Y stellt wieder her",
  T"F1  Hilfe           F2  Speichern         Umschalt+F2 Speichern unter",
  T"F3  Öffnen/Import   F4  Suchen            Strg+F, Umschalt+F4 weiter",
  T"F5  Ersetzen        F6  Drucken           F7  Block markieren ein/aus",
  T"F8  Einstellungen   F9  Export als Text   F10 Ende",
  T"F12 Serienbrief-Feld einfügen («Name», «Briefanrede», ...)",
  "",
  T"Suchoptionen: R rückwärts, G Groß/klein beachten, W ganze Wörter",
  T"Eine beliebige Taste schließt dieses Fenster.",
}

-- ------------------------------------------------------------ documents

-- The document's reasons for not opening a file, in the user's words where
-- there are such; others (the system's) after the file's name.
local OPEN_REASONS = {
  ["the file ends inside a line record (damaged or cut short)"] = T"die Datei ist beschädigt (endet in einer Zeile)",
  ["not a document file"] = T"keine Dokumentdatei",
  ["not a document file (shorter than its header)"] = T"keine Dokumentdatei",
  ["the document has more lines than the editor holds"] = T"zu viele Zeilen",
  ["the text needs more lines than the editor holds"] = T"zu viele Zeilen",
}

-- Opens FILE: a document file, else plain text. On failure the document is
-- empty and has no name, so that F2 cannot overwrite the file with it.
-- The third result tells that no file of that name exists.
local function open_file(path)
  local ok, why, missing = doc:open(path)
  name_changed()
  if not ok then return false, OPEN_REASONS[why] or (shown(path) .. ": " .. shown(why)), missing end
  local replaced = doc:replacements()
  if replaced > 0 then say(replaced .. " Zeichen ersetzt (ohne Entsprechung in Codepage 437)") end
  return true
end

-- ------------------------------------------------------------ commands

-- File names are UTF-8 outside and code page 437 on the screen.
local function ask_file_name(title, default)
  local values = form(title, { { "Datei:", default and shown(default) or "" } })
  if values == nil or values[1] == "" then return nil end
  return to_utf8(values[1])
end

local function save(as)
  local path = E.file
  if as or path == nil then
    path = ask_file_name("Speichern unter", E.file)
    if path == nil then return false end
  end
  local ok, why = doc:save(path)
  if not ok then say(T"Nicht gespeichert: " .. shown(why)) return false end
  name_changed()
  say("Gespeichert: " .. shown(path))
  return true
end

-- True when the changes may go: nothing changed, saved, or the user says so.
local function changes_may_go(question)
  if not doc:status().modified then return true end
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
  if not ok then say(T"Nicht geöffnet: " .. why) end
end

local function export()
  local default = E.file and (E.file:gsub("%.[^./]*$", "") .. ".txt") or "text.txt"
  local values = form("Export als Text", { { "Datei:", shown(default) }, { "Zeichensatz (U = UTF-8, C = CP437):", "U" } })
  if values == nil or values[1] == "" then return end
  local ok, why = doc:export(to_utf8(values[1]), { utf8 = values[2]:upper() ~= "C", lf = false })
  say(ok and ("Exportiert: " .. values[1]) or (T"Nicht exportiert: " .. shown(why)))
end

-- A line number typed into a field; `otherwise` for anything else.
local function line_number(text, otherwise)
  local n = math.tointeger(tonumber(text))
  if n == nil or n < 0 or n > 32767 then return otherwise end
  return n
end

local function print_document()
  local count = doc:line_count()
  local values = form("Drucken", { { T"Ausgabe (Datei oder Gerät):", shown(E.print_target or "/dev/lp0") },
                                   { "Zeilen von:", "1" }, { "bis:", tostring(count) },
                                   { "Als (D = Drucker, P = PDF):", "D" } })
  if values == nil then return end
  local first, last = line_number(values[2], 1), line_number(values[3], count)
  if values[4]:upper() == "P" then
    local target = values[1]
    if target == shown(E.print_target or "/dev/lp0") and not target:lower():match("%.pdf$") then
      target = shown(E.file and (E.file:gsub("%.[^./]*$", "") .. ".pdf") or "brief.pdf")
    end
    local ok, why = doc:export_pdf(to_utf8(target), { codes = E.codes_file, first = first, last = last })
    say(ok and ("PDF geschrieben: " .. target) or (T"Kein PDF: " .. shown(why)))
    return
  end
  E.print_target = to_utf8(values[1])
  local ok, why = doc:print(E.print_target, E.codes_file, first, last)
  say(ok and ("Gedruckt nach " .. values[1]) or (T"Nicht gedruckt: " .. shown(why)))
end

local function settings()
  local ruler = doc:ruler()
  local shown_stops = {}
  for i, s in ipairs(ruler.stops) do shown_stops[i] = tostring(s) end
  local values = form("Einstellungen", {
    { "Textbreite (10-160):", tostring(ruler.text_width) },
    { "Tabulatorbreite:", tostring(ruler.tab_width) },
    { "Tabstopps:", table.concat(shown_stops, " ") },
    { "Druckercodes-Datei:", E.codes_file and shown(E.codes_file) or "" },
  }, T"Enter: weiter / übernehmen, Esc: abbrechen")
  if values == nil then return end
  -- What is out of range keeps the old value; the stops are the new ones.
  local new = { stops = {} }
  local width = tonumber(values[1])
  if width and width >= 10 and width <= 160 then new.text_width = math.floor(width) end
  local tab = tonumber(values[2])
  if tab and tab >= 1 and tab <= 40 then new.tab_width = math.floor(tab) end
  for stop in values[3]:gmatch("%d+") do
    local column = tonumber(stop)
    if column <= 255 and #new.stops < 40 then new.stops[#new.stops + 1] = column end
  end
  E.codes_file = values[4] ~= "" and to_utf8(values[4]) or nil
  doc:set_ruler(new)
end

-- --------------------------------------------------------------- blocks

local function need_block()
  if E.status.block then return true end
  say("Kein Block markiert (Umschalt+Pfeile, F7 oder Alt+W/L/P/A).")
  return false
end

local function select_unit(unit)
  if not doc:select(unit) then say(T"Nichts gefunden.") end
end

local function copy_to_clip(cut)
  if not need_block() then return end
  if cut then
    E.clip = doc:cut()
  else
    E.clip = doc:copy()
    say("Block kopiert.")
  end
end

local function paste()
  if not E.clip or #E.clip == 0 then say(T"Nichts zum Einfügen.") return end
  local ok, why = doc:paste(E.clip)
  if not ok and why == FULL then say("Das Dokument ist voll.") end
end

local function toggle_attribute(bit)
  if need_block() then doc:toggle_attribute(bit) end
end

local function ask_attribute()
  if not need_block() then return end
  local values = form("Attribut", { { "Wert (1 fett, 2 unterstr., 4-64 weitere):", "0" } })
  local value = values and tonumber(values[1])
  if value and value >= 0 and value <= 127 then doc:set_attribute(math.floor(value)) end
end

-- --------------------------------------------------------------- search

local function search_options(options)
  options = options:upper()
  return { backwards = options:find("R", 1, true) ~= nil, match_case = options:find("G", 1, true) ~= nil,
           whole_words = options:find("W", 1, true) ~= nil }
end

-- Finds the next match from the cursor; `again` steps off the match under
-- the cursor first. The match becomes the block.
local function find(again)
  local s = E.search
  if s.text == "" then say("Kein Suchbegriff (F4).") return false end
  if doc:find(s.text, search_options(s.options), again) then return true end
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

local function replace_dialog()
  local s = E.search
  local values = form("Ersetzen", { { "Suchen nach:", s.text }, { "Ersetzen durch:", s.replace },
                                    { "Optionen:", s.options } },
                      T"Optionen: R rückwärts, G Groß/klein beachten, W ganze Wörter")
  if values == nil then return end
  s.text, s.replace, s.options = values[1], values[2], values[3]
  local options = search_options(s.options)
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
      local _, step_off = doc:replace(s.replace, options)
      again = step_off
      count = count + 1
    else
      again = true
    end
  end
  doc:drop_block()
  say(count .. " ersetzt.")
end

-- ---------------------------------------------------------------- keys

local function typing(text)
  local ok, why = doc:type(text)
  if not ok then say(why == FULL and "Das Dokument ist voll." or shown(why)) end
end

local function undo()
  if not doc:undo() then say(T"Nichts rückgängig zu machen.") end
end

local function redo()
  if not doc:redo() then say("Nichts wiederherzustellen.") end
end

local function mover(name) return function() doc:move(name) end end
local function extender(name) return function() doc:extend(name) end end

-- The fields of a form letter (docs/letters.md); F12 puts one in as «Name».
local FIELDS = { "Anrede", "Titel", "Vorname", "Name", "Firma", "Abteilung", T"Straße", "PLZ", "Ort", "Land",
                 "Telefon", "Mobil", "Fax", "E-Mail", "Geburtstag", "Gruppen", "Notiz", "Briefanrede",
                 "Anschriftanrede" }

-- A list of the fields: arrows or the first letters choose, Enter puts the
-- field in at the cursor, Esc goes back.
local function insert_field()
  local width = 24
  local row, col, old = open_window(T"Feld einfügen", #FIELDS + 1, width)
  screen_write(row + #FIELDS, col + 1, T"Enter fügt ein, Esc")
  local chosen, typed = 1, ""
  while true do
    for i, name in ipairs(FIELDS) do
      local previous = screen_colour(i == chosen and COLOURS.marked or COLOUR_WINDOW)
      screen_write(row + i - 1, col, fit(" " .. name, width))
      screen_colour(previous)
    end
    local key = next_key()
    if key == "<Esc>" then close_window(old) return end
    if key == "<Enter>" then break end
    if key == "<Up>" then chosen = (chosen - 2) % #FIELDS + 1 typed = ""
    elseif key == "<Down>" then chosen = chosen % #FIELDS + 1 typed = ""
    elseif #key == 1 then
      typed = typed .. key:lower()
      for i, name in ipairs(FIELDS) do
        if name:lower():sub(1, #typed) == typed then chosen = i break end
      end
    end
  end
  close_window(old)
  typing("\174" .. FIELDS[chosen] .. "\175")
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
  ["<F7>"] = function() doc:toggle_marking() end,
  ["<F8>"] = settings,
  ["<F9>"] = export,
  ["<F10>"] = quit,
  ["<F12>"] = insert_field,
  ["<Enter>"] = function() typing("\r") end,
  ["<Tab>"] = function() typing("\t") end,
  ["<Backspace>"] = function() doc:backspace() end,
  ["<Del>"] = function() doc:delete() end,
  ["<Ins>"] = function() doc:toggle_insert() end,
  ["<Left>"] = mover("left"),
  ["<Right>"] = mover("right"),
  ["<Up>"] = mover("up"),
  ["<Down>"] = mover("down"),
  ["<Home>"] = mover("home"),
  ["<End>"] = mover("end"),
  ["<PgUp>"] = mover("pgup"),
  ["<PgDn>"] = mover("pgdn"),
  ["<Ctrl-Home>"] = mover("top"),
  ["<Ctrl-End>"] = mover("bottom"),
  ["<Ctrl-Left>"] = mover("word_left"),
  ["<Ctrl-Right>"] = mover("word_right"),
  ["<Shift-Left>"] = extender("left"),
  ["<Shift-Right>"] = extender("right"),
  ["<Shift-Up>"] = extender("up"),
  ["<Shift-Down>"] = extender("down"),
  ["<Alt-W>"] = function() select_unit("word") end,
  ["<Alt-L>"] = function() select_unit("line") end,
  ["<Alt-P>"] = function() select_unit("paragraph") end,
  ["<Alt-A>"] = function() select_unit("all") end,
  ["<Esc>"] = function() doc:drop_block() end,
  ["<Alt-C>"] = function() copy_to_clip(false) end,
  ["<Alt-X>"] = function() copy_to_clip(true) end,
  ["<Alt-V>"] = paste,
  ["<Ctrl-B>"] = function() toggle_attribute(1) end,
  ["<Ctrl-U>"] = function() toggle_attribute(2) end,
  ["<Ctrl-N>"] = function() if need_block() then doc:set_attribute(0) end end,
  ["<Ctrl-A>"] = ask_attribute,
  ["<Ctrl-L>"] = function() doc:align("left") end,
  ["<Ctrl-R>"] = function() doc:align("right") end,
  ["<Ctrl-T>"] = function() doc:align("justified") end,
  ["<Ctrl-E>"] = function() doc:align("centred") end,
  ["<Ctrl-Z>"] = undo,
  ["<Alt-U>"] = undo,
  ["<Ctrl-Y>"] = redo,
}

-- ------------------------------------------------------------------ main

screen_clear()
screen_cursor(0, 0, false)
-- Only a file that does not exist becomes a new document of that name; one
-- that cannot be read (another user's, a folder, a FIFO, a device) opens
-- an empty document without a name, so that F2 cannot replace it.
if args[1] then
  local ok, why, missing = open_file(args[1])
  if missing then
    doc:set_path(args[1])
    name_changed()
    say("Neues Dokument: " .. E.file_shown)
  elseif not ok then
    say(T"Fehler beim Öffnen: " .. why)
  end
end

while E.running do
  redraw()
  local key, code = next_key()
  local action = KEYS[key]
  if action then
    action()
  elseif #key == 1 and code >= 32 and code ~= 127 then
    typing(key)
  end
end
doc:close()
