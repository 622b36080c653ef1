-- The Lua module under the stock interpreter, with LUA_CPATH leading to the
-- built bureau.so:
--   LUA_CPATH='BUILD/lua/?.so' lua5.4 tests/lua_module/module_test.lua
print("testing the Lua module")

local function checkerror (msg, f, ...)
  local s, err = pcall(f, ...)
  assert(not s and string.find(err, msg), err)
end

-- What a script can keep of the debug library before it loads the module,
-- which takes these out of `debug`.
local dgetmetatable, dsetmetatable, dgetregistry = debug.getmetatable, debug.setmetatable, debug.getregistry

local globals_before = {}
for name in pairs(_G) do globals_before[name] = true end
local exit = os.exit

-- An object older than the library is finalized after it when the
-- interpreter closes the state: its finalizer finds the natives refusing,
-- and nothing crashes. (An error in a finalizer is only a warning, so a
-- wrong answer ends the interpreter instead.)
local older = {}
setmetatable(older, {__gc = function (self)
  local ok, err = pcall(self.lib.PI)
  local made = pcall(self.lib.Array, 3)
  local used, why = pcall(self.doc.line_count, self.doc)
  if ok or made or used or not tostring(err):find("library is closed")
     or not tostring(why):find("library is closed") then
    io.stderr:write("late finalizer: natives still answer: ", tostring(err), "\n")
    os.exit(3)
  end
end})

local b = require "bureau"
older.lib = b

do print("require gives the library table and changes no global")
  assert(type(b) == "table" and require "bureau" == b)
  for name in pairs(_G) do assert(globals_before[name], "new global " .. tostring(name)) end
  assert(os.exit == exit, "os.exit replaced")
  -- loaded again (package.loaded cleared), the module hands out the same
  -- table and keeps its runtime
  package.loaded.bureau = nil
  assert(require "bureau" == b)
end

do print("native functions and helpers")
  assert(b.JUL_DATUM(1, 1, 2000) == 2451545)
  assert(b.IS_FTAG(b.date(2008, 5, 1)) == "Himmelfahrt")
  local natives = 0
  for name, f in pairs(b) do
    assert(type(f) == "function", name)
    if name == name:upper() then natives = natives + 1 end
  end
  assert(natives > 50, natives)
  for _, name in ipairs{"date", "Array", "ref", "screen_text", "screen_cells", "screen_write",
                        "screen_clear", "screen_colour", "set_memory_limit", "to_utf8", "from_utf8",
                        "install_globals"} do
    assert(type(b[name]) == "function", name)
  end
  b.screen_clear()
  b.screen_write(3, 2, "Gr\129\225e")
  assert(b.screen_text(3):sub(1, 8) == "  Gr\129\225e ")
  assert(b.screen_cells(3, 2, 1) == "G\7")
  assert(b.to_utf8("Gr\129\225e") == "Grüße")
  checkerror("bad argument #1 to 'JUL_DATUM' %(cannot pass a function value", b.JUL_DATUM, print)
end

do print("an editor on a host array, and calls from a coroutine")
  local WIDTH = 20
  local doc = b.Array(11, string.rep("\0", (WIDTH + 5) * 2))
  assert(b.C_INIT(doc, 2, 5, 10, 26, 10, WIDTH, 1) == 1)
  local co = coroutine.wrap(function () coroutine.yield(b.C_GET_GLOB(5)); return b.C_GET_GLOB(4) end)
  assert(co() == WIDTH and co() == 1)
  b.C_CLOSE()
  assert(b.C_GET_GLOB(5) == -1)
end

do print("the memory limit")
  b.set_memory_limit(0)
  local doc = b.Array(11, string.rep("\0", 50))
  assert(b.C_INIT(doc, 2, 5, 10, 26, 10, 20, 1) == 0)   -- no memory for the editor
  b.set_memory_limit(nil)
  assert(b.C_INIT(doc, 2, 5, 10, 26, 10, 20, 1) == 1)
  b.C_CLOSE()
end

do print("require \"bureau.globals\" and install_globals")
  assert(require "bureau.globals" == b)
  assert(JUL_DATUM == b.JUL_DATUM and date == b.date and Array == b.Array and to_utf8 == b.to_utf8)
  assert(type(bureau) == "table" and bureau.JUL_DATUM == b.JUL_DATUM and bureau.date == nil)
  assert(install_globals == nil and os.exit == exit)
  for name in pairs(b) do _G[name] = nil end
  bureau = nil
  assert(b.install_globals() == b)
  assert(JUL_DATUM(1, 1, 2000) == 2451545 and screen_text == b.screen_text and bureau.IS_FTAG == IS_FTAG)
end

do print("the host's types cannot be confused, whatever their metatables")
  local meta = {array = dgetmetatable(b.Array(1)), box = dgetmetatable(b.ref(1)),
                date = dgetmetatable(b.date(2000, 1, 1)), file = dgetmetatable(io.stdout)}
  local doc = assert(b.Document())
  meta.doc = dgetmetatable(doc)
  local function things()
    return {b.Array(3, "x"), b.ref(b.Array(2)), b.date(2008, 5, 1), io.tmpfile(), doc}
  end
  -- every thing in every metatable, then every use of it
  for _, m in pairs(meta) do
    for _, x in ipairs(things()) do
      dsetmetatable(x, m)
      for _, use in ipairs{
        function () return #x end, function () return x[1] end, function () x[1] = 2 end,
        function () return x.value end, function () x.value = b.Array(1) end, function () return tostring(x) end,
        function () return x:ymd() end, function () return x:insert(1) end, function () return x:line(1) end,
        function () return x:write("?") end, function () return x == b.Array(1) end, function () return x < x end,
        function () return b.JUL_DATUM(x, x, x) end, function () return b.is_legal_holiday(x, "BE") end} do
        pcall(use)
      end
    end
  end
  -- every metamethod called on every thing
  for _, m in pairs(meta) do
    for _, name in ipairs{"__index", "__newindex", "__len", "__eq", "__lt", "__le", "__tostring", "__close", "__gc"} do
      if type(m[name]) == "function" then
        for _, x in ipairs(things()) do pcall(m[name], x, 1, 2) end
      end
    end
  end
  -- a host userdata dressed as a file is a closed one
  local a = b.Array(2)
  dsetmetatable(a, meta.file)
  assert(tostring(a) == "file (closed)")
  checkerror("closed file", function () return a:write("x") end)
  -- an array without a metatable gets no finalizer: the state lets go of
  -- what it holds when it closes, and its memory is used again meanwhile
  for _ = 1, 100 do dsetmetatable(b.Array(10, string.rep("x", 50)), nil) end
  collectgarbage()
  local filler = {}
  for k = 1, 1000 do filler[k] = b.ref(string.rep("y", 24)) end
  -- the registry's metatables replaced: new host values come without one
  local registry = dgetregistry()
  local saved = registry["bureau.array"]
  registry["bureau.array"] = "not a table"
  local bare = b.Array(2)
  assert(dgetmetatable(bare) == nil)
  registry["bureau.array"] = saved
  dsetmetatable(doc, meta.doc)
  doc:close()
end

do print("a Document")
  local doc = assert(b.Document())
  assert(doc:type("Hallo") and doc:line(1) == "Hallo\4")
  doc:close()
  older.doc = assert(b.Document())   -- left for the state's close
end

print("OK")
