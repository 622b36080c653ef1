-- legal_holidays and is_legal_holiday: the shape of the lists, the two
-- functions agreeing with each other, the years before the law table and
-- the bad arguments. The law table itself is tested in tests/calendar.
print("testing legal_holidays")

local STATES = {"BW", "BY", "BE", "BB", "HB", "HH", "HE", "MV", "NI", "NW", "RP", "SL", "SN", "ST", "SH", "TH"}

local function checkerror(msg, f, ...)
  local ok, err = pcall(f, ...)
  assert(not ok and string.find(err, msg, 1, true), err)
end

local function find(list, y, m, d)
  local found = {}
  for _, h in ipairs(list) do
    if h.date == date(y, m, d) then found[#found + 1] = h end
  end
  return found
end

do print("a day's names, the calendar's own first, with their states")
  local may_day = find(legal_holidays(2008), 2008, 5, 1)
  assert(#may_day == 2)
  assert(may_day[1].name == "Himmelfahrt" and may_day[1].general and #may_day[1].states == 16)
  assert(may_day[2].name == "Maifeiertag" and not may_day[2].general and #may_day[2].states == 16)
  local reformation = find(legal_holidays(2016), 2016, 10, 31)[1]
  assert(reformation.name == "Reformationstag" and not reformation.general)
  assert(table.concat(reformation.states, " ") == "BB MV SN ST TH")
  local muttertag = find(legal_holidays(2025), 2025, 5, 11)[1]
  assert(muttertag.general and next(muttertag.states) == nil and muttertag.legal == nil)
end

do print("one state's calendar, and the query agreeing with it")
  local he = legal_holidays(2025, "he")
  assert(find(he, 2025, 4, 20)[1].name == "Ostern" and find(he, 2025, 4, 20)[1].legal == false)
  assert(find(he, 2025, 6, 19)[1].legal == true)                     -- Fronleichnam
  assert(#find(he, 2025, 10, 31) == 0 and #find(legal_holidays(2025, "SN"), 2025, 10, 31) == 1)
  for _, state in ipairs(STATES) do
    local legal_days = {}
    for _, h in ipairs(legal_holidays(2025, state)) do
      assert(h.general or h.legal, state)
      if h.legal then legal_days[tostring(h.date)] = true end
    end
    for n = date(2025, 1, 1):jdn(), date(2025, 12, 31):jdn() do
      local day = JDTOD(n)
      assert(is_legal_holiday(day, state) == (legal_days[tostring(day)] == true), tostring(day))
    end
  end
end

do print("before 1995 the law table has no answer")
  for _, h in ipairs(legal_holidays(1994)) do assert(h.general and h.states == nil) end
  for _, h in ipairs(legal_holidays(1994, "BY")) do assert(h.legal == nil) end
  assert(is_legal_holiday(date(1994, 12, 31), "BY") == nil)
  assert(is_legal_holiday(date(1995, 1, 1), "BY") == true)
end

do print("bad arguments")
  checkerror("unknown state 'XX'", legal_holidays, 2025, "XX")
  checkerror("unknown state 'XX'", is_legal_holiday, date(2025, 1, 1), "XX")
  checkerror("year out of range", legal_holidays, 10000)
  checkerror("date expected", is_legal_holiday, "2025-01-01", "BY")
  checkerror("not a valid date", is_legal_holiday, date(), "BY")
  checkerror("not a valid date", is_legal_holiday, date(2023, 2, 29), "BY")
end
