-- bureau adressen: the address book ("Adressverwaltung").
--
-- A list of the addresses with search as you type, sorting and a group
-- filter; a form to add and change an address; delete after a question.
-- The store, its checks (PLZ, e-mail, Geburtstag) and its search are the
-- library's Addresses (see docs/addresses.md): this script keeps the keys,
-- the windows and the words. The list is read a screenful at a time, so a
-- book of any size opens at once.
--
-- Texts are code page 437 on the screen and UTF-8 in the store: T turns this
-- file's literals into code page 437, to_utf8 and from_utf8 cross over.

local LIST_TOP, LIST_ROWS = 3, 20          -- rows 3..22 hold the list
local STATUS_ROW, HINT_ROW = 23, 24
local COLOUR_SCREEN, COLOUR_TITLE, COLOUR_HEAD = 0x17, 0x70, 0x1E
local COLOUR_CHOSEN, COLOUR_HINT, COLOUR_MESSAGE, COLOUR_WINDOW = 0x71, 0x30, 0x70, 0x1F
local FRAME = "\201\205\187\186\188\205\200\186"
local WINDOW_COLOURS = "W+/B,GR+/B"

local function T(s) return (from_utf8(s)) end

-- A UTF-8 text from the store or the system as the screen shows it.
local function shown(s)
  local ok, text = pcall(from_utf8, s or "", true)
  if ok then return text end
  return (s:gsub("[\128-\255]", "?"))
end

local function fit(text, width)
  if #text > width then return text:sub(1, width) end
  return text .. string.rep(" ", width - #text)
end

local function usage(out)
  (out or io.stdout):write("usage: bureau adressen [--keys FILE] [--dump[=ansi]] [--db FILE]\n",
    "The address book on the screen (F1 lists the keys). --import, --export and --list\n",
    "work without a screen: bureau adressen --help tells them.\n")
end

local args = {...}
local db_path
do
  local k = 1
  while k <= #args do
    local a = args[k]
    if a == "--db" and args[k + 1] then db_path, k = args[k + 1], k + 2
    elseif a:match("^%-%-db=") then db_path, k = a:sub(6), k + 1
    elseif a == "--help" or a == "-h" then usage() return
    else
      io.stderr:write("bureau adressen: unknown argument '", a, "'\n")
      usage(io.stderr)
      os.exit(2)
    end
  end
end
if not db_path then
  io.stderr:write("bureau adressen: no address file (--db FILE)\n")
  os.exit(2)
end

local book, why = Addresses(db_path)
if not book then
  io.stderr:write("bureau adressen: ", why, "\n")
  os.exit(1)
end

-- ------------------------------------------------------------ the state

local SORTS = { "name", "ort", "plz" }
local SORT_NAMES = { name = "Name", ort = "Ort", plz = "PLZ" }

local S = {
  search = "",        -- code page 437, as typed
  gruppe = nil,       -- UTF-8 group name, nil for all
  sort = "name",
  chosen = 1,         -- the chosen address's place in the whole list (from 1)
  top = 1,            -- the place shown in the list's first row
  rows = {},          -- the addresses shown, from place `top`
  count = 0,
  message = nil,
}

local function query()
  return { gruppe = S.gruppe, sort = S.sort }
end

-- Reads the screenful of addresses from place S.top and the count.
local function load()
  local text = to_utf8(S.search)
  S.count = book:count(text, query())
  if S.chosen > S.count then S.chosen = math.max(1, S.count) end
  if S.chosen < S.top then S.top = S.chosen end
  if S.chosen >= S.top + LIST_ROWS then S.top = S.chosen - LIST_ROWS + 1 end
  local q = query()
  q.limit, q.offset = LIST_ROWS, S.top - 1
  S.rows = book:search(text, q)
end

local function chosen_address() return S.rows[S.chosen - S.top + 1] end

-- ------------------------------------------------------------ the screen

local function write(row, col, text, colour)
  local old = screen_colour(colour)
  screen_write(row, col, text)
  screen_colour(old)
end

local function name_of(a)
  local name = a.Name or ""
  if a.Vorname and a.Vorname ~= "" then name = name ~= "" and (name .. ", " .. a.Vorname) or a.Vorname end
  if name == "" then name = a.Firma or "" end
  return name
end

local function list_line(a)
  return fit(shown(name_of(a)), 26) .. " " .. fit(shown(a.Firma), 18) .. " " .. fit(shown(a.PLZ), 5) .. " " ..
         fit(shown(a.Ort), 14) .. " " .. fit(shown(a.Telefon), 13)
end

local HINTS = fit(T(" 1Hilfe 2Neu 3Ändern 5Gruppe 6Sortieren 8Löschen 10Ende  Buchstaben: Suche"), 80)

local function draw()
  WACLOSE()
  write(0, 0, fit(T" Adressen  " .. shown(db_path), 64) .. string.format("%15s ", S.count .. " gefunden"),
        COLOUR_TITLE)
  local filter = "Gruppe: " .. (S.gruppe and shown(S.gruppe) or "alle") .. "   Sortiert nach " .. SORT_NAMES[S.sort]
  write(1, 0, fit(" Suche: " .. S.search, 40) .. fit(filter, 40), COLOUR_SCREEN)
  write(2, 0, fit(" Name                       Firma              PLZ   Ort            Telefon", 80), COLOUR_HEAD)
  for r = 1, LIST_ROWS do
    local a = S.rows[r]
    local place = S.top + r - 1
    local text = a and (" " .. list_line(a)) or ""
    write(LIST_TOP + r - 1, 0, fit(text, 80), (a and place == S.chosen) and COLOUR_CHOSEN or COLOUR_SCREEN)
  end
  if S.count == 0 then
    write(LIST_TOP, 1, S.search ~= "" and T"Keine Adresse passt zur Suche." or
          T"Noch keine Adressen: F2 legt eine an.", COLOUR_SCREEN)
  end
  local message = S.message
  S.message = nil
  write(STATUS_ROW, 0, fit(message and (" " .. message) or "", 80), message and COLOUR_MESSAGE or COLOUR_SCREEN)
  write(HINT_ROW, 0, HINTS, COLOUR_HINT)
  screen_cursor(1, math.min(8 + #S.search, 39), true)
end

local function say(text) S.message = text end

local function next_key()
  local key = read_key()
  if key == nil then
    book:close()
    os.exit(0)
  end
  return key
end

-- ------------------------------------------------------------ windows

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

-- Waits for one of the letters in `answers` (upper case); nil for Esc.
local function ask(title, question, answers)
  local row, col, old = open_window(title, 1, math.max(#question + 2, #title + 4, 30))
  screen_write(row, col + 1, question)
  while true do
    local key = next_key()
    if key == "<Esc>" then close_window(old) return nil end
    local letter = #key == 1 and key:upper() or nil
    if letter and answers:find(letter, 1, true) then close_window(old) return letter end
  end
end

local function show_lines(title, lines)
  local width = 10
  for _, l in ipairs(lines) do width = math.max(width, #l + 2) end
  local row, col, old = open_window(title, #lines, math.min(width, 76))
  for i, l in ipairs(lines) do screen_write(row + i - 1, col + 1, l) end
  next_key()
  close_window(old)
end

-- Chooses from a list; the index, or nil for Esc.
local function choose(title, items, current)
  local width = #title + 4
  for _, item in ipairs(items) do width = math.max(width, #item + 4) end
  local height = math.min(#items, 18)
  local row, col, old = open_window(title, height, math.min(width, 60))
  local k, first = current or 1, 1
  while true do
    if k < first then first = k end
    if k >= first + height then first = k - height + 1 end
    for r = 1, height do
      local i = first + r - 1
      local colour = i == k and COLOUR_CHOSEN or COLOUR_WINDOW
      local old_colour = screen_colour(colour)
      screen_write(row + r - 1, col, fit(" " .. (items[i] or ""), math.min(width, 60)))
      screen_colour(old_colour)
    end
    local key = next_key()
    if key == "<Esc>" then close_window(old) return nil end
    if key == "<Enter>" then close_window(old) return k end
    if key == "<Up>" and k > 1 then k = k - 1 end
    if key == "<Down>" and k < #items then k = k + 1 end
    if key == "<Home>" then k = 1 end
    if key == "<End>" then k = #items end
  end
end

-- ------------------------------------------------------------ the form

-- The fields of the form: the record's key, the label, the width typed.
local FIELDS = {
  { "Anrede", "Anrede" }, { "Titel", "Titel" }, { "Vorname", "Vorname" }, { "Name", "Name" },
  { "Firma", "Firma" }, { "Abteilung", "Abteilung" }, { "Straße", T"Straße" }, { "PLZ", "PLZ" },
  { "Ort", "Ort" }, { "Land", "Land" }, { "Telefon", "Telefon" }, { "Mobil", "Mobil" }, { "Fax", "Fax" },
  { "E-Mail", "E-Mail" }, { "Geburtstag", "Geburtstag (TT.MM.JJJJ)" }, { "Gruppen", "Gruppen (a, b)" },
  { "Notiz", "Notiz" },
}
local LABEL_WIDTH, VALUE_WIDTH, MAX_TYPED = 24, 48, 200

-- The record's values as the form shows them (code page 437).
local function form_values(a)
  local values = {}
  for i, f in ipairs(FIELDS) do
    local v = a[f[1]]
    if f[1] == "Gruppen" then v = table.concat(v or {}, ", ")
    elseif f[1] == "Geburtstag" and v and v ~= "" then
      local y, m, d = v:match("^(%d+)-(%d+)-(%d+)$")
      if y then v = d .. "." .. m .. "." .. y end
    end
    values[i] = shown(v)
  end
  return values
end

-- The form's values into the record (UTF-8).
local function into_record(values, a)
  for i, f in ipairs(FIELDS) do
    local v = to_utf8(values[i])
    if f[1] == "Gruppen" then
      local groups = {}
      for g in v:gmatch("[^,]+") do
        g = g:match("^%s*(.-)%s*$")
        if g ~= "" then groups[#groups + 1] = g end
      end
      a.Gruppen = groups
    else
      a[f[1]] = v
    end
  end
  return a
end

-- The form for `a` (a new address when it has no id); true when it was
-- stored, false when the person left it with Esc.
local function address_form(a)
  local title = a.id and T" Adresse ändern " or " Neue Adresse "
  local row, col, old = open_window(title, #FIELDS + 2, LABEL_WIDTH + VALUE_WIDTH + 3)
  for i, f in ipairs(FIELDS) do screen_write(row + i - 1, col + 1, f[2] .. ":") end
  screen_write(row + #FIELDS + 1, col + 1,
               T"Enter/Pfeile: Feld wechseln   F2: speichern   Esc: abbrechen")
  local values = form_values(a)
  local i, pos = 1, #values[1]
  local field_col = col + 1 + LABEL_WIDTH
  local problem
  while true do
    for k, v in ipairs(values) do
      local start = (k == i and pos >= VALUE_WIDTH) and (pos - VALUE_WIDTH + 2) or 1
      screen_write(row + k - 1, field_col, fit(v:sub(start), VALUE_WIDTH))
    end
    screen_write(row + #FIELDS, col + 1, fit(problem or "", LABEL_WIDTH + VALUE_WIDTH + 1))
    screen_cursor(row + i - 1, field_col + math.min(pos, VALUE_WIDTH - 1), true)
    local key = next_key()
    local v = values[i]
    if key == "<Esc>" then close_window(old) return false
    elseif key == "<F2>" or (key == "<Enter>" and i == #FIELDS) then
      local record = into_record(values, a)
      local ok, reason = book:check(record)
      if ok then
        if record.id then ok, reason = book:change(record) else ok, reason = book:add(record) end
      end
      if ok then close_window(old) return true end
      problem = T"Nicht gespeichert: " .. shown(reason)
    elseif key == "<Enter>" or key == "<Down>" or key == "<Tab>" then
      i = i % #FIELDS + 1
      pos = #values[i]
    elseif key == "<Up>" or key == "<Shift-Tab>" then
      i = (i - 2) % #FIELDS + 1
      pos = #values[i]
    elseif key == "<Left>" then pos = math.max(0, pos - 1)
    elseif key == "<Right>" then pos = math.min(#v, pos + 1)
    elseif key == "<Home>" then pos = 0
    elseif key == "<End>" then pos = #v
    elseif key == "<Backspace>" then
      if pos > 0 then values[i], pos = v:sub(1, pos - 1) .. v:sub(pos + 1), pos - 1 end
    elseif key == "<Del>" then
      values[i] = v:sub(1, pos) .. v:sub(pos + 2)
    elseif #key == 1 and key:byte() >= 32 and #v < MAX_TYPED then
      values[i], pos = v:sub(1, pos) .. key .. v:sub(pos + 1), pos + 1
    end
  end
end

-- ------------------------------------------------------------ commands

local HELP = {
  T"Suchen        Buchstaben tippen: die Liste zeigt, was passt",
  T"              (jedes Wort beginnt ein Wort von Name, Vorname, Firma,",
  T"              Abteilung, Ort oder Notiz; ü findet auch ue)",
  T"              Rückschritt löscht ein Zeichen, Esc die ganze Suche",
  T"Liste         Pfeile, Bild auf/ab, Strg+Pos1/Ende",
  T"F2 Einfg      neue Adresse          F3 Enter  Adresse ändern",
  T"F5            nach Gruppe filtern   F6        Sortierung: Name, Ort, PLZ",
  T"F8 Entf       Adresse löschen       F10       Ende (Esc bei leerer Suche)",
  T"Im Formular   Enter/Pfeile Feld wechseln, F2 speichern, Esc abbrechen",
  "",
  T"Eine beliebige Taste schließt dieses Fenster.",
}

local function new_address()
  if address_form({}) then say("Adresse gespeichert.") end
end

local function change_address()
  local a = chosen_address()
  if not a then say("Keine Adresse gewählt.") return end
  local fresh, reason = book:get(a.id)
  if not fresh then say(T"Nicht geöffnet: " .. shown(reason)) return end
  if address_form(fresh) then say(T"Adresse geändert.") end
end

local function delete_address()
  local a = chosen_address()
  if not a then say("Keine Adresse gewählt.") return end
  local question = fit(T"Löschen: " .. shown(name_of(a)), 50) .. " (J/N)"
  if ask(T" Löschen ", question, "JN") ~= "J" then return end
  local ok, reason = book:delete(a.id)
  say(ok and T"Adresse gelöscht." or (T"Nicht gelöscht: " .. shown(reason)))
end

local function choose_group()
  local groups = book:groups()
  local items, current = { "alle" }, 1
  for k, g in ipairs(groups) do
    items[k + 1] = shown(g)
    if g == S.gruppe then current = k + 1 end
  end
  local k = choose(" Gruppe ", items, current)
  if k == nil then return end
  S.gruppe = k > 1 and groups[k - 1] or nil
  S.chosen, S.top = 1, 1
end

local function next_sort()
  for k, s in ipairs(SORTS) do
    if s == S.sort then S.sort = SORTS[k % #SORTS + 1] break end
  end
  S.chosen, S.top = 1, 1
end

local function move(by)
  S.chosen = math.max(1, math.min(S.count, S.chosen + by))
end

local KEYS = {
  ["<Up>"] = function () move(-1) end,
  ["<Down>"] = function () move(1) end,
  ["<PgUp>"] = function () move(-LIST_ROWS) end,
  ["<PgDn>"] = function () move(LIST_ROWS) end,
  ["<Ctrl-Home>"] = function () S.chosen = 1 end,
  ["<Ctrl-End>"] = function () S.chosen = math.max(1, S.count) end,
  ["<F1>"] = function () show_lines(" Tasten ", HELP) end,
  ["<F2>"] = new_address,
  ["<Ins>"] = new_address,
  ["<F3>"] = change_address,
  ["<Enter>"] = change_address,
  ["<F5>"] = choose_group,
  ["<F6>"] = next_sort,
  ["<F8>"] = delete_address,
  ["<Del>"] = delete_address,
  ["<Backspace>"] = function ()
    S.search = S.search:sub(1, -2)
    S.chosen, S.top = 1, 1
  end,
}

-- ------------------------------------------------------------ main

while true do
  load()
  draw()
  local key = next_key()
  if key == "<F10>" or (key == "<Esc>" and S.search == "") then break end
  if key == "<Esc>" then
    S.search, S.chosen, S.top = "", 1, 1
  elseif KEYS[key] then
    KEYS[key]()
  elseif #key == 1 and key:byte() >= 32 and #S.search < 60 then
    S.search = S.search .. key
    S.chosen, S.top = 1, 1
  end
end
book:close()
WACLOSE()
screen_clear()
