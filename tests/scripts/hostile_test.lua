-- Scripts that try to break the host: finalizers that run Lua code in the
-- middle of a host operation, metamethods called by hand, arrays that hold
-- themselves. Each group must end without a crash and with the results the
-- host promises.
print("testing the script host against hostile scripts")

local function checkerror (msg, f, ...)
  local s, err = pcall(f, ...)
  assert(not s and string.find(err, msg), err)
end

-- Finalizers run at allocations: with this pace almost every allocation
-- steps the collector, so finalizers run in the middle of host operations.
collectgarbage("incremental", 100, 100)

-- Makes `count` garbage objects whose finalizers call `f`. An error in a
-- finalizer is only a warning, so finalizers count what they find wrong.
local function finalizers (count, f)
  local mt = {__gc = f}
  for _ = 1, count do setmetatable({}, mt) end
end

do print("natives called by finalizers while a call writes a table back")
  local t = {}
  for i = 1, 1000 do t[i] = string.rep("x", 100) .. i end
  local inside, nested, wrong = false, 0, 0
  local function scramble ()
    if XORTEXT("a", "b") ~= "p" then wrong = wrong + 1 end
    if inside then nested = nested + 1 end
  end
  for _ = 1, 30 do
    finalizers(20, scramble)
    inside = true
    local r = PWNUMM(t)          -- a table where a text belongs: .F.
    inside = false
    assert(r == false)
    for i = 1, 1000 do assert(t[i] == string.rep("x", 100) .. i) end
  end
  assert(nested > 0, "no finalizer ran during a call")
  assert(wrong == 0)
end

do print("finalizers that change an array while an operation pushes from it")
  -- Armed just before the operation, so the first finalizer to run inside
  -- it empties the array or the box.
  local a, box, armed
  local function shrink ()
    if not armed then return end
    armed = false
    a:resize(0)
    box.value = nil
  end
  local when = date(2008, 5, 1)
  local shrunk = 0
  for _ = 1, 200 do
    a, box = Array(10, when), ref(Array(3, 1))
    finalizers(20, shrink)
    armed = true
    assert(a:remove(10) == when)       -- taken out before the finalizer ran
    if #a == 0 then shrunk = shrunk + 1 end
    a, box = Array(10, Array(2, "x")), ref(Array(3, 1))
    finalizers(20, shrink)
    armed = true
    local e = a[10]                    -- the array, or nil once emptied
    assert(e == nil or e[2] == "x")
    finalizers(20, shrink)
    armed = true
    local v = box.value
    assert(v == nil or #v == 3)
  end
  assert(shrunk > 0, "no finalizer ran during remove")
end

do print("the host types' metatables are closed")
  local a, d, r = Array(1), date(2008, 5, 1), ref(0)
  assert(getmetatable(a) == "bureau.array" and getmetatable(d) == "bureau.date")
  assert(getmetatable(r) == "bureau.ref")
  -- the debug library's ways around the protection are gone
  assert(debug.getmetatable == nil and debug.getregistry == nil and debug.setmetatable == nil)
  assert(debug.setlocal == nil and debug.setupvalue == nil and debug.traceback ~= nil)
  -- the methods check what they are called on
  checkerror("bureau.array expected", a.insert, "x", 1)
  checkerror("bureau.array expected", a.remove, r)
  checkerror("bureau.array expected", a.resize, d, 1)
  checkerror("bureau.date expected", d.ymd, a)
end

do print("host values brought back by another object's finalizer")
  -- A finalizer that stores a dying array keeps its userdata, whose own
  -- finalizer runs in the same cycle: the array is gone, and says so.
  local array, box
  do
    local a, r = Array(3, "x"), ref("y")
    setmetatable({}, {__gc = function () array, box = a, r end})
  end
  collectgarbage(); collectgarbage()
  assert(array ~= nil and box ~= nil)
  checkerror("used after it was collected", function () return array[1] end)
  checkerror("used after it was collected", function () return #array end)
  checkerror("used after it was collected", function () array[1] = 1 end)
  checkerror("used after it was collected", PWNUMM, array)
  checkerror("used after it was collected", Array, 2, array)
  assert(box.value == nil)
  box.value = "z"
  assert(box.value == "z")
end

do print("arrays made by finalizers while the state closes")
  -- Lua gives objects made during the close no finalizer; the library lets
  -- go of them itself (the sanitizer build's leak check holds it to that).
  setmetatable({}, {__gc = function ()
    local a = Array(16, Array(11, 0))
    a[1] = a
    local r = ref(Array(2, "x"))
    C_MOVE_B_F(a, 0, 0, 0, 0, 0, 0)
  end})
end

print("OK")
