// The Lua types of the host (dates, arrays, boxes) and the conversions
// between Lua values and host values.
#include "lua/lua_values.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

namespace bureau::app {
namespace {

using host::Value;

constexpr const char* kDateMeta = "bureau.date";
constexpr const char* kArrayMeta = "bureau.array";
constexpr const char* kBoxMeta = "bureau.ref";
// The largest host array a script may make, so that a slip such as
// Array(1e12) ends in a clear error instead of exhausting memory.
constexpr lua_Integer kMaxArraySize = lua_Integer{1} << 28;

const char kScriptStateKey = 0;

// ------------------------------------------------------------ script state

// Runs last when the state closes, after every userdata's finalizer: the
// arrays they let go of that hold one another are freed before the state
// (and a runtime of its own) goes.
// The host userdata that finalizers made while the state closed got no
// finalizer of their own: their arrays go here. What is left is an empty,
// closed state (it allocates nothing), for the finalizers of objects older
// than the library, which Lua runs after this one.
int CollectScriptState(lua_State* L) {
  auto* state = static_cast<ScriptState*>(lua_touserdata(L, 1));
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

// Every entry point that converts values makes room first: a conversion
// pushes one stack slot per table level, and must never have to grow the
// stack (which could raise) while C++ objects are alive.
void EnsureStack(lua_State* L) { luaL_checkstack(L, kMaxTableDepth + 8, "host values nested too deeply"); }

// Stores `value` into `slot`. Returns false with the reason in
// state.message; all C++ objects are gone when it returns.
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

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number in the digits of a date text field; 0 when the field holds
// anything but digits.
lua_Integer DateField(const std::array<char, 8>& text, std::size_t from, std::size_t count) {
  const std::string_view field(text.data() + from, count);
  if (!AllDigits(field)) return 0;
  lua_Integer v = 0;
  for (char c : field) v = v * 10 + (c - '0');
  return v;
}

// ------------------------------------------------------------------ dates

host::Date& CheckDate(lua_State* L, int index) {
  return *static_cast<host::Date*>(luaL_checkudata(L, index, kDateMeta));
}

// The date is copied before the userdata is made: making it may run
// finalizers that free the place the date came from. Field by field: a
// date a native has just set was written that way, and one wide load of
// fields still on their way to memory waits for them all. The metatable
// comes from its registry slot, not by name: a date is what most calls
// hand back.
void PushDate(lua_State* L, const host::Date& date, const ScriptState& state) {
  const std::int32_t day = date.day;
  const std::array<char, 8> text = date.text;
  const bool has_text = date.has_text;
  auto* copy = new (lua_newuserdatauv(L, sizeof(host::Date), 0)) host::Date();
  copy->day = day;
  copy->text = text;
  copy->has_text = has_text;
  lua_rawgeti(L, LUA_REGISTRYINDEX, state.date_meta_ref);
  lua_setmetatable(L, -2);
}

void PushDate(lua_State* L, const host::Date& date) { PushDate(L, date, GetScriptState(L)); }

// The date of year, month and day. The text is kept as given, so that a
// day the Gregorian count lacks (29 February 1500 of the Julian calendar)
// survives; like the command line, only month 1-12 and day 1-31 are checked.
int PushDateOfFields(lua_State* L, lua_Integer y, lua_Integer m, lua_Integer d) {
  if (y < 0 || y > 9999) return luaL_error(L, "date: year %I out of range (0-9999)", y);
  if (m < 1 || m > 12) return luaL_error(L, "date: month %I out of range (1-12)", m);
  if (d < 1 || d > 31) return luaL_error(L, "date: day %I out of range (1-31)", d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  PushDate(L, host::Date::FromText(std::string_view(text, 8)));
  return 1;
}

// date(), date(y, m, d), date("YYYY-MM-DD"), date("DD.MM.YYYY"); date("")
// is the empty date too.
int NewDate(lua_State* L) {
  if (lua_gettop(L) == 0) {
    PushDate(L, host::Date());
    return 1;
  }
  if (lua_type(L, 1) == LUA_TSTRING) {
    std::size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    const std::string_view w(s, len);
    if (w.empty()) {
      PushDate(L, host::Date());
      return 1;
    }
    const auto field = [&](std::size_t from, std::size_t count) {
      lua_Integer v = 0;
      for (std::size_t k = from; k < from + count; ++k) v = v * 10 + (w[k] - '0');
      return v;
    };
    if (len == 10 && AllDigits(w.substr(0, 4)) && w[4] == '-' && AllDigits(w.substr(5, 2)) && w[7] == '-' &&
        AllDigits(w.substr(8, 2))) {
      return PushDateOfFields(L, field(0, 4), field(5, 2), field(8, 2));
    }
    if (len == 10 && AllDigits(w.substr(0, 2)) && w[2] == '.' && AllDigits(w.substr(3, 2)) && w[5] == '.' &&
        AllDigits(w.substr(6, 4))) {  // DD.MM.YYYY, as German users write it
      return PushDateOfFields(L, field(6, 4), field(3, 2), field(0, 2));
    }
    return luaL_error(L, "date: malformed date '%s' (YYYY-MM-DD or DD.MM.YYYY)", s);
  }
  return PushDateOfFields(L, luaL_checkinteger(L, 1), luaL_checkinteger(L, 2), luaL_checkinteger(L, 3));
}

// d:ymd(): the fields of the date's text; 0, 0, 0 for the empty date.
int DateYmd(lua_State* L) {
  const auto text = CheckDate(L, 1).Text();
  lua_pushinteger(L, DateField(text, 0, 4));
  lua_pushinteger(L, DateField(text, 4, 2));
  lua_pushinteger(L, DateField(text, 6, 2));
  return 3;
}

int DateText(lua_State* L) {
  const auto text = CheckDate(L, 1).Text();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int DateJdn(lua_State* L) {
  const host::Date& d = CheckDate(L, 1);
  lua_pushinteger(L, d.IsEmpty() ? 0 : d.DayNumber());
  return 1;
}

// tostring(d): "YYYY-MM-DD" of the date's text, "" for the empty date.
int DateToString(lua_State* L) {
  const host::Date& date = CheckDate(L, 1);
  if (date.IsEmpty()) {
    lua_pushliteral(L, "");
    return 1;
  }
  const auto t = date.Text();
  const char out[10] = {t[0], t[1], t[2], t[3], '-', t[4], t[5], '-', t[6], t[7]};
  lua_pushlstring(L, out, sizeof out);
  return 1;
}

// Dates order by their texts, which for YYYYMMDD is the order of the days
// each text names in its own calendar; the empty date comes first.
int CompareDates(lua_State* L, bool (*less_or_equal)(const std::array<char, 8>&, const std::array<char, 8>&)) {
  lua_pushboolean(L, less_or_equal(CheckDate(L, 1).Text(), CheckDate(L, 2).Text()));
  return 1;
}

int DateLess(lua_State* L) {
  return CompareDates(L, [](const auto& a, const auto& b) { return a < b; });
}
int DateLessEqual(lua_State* L) {
  return CompareDates(L, [](const auto& a, const auto& b) { return a <= b; });
}

int DateEqual(lua_State* L) {
  const bool both = HostTypeAt(L, 1) == HostType::kDate && HostTypeAt(L, 2) == HostType::kDate;
  lua_pushboolean(L, both && CheckDate(L, 1) == CheckDate(L, 2));
  return 1;
}

const luaL_Reg kDateMethods[] = {{"ymd", DateYmd}, {"text", DateText}, {"jdn", DateJdn}, {nullptr, nullptr}};
const luaL_Reg kDateMetamethods[] = {{"__tostring", DateToString},
                                     {"__eq", DateEqual},
                                     {"__lt", DateLess},
                                     {"__le", DateLessEqual},
                                     {nullptr, nullptr}};

// ----------------------------------------------------------------- arrays

// The array of the userdata at `index`; raises for anything else, and for a
// userdata whose finalizer has already run (a finalizer of another object
// can bring it back).
host::ArrayRef& CheckArray(lua_State* L, int index) {
  auto& ref = static_cast<ArrayUserdata*>(luaL_checkudata(L, index, kArrayMeta))->ref;
  if (ref == nullptr) luaL_error(L, "host array used after it was collected");
  return ref;
}

void LetGoOfArray(LiveUserdata& u, host::ArrayCycles& cycles) {
  cycles.Release(std::move(static_cast<ArrayUserdata&>(u).ref));
  static_cast<ArrayUserdata&>(u).ref = nullptr;
}

void LetGoOfBox(LiveUserdata& u, host::ArrayCycles& cycles) {
  Value& value = static_cast<Box&>(u).value;
  host::ArrayRef array = value.IsArray() ? value.array() : nullptr;
  value = Value();
  cycles.Release(std::move(array));
}

// Pushes a userdata for a host array that holds none yet. Making it may run
// finalizers; the caller fills it in afterwards. Raises when the library is
// closed: nothing would ever let go of the array.
host::ArrayRef& PushEmptyArray(lua_State* L, ScriptState& state) {
  CheckOpen(L, state);
  auto* u = new (lua_newuserdatauv(L, sizeof(ArrayUserdata), 0)) ArrayUserdata();
  luaL_setmetatable(L, kArrayMeta);
  state.live.Link(*u, LetGoOfArray);
  return u->ref;
}

// Pushes a value that is not an array. A text's bytes are copied before the
// collector can run; a date is copied first.
// `state` may be null; it is looked up when a date needs it.
void PushPlainValue(lua_State* L, const Value& value, const ScriptState* state = nullptr) {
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

// Pushes the value that `locate` finds, which a script can reach and so a
// finalizer change: an element of a host array, a box's value. The userdata
// for an array is made first and `locate` asked again afterwards, so the
// value pushed is the one there once the finalizers have run. `locate`
// returns null when there is no such value (any more); then nil is pushed.
template <class Locate>
void PushElement(lua_State* L, Locate locate) {
  const Value* value = locate();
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
  const auto* u = static_cast<const ArrayUserdata*>(lua_touserdata(L, index));
  const host::ArrayRef* ref = u == nullptr ? nullptr : &u->ref;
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
int ArrayCollect(lua_State* L) {
  auto& u = *static_cast<ArrayUserdata*>(luaL_checkudata(L, 1, kArrayMeta));
  LiveUserdataList::Unlink(u);
  ScriptState& state = GetScriptState(L);
  if (state.cycles != nullptr) state.cycles->Release(std::move(u.ref));
  u.ref = nullptr;
  return 0;
}

const luaL_Reg kArrayMethods[] = {
    {"insert", ArrayInsert}, {"remove", ArrayRemove}, {"resize", ArrayResize}, {nullptr, nullptr}};
const luaL_Reg kArrayMetamethods[] = {{"__newindex", ArrayNewIndex}, {"__len", ArrayLength},
                                      {"__tostring", ArrayToString}, {"__eq", ArrayEqual},
                                      {"__gc", ArrayCollect},        {nullptr, nullptr}};

// ------------------------------------------------------------------ boxes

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

// Makes the metatable `name` with the metamethods and, when `methods` is
// given, a method table: as __index itself, or as the upvalue of `indexer`.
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

// The registry, not the state's extra space, holds the ScriptState: the
// extra space belongs to whoever made the state, which for the Lua module is
// the interpreter.
ScriptState& GetScriptState(lua_State* L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kScriptStateKey);
  auto* state = static_cast<ScriptState*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return *state;
}

ScriptState& InstallScriptState(lua_State* L) {
  auto* state = new (lua_newuserdatauv(L, sizeof(ScriptState), 0)) ScriptState();
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, CollectScriptState);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kScriptStateKey);
  return *state;
}

HostType HostTypeAt(lua_State* L, int index) { return HostTypeAt(L, index, GetScriptState(L)); }

HostType HostTypeAt(lua_State* L, int index, const ScriptState& state) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return HostType::kNone;
  const void* meta = lua_topointer(L, -1);
  lua_pop(L, 1);
  if (meta == state.date_meta) return HostType::kDate;
  if (meta == state.array_meta) return HostType::kArray;
  if (meta == state.box_meta) return HostType::kBox;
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
      void* data = lua_touserdata(L, index);
      switch (HostTypeAt(L, index, state)) {
        case HostType::kDate: out = Value::OfDate(*static_cast<host::Date*>(data)); return true;
        case HostType::kArray:
          if (static_cast<ArrayUserdata*>(data)->ref == nullptr) {
            state.message = "host array used after it was collected";
            return false;
          }
          out = Value::OfArray(static_cast<ArrayUserdata*>(data)->ref);
          return true;
        case HostType::kBox: out = static_cast<Box*>(data)->value; return true;
        case HostType::kNone: break;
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
  state.date_meta = NewMetatable(L, kDateMeta, kDateMetamethods, kDateMethods, nullptr);
  luaL_getmetatable(L, kDateMeta);
  state.date_meta_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  state.array_meta = NewMetatable(L, kArrayMeta, kArrayMetamethods, kArrayMethods, ArrayIndex);
  state.box_meta = NewMetatable(L, kBoxMeta, kBoxMetamethods, nullptr, nullptr);
  const luaL_Reg makers[] = {{"date", NewDate}, {"Array", NewArray}, {"ref", NewBox}, {nullptr, nullptr}};
  luaL_setfuncs(L, makers, 0);
}

}  // namespace bureau::app
