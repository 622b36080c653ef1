-- bureau kalender: the appointment planner's calendar.
--
-- Shows a year on the screen (a month view and a year view of twelve month
-- grids, with week numbers, today marked and the named days highlighted), or
-- prints the year's named days as text (--text) or writes them as an
-- iCalendar file (--ics). The named days and which of them are legal
-- public holidays, in one state (--land) or nationwide, come from the
-- library's legal_holidays: the names IS_FTAG gives and the legal holidays
-- it does not name.
--
-- Texts are code page 437 inside the script (the screen's and IS_FTAG's
-- characters) and UTF-8 on standard output and in files.

local EXIT_OUTPUT, EXIT_USAGE = 1, 2
local FIRST_YEAR, LAST_YEAR = 1583, 9999   -- Gregorian years: ISO weeks hold
local LEGAL_FROM = 1995                    -- the library's holiday laws hold from then

-- UTF-8 source text to code page 437. Texts that hold code page 437 already
-- must not pass here.
local function cp(text) return (from_utf8(text)) end

-- A UTF-8 text from outside (a name in the address book) as the screen
-- shows it; what code page 437 lacks becomes its nearest form.
local function cp_of(text)
  local ok, shown = pcall(from_utf8, text, true)
  return ok and shown or (text:gsub("[\128-\255]", "?"))
end

-- The arrows of the key help: the screen's glyphs of bytes 27, 26, 24 and
-- 25, which steer a screen and so have no place in a UTF-8 text.
local LEFT_RIGHT, UP, DOWN = "\27\26", "\24", "\25"

local WEEKDAYS = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"}
local MONTHS = {"Januar", "Februar", cp"März", "April", "Mai", "Juni", "Juli", "August",
                "September", "Oktober", "November", "Dezember"}

local STATES = {
  BW = cp"Baden-Württemberg", BY = "Bayern", BE = "Berlin", BB = "Brandenburg",
  HB = "Bremen", HH = "Hamburg", HE = "Hessen", MV = "Mecklenburg-Vorpommern",
  NI = "Niedersachsen", NW = "Nordrhein-Westfalen", RP = "Rheinland-Pfalz",
  SL = "Saarland", SN = "Sachsen", ST = "Sachsen-Anhalt", SH = "Schleswig-Holstein",
  TH = cp"Thüringen",
}
local STATE_ORDER = {"BW", "BY", "BE", "BB", "HB", "HH", "HE", "MV", "NI", "NW", "RP", "SL",
                     "SN", "ST", "SH", "TH"}

-- ------------------------------------------------------------ the calendar

local function days_in_month(y, m)
  local _, _, last = LDOFM(m, y):ymd()
  return last
end

local function day_number(y, m, d) return JUL_DATUM(d, m, y) end

-- Weekday 1 = Monday ... 7 = Sunday.
local function weekday(y, m, d) return day_number(y, m, d) % 7 + 1 end

local function from_day_number(n)
  return JDTOD(n):ymd()
end

-- The named days of year y: a list of {y, m, d, n, names, legal}, names
-- holding IS_FTAG's name first and then the legal holidays it does not name
-- that hold where asked: in the state, or (state nil) in every state. A
-- day is legal when one of its names is a legal holiday there.
local function named_days(y, state)
  local list, last = {}, nil
  for _, h in ipairs(legal_holidays(y, state)) do
    local legal
    if state then legal = h.legal else legal = h.states ~= nil and #h.states == #STATE_ORDER end
    if h.general or legal then
      local hy, hm, hd = h.date:ymd()
      if not (last and last.y == hy and last.m == hm and last.d == hd) then
        last = {y = hy, m = hm, d = hd, n = day_number(hy, hm, hd), names = {}, legal = false}
        table.insert(list, last)
      end
      table.insert(last.names, h.name)
      last.legal = last.legal or legal == true
    end
  end
  return list
end

local function day_name(entry) return table.concat(entry.names, " / ") end

-- ------------------------------------------------------------ arguments

local USAGE = [[
Aufruf: bureau kalender [JAHR] [Optionen]

Ohne --text und --ics zeigt der Kalender das Jahr am Bildschirm
(Monats- und Jahresansicht; F1 nennt die Tasten).

  --text [JAHR]          die benannten Tage des Jahres als Text ausgeben
  --ics DATEI            sie als iCalendar-Datei schreiben (- = Standardausgabe)
  --land XX              gesetzliche Feiertage dieses Landes: BW BY BE BB HB HH
                         HE MV NI NW RP SL SN ST SH TH (sonst die bundesweiten)
  --legal                nur die gesetzlichen Feiertage
  --heute JJJJ-MM-TT     diesen Tag als heute nehmen
  --db DATEI             die Geburtstage dieses Adressbuchs zeigen (ohne die
                         Angabe die des Adressbuchs von bureau adressen)
  --help                 diese Hilfe

JAHR: 1583 bis 9999, ohne Angabe das laufende Jahr. Gesetzliche Feiertage
sind ab 1995 hinterlegt.
Exit-Status: 0 gut, 1 Ausgabe nicht schreibbar, 2 falscher Aufruf.
]]

local function fail(message)
  io.stderr:write("bureau kalender: ", message, "\n")
  os.exit(EXIT_USAGE)
end

local function parse_year(text)
  local y = text:match("^%d+$") and tonumber(text)
  if not y or y < FIRST_YEAR or y > LAST_YEAR then
    fail("ungültiges Jahr '" .. text .. "' (1583 bis 9999)")
  end
  return y
end

local function parse_today(text)
  local y, m, d = text:match("^(%d%d%d%d)-(%d%d)-(%d%d)$")
  y, m, d = tonumber(y), tonumber(m), tonumber(d)
  if not y or y < FIRST_YEAR or m < 1 or m > 12 or d < 1 or d > days_in_month(y, m) then
    fail("ungültiges Datum '" .. text .. "' (JJJJ-MM-TT)")
  end
  return {y = y, m = m, d = d}
end

local function parse_arguments(args)
  local options = {}
  local i = 1
  local function value_of(option)
    i = i + 1
    if args[i] == nil then fail(option .. " braucht einen Wert") end
    return args[i]
  end
  while i <= #args do
    local a = args[i]
    local option, inline = a:match("^(%-%-[%w]+)=(.*)$")
    if option then
      if option ~= "--text" and option ~= "--ics" and option ~= "--land" and option ~= "--heute" and option ~= "--db" then
        fail(option .. " nimmt keinen Wert")
      end
      a = option
      table.insert(args, i + 1, inline)
    end
    if a == "--help" or a == "-h" then
      io.write(USAGE)
      os.exit(0)
    elseif a == "--text" then
      options.text = true
      if args[i + 1] and args[i + 1]:match("^%d+$") then options.year = parse_year(value_of(a)) end
    elseif a == "--ics" then
      options.ics = value_of(a)
    elseif a == "--land" then
      local code = value_of(a):upper()
      if not STATES[code] then
        fail("unbekanntes Land '" .. args[i] .. "' (BW BY BE BB HB HH HE MV NI NW RP SL SN ST SH TH)")
      end
      options.state = code
    elseif a == "--legal" then
      options.legal = true
    elseif a == "--heute" then
      options.today = parse_today(value_of(a))
    elseif a == "--db" then
      options.db = value_of(a)
    elseif a:match("^%-") and a ~= "-" then
      fail("unbekannte Option '" .. a .. "' (--help nennt alle)")
    elseif options.year == nil then
      options.year = parse_year(a)
    else
      fail("zu viele Argumente: '" .. a .. "'")
    end
    i = i + 1
  end
  if not options.today then
    local now = os.date("*t")
    options.today = {y = now.year, m = now.month, d = now.day}
  end
  options.year = options.year or math.max(FIRST_YEAR, math.min(LAST_YEAR, options.today.y))
  if options.text and options.ics == "-" then
    fail("--text und --ics - schreiben beide auf die Standardausgabe")
  end
  if options.year < LEGAL_FROM and (options.state or options.legal) then
    fail("gesetzliche Feiertage sind erst ab " .. LEGAL_FROM .. " hinterlegt")
  end
  return options
end

local function where(state)
  return state and "in " .. STATES[state] or "bundesweit"
end

-- ------------------------------------------------------------ --text

local function text_lines(options)
  local y, state = options.year, options.state
  local with_legal = y >= LEGAL_FROM
  local lines = {}
  local heading = "Kalender " .. y
  if with_legal then
    heading = heading .. ", gesetzliche Feiertage " .. where(state)
  else
    heading = heading .. " (gesetzliche Feiertage sind erst ab " .. LEGAL_FROM .. " hinterlegt)"
  end
  lines[1] = heading
  lines[2] = string.format("%-10s  %-10s  %-28s  %2s", "Datum", "Wochentag", "Name", "KW")
              .. (with_legal and "  gesetzlicher Feiertag" or "")
  for _, e in ipairs(named_days(y, state)) do
    if e.legal or not options.legal then
      local line = string.format("%02d.%02d.%04d  %-10s  %-28s  %2d", e.d, e.m, e.y,
                                 WEEKDAYS[weekday(e.y, e.m, e.d)], day_name(e), WOCHNR(e.d, e.m, e.y))
      if with_legal then line = line .. "  " .. (e.legal and "ja" or "nein") end
      table.insert(lines, line)
    end
  end
  return lines
end

-- ------------------------------------------------------------ --ics

-- A TEXT value with its backslashes, semicolons, commas and line ends escaped.
local function ics_text(s)
  return (s:gsub("[\\;,]", "\\%0"):gsub("\n", "\\n"))
end

-- Folds one content line into physical lines of at most 75 octets, never
-- inside a UTF-8 sequence, each ended by CRLF; a continuation starts with a
-- blank.
local function ics_fold(line)
  local parts = {}
  local start, limit = 1, 75
  while #line - start + 1 > limit do
    local cut = start + limit                      -- first octet not taken
    while line:byte(cut) >= 0x80 and line:byte(cut) < 0xC0 do cut = cut - 1 end
    table.insert(parts, line:sub(start, cut - 1))
    start, limit = cut, 74
  end
  table.insert(parts, line:sub(start))
  return table.concat(parts, "\r\n ") .. "\r\n"
end

local function ics_stamp()
  local epoch = tonumber(os.getenv("SOURCE_DATE_EPOCH") or "")
  return os.date("!%Y%m%dT%H%M%SZ", epoch)
end

local function ics_document(options)
  local y, state = options.year, options.state
  local out = {}
  local function line(text) table.insert(out, ics_fold(text)) end
  line("BEGIN:VCALENDAR")
  line("VERSION:2.0")
  line("PRODID:-//bureau//kalender//DE")
  line("CALSCALE:GREGORIAN")
  line("X-WR-CALNAME:" .. ics_text("Kalender " .. y .. " " .. to_utf8(where(state))))
  local stamp = ics_stamp()
  for _, e in ipairs(named_days(y, state)) do
    if e.legal or not options.legal then
      local next_y, next_m, next_d = from_day_number(e.n + 1)
      local about = string.format("%s, %d. %s %d, Kalenderwoche %d.", WEEKDAYS[weekday(e.y, e.m, e.d)],
                                  e.d, MONTHS[e.m], e.y, WOCHNR(e.d, e.m, e.y))
      if y >= LEGAL_FROM then
        about = about .. (e.legal and " Gesetzlicher Feiertag " or " Kein gesetzlicher Feiertag ")
                .. where(state) .. "."
      end
      line("BEGIN:VEVENT")
      line(string.format("UID:%04d%02d%02d-%s@kalender.bureau", e.y, e.m, e.d, (state or "de"):lower()))
      line("DTSTAMP:" .. stamp)
      line(string.format("DTSTART;VALUE=DATE:%04d%02d%02d", e.y, e.m, e.d))
      if next_y == 0 then   -- 31 December 9999 has no next day to end on
        line("DURATION:P1D")
      else
        line(string.format("DTEND;VALUE=DATE:%04d%02d%02d", next_y, next_m, next_d))
      end
      line("SUMMARY:" .. ics_text(to_utf8(day_name(e))))
      line("DESCRIPTION:" .. ics_text(to_utf8(about)))
      line("TRANSP:TRANSPARENT")
      line("END:VEVENT")
    end
  end
  line("END:VCALENDAR")
  return table.concat(out)
end

-- Writes the file whole or not at all, through the library's safe writer.
local function save_file(path, content)
  if path == "-" then
    local ok, why = io.stdout:write(content)
    if ok then ok, why = io.stdout:flush() end
    return ok ~= nil, why
  end
  return write_file(path, content)
end

-- ------------------------------------------------------------ the screen

local C = {
  window = 0x17, frame = "W+/B,RG+/B", bright = 0x1F, dim = 0x13,
  named = 0x1E, legal = 0x4F, cursor = 0x70, today = 0x1F,
  help = 0x30, popup = 0x70, popup_frame = "B/W,R/W",
}
local DOUBLE = "\201\205\187\186\188\205\200\186"
local SINGLE = "\218\196\191\179\217\196\192\179"

local function write(row, col, text, colour)
  screen_colour(colour)
  screen_write(row, col, text)
end

local function help_line(text)
  write(24, 0, string.format("%-80s", text), C.help)
end

-- The day that a view shows and the facts about it.
local View = {}
View.__index = View

local function new_view(options)
  local today = options.today
  local v = setmetatable({state = options.state, today = today, mode = "month", book = options.book}, View)
  if options.year == today.y then
    v.y, v.m, v.d = today.y, today.m, today.d
  else
    v.y, v.m, v.d = options.year, 1, 1
  end
  return v
end

function View:facts(y)
  if self.facts_year ~= y then
    self.facts_year, self.named = y, {}
    for _, e in ipairs(named_days(y, self.state)) do self.named[e.n] = e end
  end
  return self.named
end

-- The address book's birthdays of month m: day -> list of {name, year}.
function View:birthdays(m)
  if not self.book then return {} end
  if self.birthday_month ~= m then
    self.birthday_month, self.born = m, {}
    for _, b in ipairs(self.book:birthdays(m) or {}) do
      self.born[b.day] = self.born[b.day] or {}
      table.insert(self.born[b.day], {name = cp_of(b.name), year = b.year})
    end
  end
  return self.born
end

-- The birthdays of a day as text: "Anna Müller (45), ..."
function View:birthday_text(y, m, d)
  local list = self:birthdays(m)[d]
  if not list then return nil end
  local parts = {}
  for _, b in ipairs(list) do
    parts[#parts + 1] = b.year > 0 and y >= b.year and string.format("%s (%d)", b.name, y - b.year) or b.name
  end
  return table.concat(parts, ", ")
end

function View:colour_of(y, m, d, base)
  local e = self:facts(y)[day_number(y, m, d)]
  if y == self.y and m == self.m and d == self.d then return C.cursor end
  if e then return e.legal and C.legal or C.named end
  return base
end

function View:is_today(y, m, d)
  return y == self.today.y and m == self.today.m and d == self.today.d
end

function View:day_line(y, m, d)
  return string.format("%s, %d. %s %d", WEEKDAYS[weekday(y, m, d)], d, MONTHS[m], y)
end

function View:legal_note()
  if self.y < LEGAL_FROM then return "Gesetzliche Feiertage ab " .. LEGAL_FROM .. " hinterlegt" end
  return "gesetzliche Feiertage " .. where(self.state)
end

-- The month view: a grid of weeks with their numbers, the month's named
-- days beside it and the chosen day below.
function View:draw_month()
  local y, m = self.y, self.m
  screen_colour(C.window)   -- the window's inside is cleared in it
  WOPEN(0, 0, 23, 79, DOUBLE, " " .. MONTHS[m] .. " " .. y .. " ", false, C.frame)
  write(2, 3, "KW    Mo   Di   Mi   Do   Fr   Sa   So", C.bright)
  local first = weekday(y, m, 1)
  for d = 1, days_in_month(y, m) do
    local slot = first - 1 + d - 1
    local row, col = 4 + 2 * (slot // 7), 8 + 5 * (slot % 7)
    if slot % 7 == 0 or d == 1 then
      write(row, 3, string.format("%2d", WOCHNR(d, m, y)), C.dim)
    end
    local today = self:is_today(y, m, d)
    local born = self:birthdays(m)[d] ~= nil
    write(row, col, today and "\175" or " ", C.today)
    write(row, col + 1, string.format("%2d", d), self:colour_of(y, m, d, C.window))
    write(row, col + 3, today and "\174" or (born and "*" or " "), born and not today and C.bright or C.today)
    if d == self.d then self.cursor = {row, col + 1} end
  end
  -- the month's named days
  write(2, 48, "Feier- und Gedenktage", C.bright)
  local row = 4
  for _, e in ipairs(self:list_month(y, m)) do
    write(row, 48, string.format("%2d.", e.d), C.window)
    write(row, 52, day_name(e):sub(1, 26), e.legal and C.legal or C.named)
    row = row + 1
  end
  write(row + 1, 48, "Farbe:", C.window)
  write(row + 1, 55, "gesetzlich", C.legal)
  write(row + 2, 55, "benannt", C.named)
  if self.book then write(row + 3, 48, "*      Geburtstag", C.window) end
  self:draw_chosen_day(17)
  help_line(" " .. LEFT_RIGHT .. UP .. DOWN .. " Tag  Bild" .. UP .. DOWN
            .. " Monat  +/- Jahr  Tab Jahr  Enter Tag  F1 Hilfe  Esc Ende")
end

function View:list_month(y, m)
  local list = {}
  for d = 1, days_in_month(y, m) do
    local e = self:facts(y)[day_number(y, m, d)]
    if e then table.insert(list, e) end
  end
  return list
end

function View:draw_chosen_day(row)
  local y, m, d = self.y, self.m, self.d
  local e = self:facts(y)[day_number(y, m, d)]
  write(row, 3, self:day_line(y, m, d) .. ", KW " .. WOCHNR(d, m, y), C.bright)
  if e then
    write(row + 1, 3, day_name(e):sub(1, 74), e.legal and C.legal or C.named)
  end
  local born = self:birthday_text(y, m, d)
  if born then write(row + 2, 3, ("Geburtstag: " .. born):sub(1, 74), C.bright) end
  write(row + 3, 3, "Heute: " .. self:day_line(self.today.y, self.today.m, self.today.d), C.window)
  write(row + 4, 3, self:legal_note(), C.window)
end

-- The year view: twelve month grids, four months across, weeks as columns
-- and weekdays as rows, each month's weeks named beside its name; the chosen
-- day and its week in the bottom line.
function View:draw_year()
  local y = self.y
  WOPEN(0, 0, 24, 79, "", "", false)
  for r = 0, 23 do write(r, 0, string.rep(" ", 80), C.window) end
  write(0, 0, tostring(y), C.bright)
  for block = 0, 2 do
    local top = block * 8
    for wd = 1, 7 do write(top + wd, 1, WEEKDAYS[wd]:sub(1, 2), C.bright) end
    for column = 0, 3 do
      self:draw_year_month(block * 4 + column + 1, top, 5 + 19 * column)
    end
  end
  local about = string.format(" %02d.%02d.%d KW %d", self.d, self.m, y, WOCHNR(self.d, self.m, y))
  help_line(string.format("%-18s", about) .. "\179 " .. UP .. DOWN .. " Tag  " .. LEFT_RIGHT
            .. " Woche  Bild" .. UP .. DOWN .. " Monat  +/- Jahr  Tab  F1  Esc")
end

function View:draw_year_month(m, top, left)
  local y = self.y
  local last = days_in_month(y, m)
  local weeks = string.format("KW %d-%d", WOCHNR(1, m, y), WOCHNR(last, m, y))
  write(top, left, MONTHS[m], C.bright)
  write(top, left + 18 - #weeks, weeks, C.dim)
  local first = weekday(y, m, 1)
  for d = 1, last do
    local slot = first - 1 + d - 1
    local row, col = top + 1 + slot % 7, left + 3 * (slot // 7)
    if self:is_today(y, m, d) then write(row, col - 1, "\175", C.today) end
    write(row, col, string.format("%2d", d), self:colour_of(y, m, d, C.window))
    if m == self.m and d == self.d then self.cursor = {row, col} end
  end
end

-- Draws the view afresh, the cursor on the chosen day.
function View:draw()
  WACLOSE()
  if self.mode == "month" then self:draw_month() else self:draw_year() end
  screen_write(self.cursor[1], self.cursor[2], "")
end

-- A framed window in the middle of the screen with the lines given; it
-- stays until a key is pressed. Returns false when the keys ran out.
local function popup(title, lines)
  local width = #title + 4
  for _, text in ipairs(lines) do width = math.max(width, #text + 4) end
  width = math.min(width, 76)
  local top = math.max(1, (24 - #lines - 2) // 2)
  local left = (80 - width) // 2
  screen_colour(C.popup)
  WOPEN(top, left, top + #lines + 1, left + width - 1, SINGLE, title, false, C.popup_frame)
  for k, text in ipairs(lines) do write(top + k, left + 2, text:sub(1, width - 4), C.popup) end
  if read_key() == nil then return false end
  WCLOSE()
  return true
end

function View:show_details()
  local y, m, d = self.y, self.m, self.d
  local e = self:facts(y)[day_number(y, m, d)]
  local lines = {}
  if e then
    for _, name in ipairs(e.names) do table.insert(lines, name) end
  else
    table.insert(lines, "kein Feier- oder Gedenktag")
  end
  local born = self:birthday_text(y, m, d)
  if born then table.insert(lines, "Geburtstag: " .. born) end
  table.insert(lines, "")
  table.insert(lines, "Kalenderwoche " .. WOCHNR(d, m, y))
  if y >= LEGAL_FROM then
    table.insert(lines, (e and e.legal and "gesetzlicher Feiertag " or "kein gesetzlicher Feiertag ")
                        .. where(self.state))
  end
  return popup(" " .. self:day_line(y, m, d) .. " ", lines)
end

local HELP = {
  "Monatsansicht: " .. LEFT_RIGHT .. " Tag, " .. UP .. DOWN .. " Woche",
  "Jahresansicht: " .. UP .. DOWN .. " Tag, " .. LEFT_RIGHT .. " Woche",
  "Bild" .. UP .. " Bild" .. DOWN .. "      Monat vor und " .. cp"zurück",
  "+ -  Strg+Bild" .. UP .. DOWN .. " Jahr vor und " .. cp"zurück",
  "Pos1             heute",
  "Tab              Monats- oder Jahresansicht",
  "Enter            der Tag im Einzelnen",
  "F1               diese Hilfe",
  "Esc  F10         Ende",
  "",
  cp"» « heute; farbig: benannte und gesetzliche Feiertage",
}

function View:move_days(count)
  local n = day_number(self.y, self.m, self.d) + count
  local y, m, d = from_day_number(n)
  if y >= FIRST_YEAR and y <= LAST_YEAR then self.y, self.m, self.d = y, m, d end
end

function View:move_months(count)
  local months = self.y * 12 + (self.m - 1) + count
  local y, m = months // 12, months % 12 + 1
  if y < FIRST_YEAR or y > LAST_YEAR then return end
  self.y, self.m, self.d = y, m, math.min(self.d, days_in_month(y, m))
end

-- Applies one key; returns "quit" to end, false when the keys ran out.
function View:handle(key)
  local across, down = 1, 7
  if self.mode == "year" then across, down = 7, 1 end
  local moves = {
    ["<Left>"] = function () self:move_days(-across) end,
    ["<Right>"] = function () self:move_days(across) end,
    ["<Up>"] = function () self:move_days(-down) end,
    ["<Down>"] = function () self:move_days(down) end,
    ["<PgUp>"] = function () self:move_months(-1) end,
    ["<PgDn>"] = function () self:move_months(1) end,
    ["<Ctrl-PgUp>"] = function () self:move_months(-12) end,
    ["<Ctrl-PgDn>"] = function () self:move_months(12) end,
    ["-"] = function () self:move_months(-12) end,
    ["+"] = function () self:move_months(12) end,
    ["<Home>"] = function () self.y, self.m, self.d = self.today.y, self.today.m, self.today.d end,
    ["<Tab>"] = function () self.mode = self.mode == "month" and "year" or "month" end,
  }
  if moves[key] then
    moves[key]()
    return true
  elseif key == "<Enter>" then
    return self:show_details()
  elseif key == "<F1>" then
    return popup(" Tasten ", HELP)
  elseif key == "<Esc>" or key == "<F10>" then
    return "quit"
  end
  return true
end

local function run_views(options)
  if type(read_key) ~= "function" then
    fail("die Bildschirmansicht braucht eine Tastatur (read_key); --text und --ics gehen ohne")
  end
  local view = new_view(options)
  while true do
    view:draw()
    local key = read_key()
    if key == nil then return end
    local outcome = view:handle(key)
    if outcome == false then return end
    if outcome == "quit" then
      WACLOSE()
      screen_clear()
      return
    end
  end
end

-- ------------------------------------------------------------ main

local function main(args)
  local options = parse_arguments(args)
  if not options.text and not options.ics then
    -- The address book's birthdays, when there is one; a book that cannot
    -- be read shows none.
    local existing = options.db and io.open(options.db, "rb")
    if existing then
      existing:close()
      options.book = Addresses(options.db)
    end
    return run_views(options)
  end
  if options.text then
    local out = {}
    for _, text in ipairs(text_lines(options)) do table.insert(out, to_utf8(text) .. "\n") end
    io.stdout:write(table.concat(out))
  end
  if options.ics then
    local ok, why = save_file(options.ics, ics_document(options))
    if not ok then
      io.stderr:write("bureau kalender: ", options.ics, ": ", tostring(why), "\n")
      os.exit(EXIT_OUTPUT)
    end
  end
end

-- Loaded with the global KALENDER_INTERNALS set (by a test), the file gives
-- back some of its routines instead of running.
if rawget(_G, "KALENDER_INTERNALS") then
  return {ics_fold = ics_fold, ics_text = ics_text, cp = cp}
end
local args = {}
for k = 1, #(arg or {}) do args[k] = arg[k] end
main(args)
