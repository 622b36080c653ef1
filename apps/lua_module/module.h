// The entry points of the Lua module `bureau` (see module.cpp), which the
// interpreter's require finds by name: luaopen_bureau for require "bureau",
// luaopen_bureau_globals for require "bureau.globals".
#ifndef BUREAU_APP_LUA_MODULE_H_
#define BUREAU_APP_LUA_MODULE_H_

#include <lua.hpp>

#define BUREAU_LUA_EXPORT extern "C" __attribute__((visibility("default")))

BUREAU_LUA_EXPORT int luaopen_bureau(lua_State* L);
BUREAU_LUA_EXPORT int luaopen_bureau_globals(lua_State* L);

#endif  // BUREAU_APP_LUA_MODULE_H_
