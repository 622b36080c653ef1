// The conversions between Lua values and host values, and the script state.
#include "lua/lua_values.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "lua/lua_array.h"
#include "lua/lua_box.h"
#include "lua/lua_date.h"

namespace bureau::app {
namespace {

using host::Value;

const char kScriptStateKey = 0;

// The registry's userdata that holds the ScriptState; not trivially
// destructible: its finalizer, CollectScriptState, ends it.
struct ScriptStateUserdata {
  static constexpr const void* kTag = &kScriptStateTag;
  UserdataHeader header;
  ScriptState state;
};

// ------------------------------------------------------------ script state

// Runs last when the state closes, after every userdata's finalizer: the
// arrays they let go of that hold one another are freed before the state
// (and a runtime of its own) goes.
// The host userdata that finalizers made while the state closed got no
// finalizer of their own: their arrays go here. What is left is an empty,
// closed state (it allocates nothing), for the finalizers of objects older
// than the library, which Lua runs after this one.
int CollectScriptState(lua_State* L) {
  auto* u = TestHostUserdata<ScriptStateUserdata>(L, 1);
  if (u == nullptr) return 0;
  ScriptState* state = &u->state;
  if (state->closed) return 0;
  if (state->cycles != nullptr) {
    state->live.LetGoOfAll(*state->cycles);
    state->cycles->Collect();
  }
  state->~ScriptState();
  new (state) ScriptState();
  state->closed = true;
  return 0;
}

// The debug library reaches around everything the host relies on: the
// registry holds the script state and the metatables, getmetatable and
// setmetatable pass by the metatables' protection (and could dress any
// userdata as a host array), setlocal changes the stack slots of a running
// native, setupvalue the table entry a native's closure calls. Those go;
// the rest of the library (traceback, getinfo, hooks, getlocal...) stays.
void CloseDebugBackDoors(lua_State* L) {
  if (lua_getglobal(L, "debug") == LUA_TTABLE) {
    for (const char* name : {"getregistry", "getmetatable", "setmetatable", "setlocal", "setupvalue"}) {
      lua_pushnil(L);
      lua_setfield(L, -2, name);
    }
  }
  lua_pop(L, 1);
}

// collectgarbage(...): Lua's own, whose upvalue it is; a full collection
// ("collect", the default) then frees the host arrays that hold one another
// and that the collection's finalizers let go of.
int CollectGarbage(lua_State* L) {
  const bool full = lua_isnoneornil(L, 1) || (lua_type(L, 1) == LUA_TSTRING && std::strcmp(lua_tostring(L, 1), "collect") == 0);
  const int count = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, count, LUA_MULTRET);
  if (full) GetScriptState(L).cycles->Collect();
  return lua_gettop(L);
}

bool TableToHost(lua_State* L, int index, ScriptState& state, Value& out, int depth) {
  if (depth >= kMaxTableDepth) {
    state.message = "table nested too deeply (or holding itself)";
    return false;
  }
  const std::size_t size = lua_rawlen(L, index);
  out = Value::NewArray(size);
  auto& items = out.array()->items;
  for (std::size_t k = 0; k < size; ++k) {
    lua_rawgeti(L, index, static_cast<lua_Integer>(k + 1));
    const bool ok = ToHostValue(L, -1, state, items[k], depth + 1);
    lua_pop(L, 1);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

void EnsureStack(lua_State* L) { luaL_checkstack(L, kMaxTableDepth + 8, "host values nested too deeply"); }

bool AssignSlot(lua_State* L, int index, ScriptState& state, Value& slot) {
  try {
    Value v;
    if (!ToHostValue(L, index, state, v)) return false;
    slot = std::move(v);
    return true;
  } catch (const std::exception& e) {
    state.message = e.what();
    return false;
  }
}

void PushPlainValue(lua_State* L, const Value& value, const ScriptState* state) {
  switch (value.kind()) {
    case Value::Kind::kNil:
    case Value::Kind::kArray: lua_pushnil(L); return;
    case Value::Kind::kText: lua_pushlstring(L, value.text().data(), value.text().size()); return;
    case Value::Kind::kNumber:
      if (value.number().is_integer) lua_pushinteger(L, value.number().integer);
      else lua_pushnumber(L, value.number().real);
      return;
    case Value::Kind::kLogical: lua_pushboolean(L, value.logical()); return;
    case Value::Kind::kDate: PushDate(L, value.date(), state != nullptr ? *state : GetScriptState(L)); return;
  }
  lua_pushnil(L);
}

const void* NewMetatable(lua_State* L, const char* name, const luaL_Reg* metamethods, const luaL_Reg* methods,
                         lua_CFunction indexer) {
  luaL_newmetatable(L, name);
  luaL_setfuncs(L, metamethods, 0);
  // getmetatable gives the name, not the table: a script cannot reach the
  // metamethods, nor change them.
  lua_pushstring(L, name);
  lua_setfield(L, -2, "__metatable");
  if (methods != nullptr) {
    lua_newtable(L);
    luaL_setfuncs(L, methods, 0);
    if (indexer != nullptr) lua_pushcclosure(L, indexer, 1);
    lua_setfield(L, -2, "__index");
  }
  const void* meta = lua_topointer(L, -1);
  lua_pop(L, 1);
  return meta;
}

// The registry, not the state's extra space, holds the ScriptState: the
// extra space belongs to whoever made the state, which for the Lua module is
// the interpreter.
ScriptState& GetScriptState(lua_State* L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kScriptStateKey);
  auto* u = TestHostUserdata<ScriptStateUserdata>(L, -1);
  lua_pop(L, 1);
  if (u == nullptr) luaL_error(L, "the bureau library's state was taken from the registry");
  return u->state;
}

ScriptState& InstallScriptState(lua_State* L) {
  auto* u = static_cast<ScriptStateUserdata*>(lua_newuserdatauv(L, sizeof(ScriptStateUserdata), 0));
  u->header = UserdataHeader{ScriptStateUserdata::kTag, nullptr};
  new (&u->state) ScriptState();
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, CollectScriptState);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kScriptStateKey);
  return u->state;
}

HostType HostTypeAt(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA) return HostType::kNone;
  if (TestHostUserdata<DateUserdata>(L, index) != nullptr) return HostType::kDate;
  if (TestHostUserdata<ArrayUserdata>(L, index) != nullptr) return HostType::kArray;
  if (TestHostUserdata<BoxUserdata>(L, index) != nullptr) return HostType::kBox;
  return HostType::kNone;
}

bool ToHostValue(lua_State* L, int index, ScriptState& state, Value& out, int depth) {
  index = lua_absindex(L, index);
  const int type = lua_type(L, index);
  switch (type) {
    case LUA_TNONE:
    case LUA_TNIL: out = Value(); return true;
    case LUA_TBOOLEAN: out = Value::Logical(lua_toboolean(L, index) != 0); return true;
    case LUA_TNUMBER:
      out = lua_isinteger(L, index) ? Value::Integer(lua_tointeger(L, index)) : Value::Real(lua_tonumber(L, index));
      return true;
    case LUA_TSTRING: {
      std::size_t len = 0;
      const char* bytes = lua_tolstring(L, index, &len);
      out = Value::Text(std::string_view(bytes, len));
      return true;
    }
    case LUA_TTABLE: return TableToHost(L, index, state, out, depth);
    case LUA_TUSERDATA: {
      if (const auto* date = TestHostUserdata<DateUserdata>(L, index)) {
        out = Value::OfDate(date->date);
        return true;
      }
      if (const auto* array = TestHostUserdata<ArrayUserdata>(L, index)) {
        if (array->node == nullptr) {
          state.message = "host array used after it was collected";
          return false;
        }
        out = Value::OfArray(array->node->ref);
        return true;
      }
      if (const auto* box = TestHostUserdata<BoxUserdata>(L, index)) {
        if (box->node != nullptr) out = box->node->value;
        else out = Value();
        return true;
      }
      break;
    }
    default: break;
  }
  state.message = std::string("cannot pass a ") + lua_typename(L, type) + " value to the host";
  return false;
}

void PushHostValue(lua_State* L, const Value& value) {
  if (!value.IsArray()) {
    PushPlainValue(L, value);
    return;
  }
  host::ArrayRef& ref = PushEmptyArray(L, GetScriptState(L));
  ref = value.array();
}

void PushHostValue(lua_State* L, const Value& value, ScriptState& state) {
  if (value.IsDate()) {  // what most calls with the state at hand give back
    PushDate(L, value.date(), state);
    return;
  }
  if (!value.IsArray()) {
    PushPlainValue(L, value, &state);
    return;
  }
  host::ArrayRef& ref = PushEmptyArray(L, state);
  ref = value.array();
}

namespace {

// Writes the array that call.walk[depth] holds back into the table at
// `index`. The array may be one a script can reach (a host array passed in
// the table), so its size and elements are looked up afresh at every step.
void WriteBackItems(lua_State* L, int index, NativeCall& call, int depth) {
  index = lua_absindex(L, index);
  const std::size_t table_size = lua_rawlen(L, index);
  for (std::size_t k = 0; k < table_size; ++k) {
    const host::Array& array = *call.walk[static_cast<std::size_t>(depth)];
    if (k >= array.items.size()) break;
    const Value& item = array.items[k];
    const auto i = static_cast<lua_Integer>(k + 1);
    if (item.IsArray() && depth + 1 < kMaxTableDepth) {
      if (lua_rawgeti(L, index, i) == LUA_TTABLE) {
        host::ArrayRef& inner = call.walk[static_cast<std::size_t>(depth + 1)];
        inner = item.array();
        WriteBackItems(L, -1, call, depth + 1);
        inner.reset();
        lua_pop(L, 1);
        continue;
      }
      lua_pop(L, 1);
    }
    PushElement(L, [&call, depth, k]() -> const Value* {
      const auto& items = call.walk[static_cast<std::size_t>(depth)]->items;
      return k < items.size() ? &items[k] : nullptr;
    });
    lua_rawseti(L, index, i);
  }
}

}  // namespace

void WriteBackTable(lua_State* L, NativeCall& call, const TableCopy& copy) {
  call.walk[0] = copy.array.array();
  WriteBackItems(L, copy.stack_index, call, 0);
  call.walk[0].reset();
}

int RaiseScriptMessage(lua_State* L, ScriptState& state) {
  // The message goes onto the stack first: pushing may run a finalizer
  // whose own failing call leaves a message of its own.
  lua_pushlstring(L, state.message.data(), state.message.size());
  state.message.clear();
  luaL_where(L, 1);
  lua_insert(L, -2);
  lua_concat(L, 2);
  return lua_error(L);
}

void RaiseLibraryClosed(lua_State* L) {
  luaL_error(L, "the bureau library is closed");
  std::abort();  // not reached: luaL_error does not return
}

void LiveUserdataList::Link(LiveUserdata& u, void (*let_go)(LiveUserdata&, host::ArrayCycles&)) {
  u.let_go = let_go;
  u.prev = &head_;
  u.next = head_.next;
  head_.next->prev = &u;
  head_.next = &u;
}

void LiveUserdataList::Unlink(LiveUserdata& u) {
  if (u.prev == nullptr) return;
  u.prev->next = u.next;
  u.next->prev = u.prev;
  u.prev = u.next = nullptr;
}

void LiveUserdataList::LetGoOfAll(host::ArrayCycles& cycles) {
  while (head_.next != &head_) {
    LiveUserdata& u = *head_.next;
    Unlink(u);
    u.let_go(u, cycles);
  }
}

void OpenValueTypes(lua_State* L) {
  CloseDebugBackDoors(L);
  ScriptState& state = GetScriptState(L);
  state.cycles = &state.rt->State<host::ArrayCycles>();
  lua_getglobal(L, "collectgarbage");
  lua_pushcclosure(L, CollectGarbage, 1);
  lua_setglobal(L, "collectgarbage");
  OpenDateType(L, state);
  OpenArrayType(L, state);
  OpenBoxType(L, state);
}

}  // namespace bureau::app
