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
