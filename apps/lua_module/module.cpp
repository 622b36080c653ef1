// The Lua module `bureau`, for a stand-alone Lua 5.4 interpreter:
//
//   local bureau = require "bureau"
//   print(bureau.JUL_DATUM(1, 1, 2000))   --> 2451545
//
// require gives the library table of the script interface (lua_library.h)
// and leaves the global table alone; require "bureau.globals" also puts the
// interface into the globals, as `bureau run` does for its scripts. Each Lua
// state has a runtime of its own, freed when the state closes. The module
// takes Lua's functions from the interpreter that loads it.
#include "lua_module/module.h"

#include "lua/lua_library.h"

BUREAU_LUA_EXPORT int luaopen_bureau(lua_State* L) {
  bureau::app::PushScriptLibrary(L, nullptr);
  return 1;
}

BUREAU_LUA_EXPORT int luaopen_bureau_globals(lua_State* L) {
  bureau::app::PushScriptLibrary(L, nullptr);
  bureau::app::InstallGlobals(L, -1);
  return 1;
}
