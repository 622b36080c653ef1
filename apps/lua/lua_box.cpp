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
  auto* node = static_cast<BoxNode*>(&u);
  host::ArrayRef array = node->value.IsArray() ? node->value.array() : nullptr;
  delete node;
  cycles.Release(std::move(array));
}

// The box's value; null for a box brought back after its finalizer ran.
Value* CheckBox(lua_State* L, int index) {
  BoxNode* node = CheckHostUserdata<BoxUserdata>(L, index, kBoxMeta).node;
  return node == nullptr ? nullptr : &node->value;
}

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
  BoxUserdata& box = NewHostUserdata<BoxUserdata>(L, kBoxMeta);
  box.node = new (std::nothrow) BoxNode();
  if (box.node == nullptr) return luaL_error(L, "not enough memory");
  state.live.Link(*box.node, LetGoOfBox);
  if (!AssignSlot(L, 1, state, box.node->value)) return RaiseScriptMessage(L, state);
  return 1;
}

int BoxIndex(lua_State* L) {
  CheckBox(L, 1);
  if (IsValueKey(L, 2)) {
    PushElement(L, [L]() -> const Value* {
      const auto* box = TestHostUserdata<BoxUserdata>(L, 1);
      return box != nullptr && box->node != nullptr ? &box->node->value : nullptr;
    });
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int BoxNewIndex(lua_State* L) {
  CheckBox(L, 1);
  if (!IsValueKey(L, 2)) return luaL_error(L, "a ref has only the field 'value'");
  EnsureStack(L);
  ScriptState& state = CheckOpen(L, GetScriptState(L));
  // A box brought back after its finalizer gets a new node, which the
  // state's list lets go of when it closes.
  BoxUserdata& box = CheckHostUserdata<BoxUserdata>(L, 1, kBoxMeta);
  if (box.node == nullptr) {
    box.node = new (std::nothrow) BoxNode();
    if (box.node == nullptr) return luaL_error(L, "not enough memory");
    state.live.Link(*box.node, LetGoOfBox);
  }
  if (!AssignSlot(L, 3, state, box.node->value)) return RaiseScriptMessage(L, state);
  return 0;
}

int BoxToString(lua_State* L) {
  CheckBox(L, 1);
  lua_pushfstring(L, "ref: %p", lua_topointer(L, 1));
  return 1;
}

// Empties the box rather than destroying it, for the same reasons as
// ArrayCollect: a box brought back holds nil.
// Whatever else wears the box's metatable is left alone; once the state is
// closed its list has let go of every node already.
int BoxCollect(lua_State* L) {
  auto* box = TestHostUserdata<BoxUserdata>(L, 1);
  if (box == nullptr) return 0;
  BoxNode* node = std::exchange(box->node, nullptr);
  ScriptState& state = GetScriptState(L);
  if (node == nullptr || state.closed) return 0;
  LiveUserdataList::Unlink(*node);
  host::ArrayRef array = node->value.IsArray() ? node->value.array() : nullptr;
  delete node;
  if (state.cycles != nullptr) state.cycles->Release(std::move(array));
  return 0;
}

const luaL_Reg kBoxMetamethods[] = {{"__index", BoxIndex},
                                    {"__newindex", BoxNewIndex},
                                    {"__tostring", BoxToString},
                                    {"__gc", BoxCollect},
                                    {nullptr, nullptr}};

}  // namespace

void OpenBoxType(lua_State* L, ScriptState&) {
  NewMetatable(L, kBoxMeta, kBoxMetamethods, nullptr, nullptr);
  lua_pushcfunction(L, NewBox);
  lua_setfield(L, -2, "ref");
}

}  // namespace bureau::app
