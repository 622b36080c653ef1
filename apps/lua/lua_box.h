// The Lua type of a by-reference box: ref(v) makes one, b.value reads and
// writes what it holds, and passing it to a native passes that value by
// reference.
#ifndef BUREAU_APP_LUA_BOX_H_
#define BUREAU_APP_LUA_BOX_H_

#include <lua.hpp>

#include "lua/lua_values.h"

namespace bureau::app {

// Registers the box metatable and puts `ref` into the
// table at the top of the stack.
void OpenBoxType(lua_State* L, ScriptState& state);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_BOX_H_
