// By-reference boxes in Lua.
#include "lua/lua_box.h"

#include <new>
#include <string_view>
#include <utility>

#include "lua/lua_array.h"

namespace bureau::app {
namespace {

using host::Value;

constexpr const char* kBoxMeta = "bureau.ref";

void LetGoOfBox(LiveUserdata& u, host::ArrayCycles& cycles) {
  Value& value = static_cast<Box&>(u).value;
  host::ArrayRef array = value.IsArray() ? value.array() : nullptr;
  value = Value();
  cycles.Release(std::move(array));
}

Box& CheckBox(lua_State* L, int index) { return *static_cast<Box*>(luaL_checkudata(L, index, kBoxMeta)); }

bool IsValueKey(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) return false;
  std::size_t len = 0;
  const char* key = lua_tolstring(L, index, &len);
  return std::string_view(key, len) == "value";
}

// ref(v): a box holding v; passing it passes v by reference.
int NewBox(lua_State* L) {
  lua_settop(L, 1);  // the new userdata goes above the argument
  EnsureStack(L);
  ScriptState& state = CheckOpen(L, GetScriptState(L));
  Box* box = new (lua_newuserdatauv(L, sizeof(Box), 0)) Box();
  luaL_setmetatable(L, kBoxMeta);
  state.live.Link(*box, LetGoOfBox);
  if (!AssignSlot(L, 1, state, box->value)) return RaiseScriptMessage(L, state);
  return 1;
}

int BoxIndex(lua_State* L) {
  CheckBox(L, 1);
  if (IsValueKey(L, 2)) PushElement(L, [L] { return &static_cast<const Box*>(lua_touserdata(L, 1))->value; });
  else lua_pushnil(L);
  return 1;
}

int BoxNewIndex(lua_State* L) {
  Box& box = CheckBox(L, 1);
  if (!IsValueKey(L, 2)) return luaL_error(L, "a ref has only the field 'value'");
  EnsureStack(L);
  ScriptState& state = CheckOpen(L, GetScriptState(L));
  if (!AssignSlot(L, 3, state, box.value)) return RaiseScriptMessage(L, state);
  return 0;
}

int BoxToString(lua_State* L) {
  CheckBox(L, 1);
  lua_pushfstring(L, "ref: %p", lua_topointer(L, 1));
  return 1;
}

// Empties the box rather than destroying it, for the same reasons as
// ArrayCollect: a box brought back holds nil.
int BoxCollect(lua_State* L) {
  Box& box = CheckBox(L, 1);
  LiveUserdataList::Unlink(box);
  host::ArrayRef array = box.value.IsArray() ? box.value.array() : nullptr;
  box.value = Value();
  ScriptState& state = GetScriptState(L);
  if (state.cycles != nullptr) state.cycles->Release(std::move(array));
  return 0;
}

const luaL_Reg kBoxMetamethods[] = {{"__index", BoxIndex},
                                    {"__newindex", BoxNewIndex},
                                    {"__tostring", BoxToString},
                                    {"__gc", BoxCollect},
                                    {nullptr, nullptr}};

}  // namespace

void OpenBoxType(lua_State* L, ScriptState& state) {
  state.box_meta = NewMetatable(L, kBoxMeta, kBoxMetamethods, nullptr, nullptr);
  lua_pushcfunction(L, NewBox);
  lua_setfield(L, -2, "ref");
}

}  // namespace bureau::app
