-- A tour of the bureau library: calendar, holidays, numbers, and what the
-- library draws on its 80x25 text screen.
-- Run it with:  bureau run examples/demo.lua [YEAR]

local year = tonumber(arg[1]) or 2027

print(("Holidays and feasts of %d"):format(year))
local first = JUL_DATUM(1, 1, year)
local last = JUL_DATUM(31, 12, year)
for day = first, last do
  local d = JDTOD(day)
  local name = IS_FTAG(d)
  if type(name) == "string" and name ~= "" then
    local y, m, dd = d:ymd()
    print(("  %02d.%02d.  week %2d  %s"):format(dd, m, WOCHNR(d), to_utf8(name)))
  end
end

print()
print(("Easter Sunday %d: %s"):format(year, tostring(OSTER_DATUM(year))))
print(("%d is %sa leap year"):format(year, ISSCHALT(year) and "" or "not "))
print(("Last day of February %d: %s"):format(year, tostring(LDOFM(2, year))))
print(("Day number of 15 October 1582 (first Gregorian day): %d"):format(JUL_DATUM(15, 10, 1582)))
print(("The day before it, 4 October 1582: %s"):format(tostring(JDTOD(JUL_DATUM(15, 10, 1582) - 1))))
print()
print(("PI = %.15f   10! = %.0f   SINUS(PI/6) = %.12f"):format(PI(), FAKLT(10), SINUS(PI() / 6)))
print(("Password number of \"abc\": %d"):format(PWNUMM("abc")))

-- A month sheet in a framed window on the text screen, holidays marked.
local month = 5
local frame = "\201\205\187\186\188\205\200\186"          -- double-line box
local title = ("Mai %d"):format(year)
screen_clear()
WOPEN(2, 10, 12, 40, frame, title, false, "W+/B,GR+/B")
local top, left = _WOFFMAX(1), _WOFFMAX(2)
screen_write(top, left + 1, "Wo  Mo Di Mi Do Fr Sa So")
local first_day = JUL_DATUM(1, month, year)
local row, marks = top + 1, {}
for day = first_day, first_day + 30 do
  local d = JDTOD(day)
  local _, m, dd = d:ymd()
  if m ~= month then break end
  local col = (day % 7)
  if day == first_day or col == 0 then
    screen_write(row, left + 1, ("%2d"):format(WOCHNR(d)))
  end
  local name = IS_FTAG(d)
  local is_holiday = type(name) == "string" and name ~= ""
  screen_write(row, left + 5 + col * 3, ("%2d%s"):format(dd, is_holiday and "*" or ""))
  if is_holiday then marks[#marks + 1] = ("%2d.: %s"):format(dd, to_utf8(name)) end
  if col == 6 then row = row + 1 end
end
print()
for r = 1, 13 do print(to_utf8(screen_text(r):sub(9, 43))) end
for _, line in ipairs(marks) do print("  * " .. line) end
WCLOSE()
