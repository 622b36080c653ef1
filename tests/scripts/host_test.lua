-- The script interface that needs no native function: the bureau table,
-- dates, host arrays, by-reference boxes, the screen and the memory limit.
print("testing the script host")

local function checkerror (msg, f, ...)
  local s, err = pcall(f, ...)
  assert(not s and string.find(err, msg), err)
end

do print("the bureau table and the arguments")
  assert(type(bureau) == "table")
  local seen = {}
  for name, f in pairs(bureau) do
    assert(type(f) == "function" and _G[name] == f)
    assert(name == string.upper(name))
    local key = name:sub(1, 10)        -- names are told apart by ten characters
    assert(not seen[key], name)
    seen[key] = true
  end
  assert(string.find(arg[0], "host_test%.lua$"))
end

do print("dates")
  local d = date(2008, 5, 1)
  local y, m, dd = d:ymd()
  assert(y == 2008 and m == 5 and dd == 1)
  assert(d:text() == "20080501" and tostring(d) == "2008-05-01")
  assert(date("2008-05-01") == d and date(2008, 5, 2) ~= d)
  assert(date("01.05.2008") == d and date("03.10.2025") == date(2025, 10, 3))
  checkerror("day 32 out of range", date, "32.01.2025")
  checkerror("YYYY%-MM%-DD or DD%.MM%.YYYY", date, "1.5.2008")
  assert(d < date(2008, 5, 2) and date(2007, 12, 31) < d and d <= d)
  assert(date(2000, 1, 1):jdn() == 2451545)

  local e = date()
  assert(e == date("") and tostring(e) == "" and e:text() == "        ")
  assert(e:jdn() == 0 and select(3, e:ymd()) == 0 and e < d)

  -- every day of two centuries: day numbers follow on, texts round-trip
  local month_days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}
  local last = date(1899, 12, 31):jdn()
  for year = 1900, 2099 do
    local leap = year % 4 == 0 and (year % 100 ~= 0 or year % 400 == 0)
    for month = 1, 12 do
      local days = month_days[month] + ((month == 2 and leap) and 1 or 0)
      for day = 1, days do
        local x = date(year, month, day)
        assert(x:jdn() == last + 1)
        last = x:jdn()
        assert(date(tostring(x)) == x)
      end
    end
  end

  checkerror("month", date, 2008, 13, 1)
  checkerror("day", date, 2008, 1, 0)
  checkerror("malformed", date, "2008-5-1")
  checkerror("number expected", date, 2008, 1)
  checkerror("bureau.date", d.ymd, 5)
end

do print("host arrays")
  local a = Array(3)
  assert(#a == 3 and a[1] == nil and a[3] == nil and a[4] == nil and a[0] == nil)
  a[1] = "eins"; a[2] = 2; a[3] = date(2008, 5, 1)
  assert(a[1] == "eins" and a[2] == 2 and a[3] == date("2008-05-01"))
  assert(tostring(a) == "Array(3)")

  local filled = Array(4, 0)
  local sum = 0
  for i, v in ipairs(filled) do assert(v == 0); sum = sum + i end
  assert(sum == 10)

  a:insert(1, "null")
  assert(#a == 4 and a[1] == "null" and a[2] == "eins")
  a:insert(true)
  assert(#a == 5 and a[5] == true)
  assert(a:remove(1) == "null" and #a == 4 and a[1] == "eins")
  assert(a:remove() == true and #a == 3)
  a:resize(5)
  assert(#a == 5 and a[5] == nil and a[2] == 2)
  a:resize(0)
  assert(#a == 0 and a:remove() == nil)

  -- a table stored into an array becomes a host array of its own
  local b = Array(1)
  b[1] = {1, {2, 3}}
  assert(#b[1] == 2 and b[1][2][2] == 3)
  b[1][1] = "x"
  assert(b[1][1] == "x")     -- the element is shared, not copied on reading
  assert(b[1] == b[1] and b ~= Array(1))

  checkerror("out of range", function () b[2] = 1 end)
  checkerror("out of range", function () b[0] = 1 end)
  checkerror("out of range", b.insert, b, 3, 1)
  checkerror("out of range", b.remove, b, 2)
  checkerror("size out of range", Array, -1)
  checkerror("size out of range", b.resize, b, -1)
  checkerror("cannot pass a function", function () b[1] = print end)
  local cyclic = {}
  cyclic[1] = cyclic
  checkerror("nested too deeply", Array, 1, cyclic)
end

do print("by-reference boxes")
  local r = ref(5)
  assert(r.value == 5)
  r.value = "text"
  assert(r.value == "text" and r.other == nil)
  assert(ref().value == nil)
  local t = ref({1, 2})
  assert(#t.value == 2 and t.value[2] == 2)
  checkerror("only the field 'value'", function () r.other = 1 end)
end

do print("the screen")
  screen_clear()
  assert(screen_text(0) == string.rep(" ", 80))
  assert(screen_text() == string.rep(string.rep(" ", 80), 25, "\n"))
  assert(screen_cells(0, 0, 2) == " \7 \7")
  assert(screen_cells(24, 78, 10) == " \7 \7")
  assert(screen_cells(25, 0, 1) == "" and screen_cells(0, -1, 1) == "")
  checkerror("off the screen", screen_text, 25)
end

do print("the memory limit")
  set_memory_limit(1000)
  set_memory_limit(nil)
  checkerror("must not be negative", set_memory_limit, -1)
end

do print("writing on the screen")
  screen_clear()
  screen_write(3, 78, "abc")
  assert(screen_text(3):sub(78) == " ab")   -- cut at the row's end
  assert(screen_cells(3, 78, 1) == "a\7")
  screen_write(-1, 0, "x"); screen_write(99, 0, "x")   -- off the screen: nothing
  checkerror("number expected", screen_write, "a", 0, "x")
  screen_clear()
end

do print("the current colour")
  assert(screen_colour() == 7)
  local before = 7
  for _, c in ipairs{0x1E, 0x4F, 0x70, 0x8C, 0xFF} do   -- blink and bright survive the setting
    assert(screen_colour(c) == before and screen_colour() == c)
    screen_write(0, 0, "x")
    assert(screen_cells(0, 0, 1) == "x" .. string.char(c))
    before = c
  end
  checkerror("0%-255", screen_colour, 256)
  checkerror("0%-255", screen_colour, -1)
  screen_clear()
  assert(screen_colour() == 7)   -- clearing resets it
end

do print("code page 437 to UTF-8")
  assert(to_utf8("Mari\132 Bu\225") == "Mariä Buß")
  assert(to_utf8("") == "")
  assert(#to_utf8(string.rep("\250", 3)) == 6)   -- middle dots, two bytes each
  assert(utf8.char(228) == "ä")                    -- Lua's own utf8 library stays
  checkerror("string expected", to_utf8)
  -- control bytes show as the screen's glyphs; tab and line ends lay out
  assert(to_utf8("a\27b\7\tc\r\nd\r") == "a←b•\tc\r\nd♪")
end

do print("UTF-8 to code page 437")
  assert(from_utf8("Grüße § 5") == "Gr\129\225e \21 5")
  assert(select(2, from_utf8("abc")) == 0)
  local text, replaced = from_utf8("9–10 € „ja“", true)
  assert(text == "9-10 EUR \"ja\"" and replaced == 4)
  checkerror("from_utf8: line 2, column 2 %(byte 4%): the character '–' %(U%+2013%)", from_utf8, "a\nb–")
  checkerror("not UTF%-8", from_utf8, "\255")
  assert(from_utf8(to_utf8("Mari\132 \1\3")) == "Mari\132 \1\3")
end

-- write_file: the library's safe writer; a failure comes back with its reason.
do
  local path = os.tmpname()
  assert(write_file(path, "eins\0zwei") == true)
  local f = assert(io.open(path, "rb"))
  assert(f:read("a") == "eins\0zwei")
  f:close()
  os.remove(path)
  local ok, why = write_file("/dev/full", "x")
  assert(ok == false and why:find("No space left", 1, true), why)
  ok, why = write_file("/", "x")
  assert(ok == false and why:find("folder", 1, true), why)
end

print("OK")
