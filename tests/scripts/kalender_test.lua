-- bureau kalender: the month and year views driven by keys as a person
-- presses them (read_key is stood in for by the keys given), and the
-- iCalendar line folding and escaping.
local SCRIPT = "apps/scripts/kalender.lua"

local function internals()
  KALENDER_INTERNALS = true
  local routines = dofile(SCRIPT)
  KALENDER_INTERNALS = nil
  return routines
end

-- The keys of a key text in the headless notation: <Name> or one character.
local function key_list(text)
  local keys, k = {}, 1
  while k <= #text do
    if text:sub(k, k + 1) == "<<" then
      keys[#keys + 1], k = "<", k + 2
    elseif text:sub(k, k) == "<" then
      local close = assert(text:find(">", k, true), "unclosed key name")
      keys[#keys + 1], k = text:sub(k, close), close + 1
    else
      keys[#keys + 1], k = text:sub(k, k), k + 1
    end
  end
  return keys
end

-- Runs the calendar with the arguments until the keys run out (or it ends).
local function run(keys, ...)
  WACLOSE()
  screen_clear()
  local queue, next_key = key_list(keys), 0
  local saved = read_key
  read_key = function () next_key = next_key + 1; return queue[next_key] end
  arg = {[0] = SCRIPT, ...}
  local ok, why = pcall(dofile, SCRIPT)
  read_key = saved
  assert(ok, why)
end

local function screen() return screen_text() end
local function row(r) return screen_text(r) end
local function colour(r, c) return screen_cells(r, c, 1):byte(2) end
local function shows(text) return screen():find(text, 1, true) ~= nil end

-- Row and column of day d in the month grid, found under its weekday's
-- label in the header row.
local function grid_day(d, label)
  local header = 2
  local col = assert(row(header):find(label .. " ", 1, true) or row(header):find(label .. "$"), label)
  for r = header + 1, 16 do
    if row(r):sub(col, col + 1) == string.format("%2d", d) then return r, col - 1 end
  end
  error("day " .. d .. " not under " .. label)
end

local NAMED, LEGAL, CURSOR = 0x1E, 0x4F, 0x70

do print("December 2024 with its four Advent Sundays, week 1 of 2025 in its last row")
  run("", "--heute", "2024-12-05")
  assert(row(0):find("Dezember 2024", 1, true))
  for k, d in ipairs{1, 8, 15, 22} do
    local r, c = grid_day(d, "So")
    assert(colour(r, c) == NAMED and colour(r, c + 1) == NAMED, d)
    assert(shows(string.format("%2d. %d. Advent", d, k)), d)
  end
  for _, day in ipairs{{25, "Mi"}, {26, "Do"}} do
    local r, c = grid_day(day[1], day[2])
    assert(colour(r, c) == LEGAL, day[1])
  end
  local r, c = grid_day(24, "Di")
  assert(colour(r, c) == NAMED and shows("24. Heiligabend") and shows("31. Silvester"))
  r, c = grid_day(5, "Do")
  assert(row(r):sub(c, c + 3) == "\175 5\174" and colour(r, c + 1) == CURSOR)   -- today, chosen
  r = grid_day(30, "Mo")
  assert(row(r):sub(4, 5) == " 1", "30 December 2024 lies in week 1")
  assert(row(grid_day(2, "Mo")):sub(4, 5) == "49")
  assert(shows("Heute: Donnerstag, 5. Dezember 2024") and shows("gesetzliche Feiertage bundesweit"))
  assert(row(24):find("F1 Hilfe", 1, true) and row(24):find("Esc Ende", 1, true))
  assert(colour(1, 1) == 0x17 and colour(22, 78) == 0x17, "the window's inside in its own colour")
end

do print("navigating by day, month and year, in both views")
  local cases = {
    {"<PgDn>", "Januar 2025"},
    {"<PgDn>+", "Januar 2026"},
    {"<PgDn><Ctrl-PgDn>", "Januar 2026"},
    {"<PgUp>-", "November 2023"},
    {"<Down><Down><Down><Down>", "Januar 2025"},       -- 5 December and four weeks on
    {"<Right><Right><Right><Right>", "Dezember 2024"},
    {"<PgDn>+<Home>", "Dezember 2024"},
  }
  for _, case in ipairs(cases) do
    run(case[1], "--heute", "2024-12-05")
    assert(row(0):find(case[2], 1, true), case[1] .. ": " .. row(0))
  end
  -- 31 January, a month on: the last of February
  run("<PgDn>" .. string.rep("<Right>", 26) .. "<PgDn>", "--heute", "2024-12-05")
  assert(shows("Freitag, 28. Februar 2025, KW 9"))
  -- the year view: next year, today marked, the chosen day in the bottom line
  run("<Tab>+", "--heute", "2024-12-05")
  assert(row(0):sub(1, 4) == "2025" and row(0):find("Januar      KW 1-5", 1, true))
  assert(row(24):find("05.12.2025 KW 49", 1, true))
  run("<Tab><Down><Right>", "--heute", "2024-12-05")   -- a day down, a week across
  assert(row(24):find("13.12.2024 KW 50", 1, true))
  assert(screen():find("\175 5", 1, true))
  run("<Tab><Tab>", "--heute", "2024-12-05")
  assert(row(0):find("Dezember 2024", 1, true))
end

do print("the calendar stays within 1583-9999")
  run("<Right><PgDn>+<Ctrl-PgDn>", "--heute", "9999-12-31")
  assert(row(0):find("Dezember 9999", 1, true) and shows("Freitag, 31. Dezember 9999"))
  run("<Left><PgUp>-<Up>", "--heute", "1583-01-01")
  assert(row(0):find("Januar 1583", 1, true) and shows("Samstag, 1. Januar 1583"))
end

do print("the detail window names the day and its legal standing")
  run("<Left><Left><Left><Left><Enter>", "--heute", "2024-12-05")
  assert(shows("Sonntag, 1. Dezember 2024") and shows("1. Advent") and shows("Kalenderwoche 48"))
  assert(shows("kein gesetzlicher Feiertag bundesweit"))
  run("<Enter>", "--heute", "2024-11-20", "--land", "SN")
  assert(shows("Bu\225- und Bettag") and shows("gesetzlicher Feiertag in Sachsen"))
  assert(not shows("kein gesetzlicher"))
  run("<Enter>", "--heute", "2020-05-08", "--land", "BE")
  assert(shows("Tag der Befreiung") and shows("gesetzlicher Feiertag in Berlin"))
  -- a key closes it again
  run("<Enter>x", "--heute", "2020-05-08", "--land", "BE")
  assert(not shows("Kalenderwoche 19"))
  run("<F1>", "--heute", "2024-12-05")
  assert(shows("Tasten") and shows("Esc  F10         Ende"))
end

do print("legal holidays of the state chosen stand apart from other named days")
  -- 15 August 2026: Assumption is a holiday in all of Saarland, in Bavaria
  -- only in some municipalities, so not the state's
  for _, case in ipairs{{"SL", LEGAL}, {"BY", NAMED}} do
    run("", "--heute", "2026-08-14", "--land", case[1])
    local r, c = grid_day(15, "Sa")
    assert(colour(r, c) == case[2], case[1])
  end
end

do print("Esc and F10 end with the screen cleared; running out of keys leaves it")
  for _, key in ipairs{"<Esc>", "<F10>"} do
    run(key, "--heute", "2024-12-05")
    assert(screen() == string.rep(string.rep(" ", 80), 25, "\n"), key)
    assert(WCLOSE() == 0, key)
  end
  run("<Enter>", "--heute", "2024-12-05")
  assert(shows("Dezember 2024") and shows("Kalenderwoche 49"))
end

do print("iCalendar lines fold at 75 octets and never inside a character")
  local k = internals()
  for _, ch in ipairs{"\195\164", "\226\130\172", "\240\159\152\128"} do   -- 2, 3 and 4 octets
    for before = 0, 160 do
      local line = string.rep("x", before) .. ch .. string.rep("y", 90) .. ch
      local folded = k.ics_fold(line)
      assert(folded:sub(-2) == "\r\n")
      local pieces = {}
      for piece in folded:gmatch("(.-)\r\n") do pieces[#pieces + 1] = piece end
      for n, piece in ipairs(pieces) do
        assert(#piece <= 75, before)
        if n > 1 then assert(piece:sub(1, 1) == " ") end
        assert(utf8.len(n > 1 and piece:sub(2) or piece), before)   -- whole characters only
      end
      assert(folded:gsub("\r\n ", ""):sub(1, -3) == line, before)
    end
  end
  assert(k.ics_fold(string.rep("z", 75)) == string.rep("z", 75) .. "\r\n")
  assert(k.ics_fold(string.rep("z", 76)) == string.rep("z", 75) .. "\r\n z\r\n")
  for _, case in ipairs{{"a,b;c\\d", "a\\,b\\;c\\\\d"}, {"eins\nzwei", "eins\\nzwei"}, {"Buß", "Buß"}} do
    assert(k.ics_text(case[1]) == case[2], case[1])
  end
end
