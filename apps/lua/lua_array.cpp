// Host arrays in Lua.
#include "lua/lua_array.h"

#include <exception>
#include <memory>
#include <new>
#include <utility>

namespace bureau::app {
namespace {

using host::Value;

constexpr const char* kArrayMeta = "bureau.array";
// The largest host array a script may make, so that a slip such as
// Array(1e12) ends in a clear error instead of exhausting memory.
constexpr lua_Integer kMaxArraySize = lua_Integer{1} << 28;

// The record of a new innermost call (see NativeCall); null, with the
// reason in state.message, when there is no memory for it.
NativeCall* EnterCall(ScriptState& state) {
  try {
    return &state.calls.Enter();
  } catch (const std::exception& e) {
    state.message = e.what();
    return nullptr;
  }
}

// The array of the userdata at `index`; raises for anything else, and for a
// userdata whose finalizer has already run (a finalizer of another object
// can bring it back).
host::ArrayRef& CheckArray(lua_State* L, int index) {
  ArrayNode* node = CheckHostUserdata<ArrayUserdata>(L, index, kArrayMeta).node;
  if (node == nullptr || node->ref == nullptr) luaL_error(L, "host array used after it was collected");
  return node->ref;
}

void LetGoOfArray(LiveUserdata& u, host::ArrayCycles& cycles) {
  auto* node = static_cast<ArrayNode*>(&u);
  cycles.Release(std::move(node->ref));
  delete node;
}

lua_Integer ArraySize(const host::ArrayRef& a) { return static_cast<lua_Integer>(a->items.size()); }

bool FillNewArray(lua_State* L, ScriptState& state, host::ArrayRef& target, lua_Integer size, bool has_fill) {
  try {
    Value fill;
    if (has_fill && !ToHostValue(L, 2, state, fill)) return false;
    auto array = std::make_shared<host::Array>();
    array->items.assign(static_cast<std::size_t>(size), fill);
    target = std::move(array);
    return true;
  } catch (const std::exception& e) {
    state.message = e.what();
    return false;
  }
}

// Array(n [, fill]): a host array of n elements, NIL or `fill`. A fill that
// is itself an array is shared by every element, as host values share
// arrays.
int NewArray(lua_State* L) {
  const lua_Integer size = luaL_checkinteger(L, 1);
  luaL_argcheck(L, size >= 0 && size <= kMaxArraySize, 1, "array size out of range");
  lua_settop(L, 2);  // the new userdata goes above the arguments
  EnsureStack(L);
  ScriptState& state = GetScriptState(L);
  host::ArrayRef& target = PushEmptyArray(L, state);
  if (!FillNewArray(L, state, target, size, !lua_isnil(L, 2))) return RaiseScriptMessage(L, state);
  return 1;
}

// Element i (from 1) of the host array in the userdata at `index`, or null
// when there is none. A finalizer may have changed the array since the
// caller looked, so nothing is taken for granted.
const Value* ArrayElement(lua_State* L, int index, lua_Integer i) {
  const auto* u = TestHostUserdata<ArrayUserdata>(L, index);
  const host::ArrayRef* ref = u == nullptr || u->node == nullptr ? nullptr : &u->node->ref;
  if (ref == nullptr || *ref == nullptr || i < 1 || i > ArraySize(*ref)) return nullptr;
  return &(*ref)->items[static_cast<std::size_t>(i - 1)];
}

// a[i]: element i as a plain value, nil outside 1..#a; a.name: a method.
int ArrayIndex(lua_State* L) {
  CheckArray(L, 1);
  int is_integer = 0;
  const lua_Integer i = lua_type(L, 2) == LUA_TNUMBER ? lua_tointegerx(L, 2, &is_integer) : 0;
  if (is_integer) {
    PushElement(L, [L, i] { return ArrayElement(L, 1, i); });
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  return 1;
}

// The integer argument `arg` as a position 1..last; raises otherwise.
lua_Integer CheckPosition(lua_State* L, int arg, lua_Integer last) {
  const lua_Integer i = luaL_checkinteger(L, arg);
  if (i < 1 || i > last) {
    return luaL_error(L, "array index %I out of range (1-%I)", i, last);
  }
  return i;
}

// a[i] = v: only elements 1..#a exist; resize or insert to grow.
int ArrayNewIndex(lua_State* L) {
  host::ArrayRef& array = CheckArray(L, 1);
  const lua_Integer i = CheckPosition(L, 2, ArraySize(array));
  EnsureStack(L);
  ScriptState& state = GetScriptState(L);
  if (!AssignSlot(L, 3, state, array->items[static_cast<std::size_t>(i - 1)])) return RaiseScriptMessage(L, state);
  return 0;
}

int ArrayLength(lua_State* L) {
  lua_pushinteger(L, ArraySize(CheckArray(L, 1)));
  return 1;
}

bool InsertItem(lua_State* L, int value_index, ScriptState& state, host::ArrayRef& array, lua_Integer pos) {
  try {
    Value v;
    if (!ToHostValue(L, value_index, state, v)) return false;
    array->items.insert(array->items.begin() + (pos - 1), std::move(v));
    return true;
  } catch (const std::exception& e) {
    state.message = e.what();
    return false;
  }
}

// a:insert(i, v) puts v at i (1..#a+1) and moves the rest up; a:insert(v)
// appends.
int ArrayInsert(lua_State* L) {
  host::ArrayRef& array = CheckArray(L, 1);
  lua_Integer pos = ArraySize(array) + 1;
  int value_index = 2;
  if (lua_gettop(L) >= 3) {
    pos = CheckPosition(L, 2, ArraySize(array) + 1);
    value_index = 3;
  }
  luaL_argcheck(L, ArraySize(array) < kMaxArraySize, 1, "array too large");
  EnsureStack(L);
  ScriptState& state = GetScriptState(L);
  if (!InsertItem(L, value_index, state, array, pos)) return RaiseScriptMessage(L, state);
  return 0;
}

// a:remove(i) takes element i (default the last) out and returns it;
// nothing happens, and nil comes back, when the array is empty. The element
// leaves the array before anything can run a finalizer, and is pushed from
// a call record of its own (see NativeCall).
int ArrayRemove(lua_State* L) {
  host::ArrayRef& array = CheckArray(L, 1);
  if (array->items.empty() && lua_isnoneornil(L, 2)) return 0;
  const lua_Integer pos = lua_isnoneornil(L, 2) ? ArraySize(array) : CheckPosition(L, 2, ArraySize(array));
  ScriptState& state = GetScriptState(L);
  NativeCall* call = EnterCall(state);
  if (call == nullptr) return RaiseScriptMessage(L, state);
  const auto at = array->items.begin() + (pos - 1);
  call->result = std::move(*at);
  array->items.erase(at);
  PushHostValue(L, call->result);
  state.calls.Leave();
  return 1;
}

bool ResizeItems(ScriptState& state, host::ArrayRef& array, lua_Integer size) {
  try {
    array->items.resize(static_cast<std::size_t>(size));
    return true;
  } catch (const std::exception& e) {
    state.message = e.what();
    return false;
  }
}

// a:resize(n): n elements; new ones are NIL.
int ArrayResize(lua_State* L) {
  host::ArrayRef& array = CheckArray(L, 1);
  const lua_Integer size = luaL_checkinteger(L, 2);
  luaL_argcheck(L, size >= 0 && size <= kMaxArraySize, 2, "array size out of range");
  ScriptState& state = GetScriptState(L);
  if (!ResizeItems(state, array, size)) return RaiseScriptMessage(L, state);
  return 0;
}

int ArrayToString(lua_State* L) {
  lua_pushfstring(L, "Array(%I)", ArraySize(CheckArray(L, 1)));
  return 1;
}

// Two userdata of the same host array are equal.
int ArrayEqual(lua_State* L) {
  const bool both = HostTypeAt(L, 1) == HostType::kArray && HostTypeAt(L, 2) == HostType::kArray;
  lua_pushboolean(L, both && CheckArray(L, 1).get() == CheckArray(L, 2).get());
  return 1;
}

// Lets go of the array but leaves an empty reference in place: a finalizer
// of another object may bring the userdata back, and a second call finds
// nothing to let go of. An array still held elsewhere may be held only by
// arrays now: the runtime's ArrayCycles hears of it.
// Whatever else wears the array's metatable is left alone. Once the state
// is closed its list has let go of every node already.
int ArrayCollect(lua_State* L) {
  auto* u = TestHostUserdata<ArrayUserdata>(L, 1);
  if (u == nullptr) return 0;
  ArrayNode* node = std::exchange(u->node, nullptr);
  ScriptState& state = GetScriptState(L);
  if (node == nullptr || state.closed) return 0;
  LiveUserdataList::Unlink(*node);
  if (state.cycles != nullptr) state.cycles->Release(std::move(node->ref));
  delete node;
  return 0;
}

const luaL_Reg kArrayMethods[] = {
    {"insert", ArrayInsert}, {"remove", ArrayRemove}, {"resize", ArrayResize}, {nullptr, nullptr}};
const luaL_Reg kArrayMetamethods[] = {{"__newindex", ArrayNewIndex}, {"__len", ArrayLength},
                                      {"__tostring", ArrayToString}, {"__eq", ArrayEqual},
                                      {"__gc", ArrayCollect},        {nullptr, nullptr}};

}  // namespace

host::ArrayRef& PushEmptyArray(lua_State* L, ScriptState& state) {
  CheckOpen(L, state);
  ArrayUserdata& u = NewHostUserdata<ArrayUserdata>(L, kArrayMeta);
  // Making the userdata may have run finalizers, which may have closed
  // nothing but may have used memory: the node comes after it.
  u.node = new (std::nothrow) ArrayNode();
  if (u.node == nullptr) luaL_error(L, "not enough memory");
  state.live.Link(*u.node, LetGoOfArray);
  return u.node->ref;
}

void OpenArrayType(lua_State* L, ScriptState&) {
  NewMetatable(L, kArrayMeta, kArrayMetamethods, kArrayMethods, ArrayIndex);
  lua_pushcfunction(L, NewArray);
  lua_setfield(L, -2, "Array");
}

}  // namespace bureau::app
