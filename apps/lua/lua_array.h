// The Lua type of a host array: Array(n [, fill]) makes one; a[i], #a,
// a:insert, a:remove and a:resize work on the host array itself, which
// every userdata of it shares.
#ifndef BUREAU_APP_LUA_ARRAY_H_
#define BUREAU_APP_LUA_ARRAY_H_

#include <lua.hpp>

#include "host/value.h"
#include "lua/lua_values.h"

namespace bureau::app {

// Pushes a userdata for a host array that holds none yet. Making it may run
// finalizers; the caller fills it in afterwards. Raises when the library is
// closed: nothing would ever let go of the array.
host::ArrayRef& PushEmptyArray(lua_State* L, ScriptState& state);

// Pushes the value that `locate` finds, which a script can reach and so a
// finalizer change: an element of a host array, a box's value. The userdata
// for an array is made first and `locate` asked again afterwards, so the
// value pushed is the one there once the finalizers have run. `locate`
// returns null when there is no such value (any more); then nil is pushed.
template <class Locate>
void PushElement(lua_State* L, Locate locate) {
  const host::Value* value = locate();
  if (value != nullptr && value->IsArray()) {
    host::ArrayRef& ref = PushEmptyArray(L, GetScriptState(L));
    value = locate();
    if (value != nullptr && value->IsArray()) {
      ref = value->array();
      return;
    }
    lua_pop(L, 1);  // it changed meanwhile: push what it holds now
  }
  if (value == nullptr) lua_pushnil(L);
  else PushPlainValue(L, *value);
}

// Registers the array metatable and puts `Array` into
// the table at the top of the stack.
void OpenArrayType(lua_State* L, ScriptState& state);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_ARRAY_H_
