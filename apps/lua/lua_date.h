// The Lua type of a host date: date(...) makes one, d:ymd(), d:text() and
// d:jdn() read it, tostring gives "YYYY-MM-DD", and dates compare by their
// texts.
#ifndef BUREAU_APP_LUA_DATE_H_
#define BUREAU_APP_LUA_DATE_H_

#include <lua.hpp>

#include "host/value.h"
#include "lua/lua_values.h"

namespace bureau::app {

// Pushes a date userdata holding a copy of `date`.
void PushDate(lua_State* L, const host::Date& date, const ScriptState& state);

// Registers the date metatable (state.date_meta_ref) and
// puts `date` into the table at the top of the stack.
void OpenDateType(lua_State* L, ScriptState& state);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_DATE_H_
