// Lua values and host values: the mapping between them, and the userdata
// of the Lua types that stand for host dates, host arrays and by-reference
// boxes (their Lua side is in lua_date.h, lua_array.h and lua_box.h).
//
// Nothing here lets a C++ exception or a C++ object with a destructor meet a
// Lua error: the readers report failure through their result and leave the
// message in the ScriptState, and the callers raise the Lua error only once
// their own C++ objects are gone. Everything that has to outlive a raise
// lives in the ScriptState, which the Lua state owns.
#ifndef BUREAU_APP_LUA_VALUES_H_
#define BUREAU_APP_LUA_VALUES_H_

#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "host/array_cycles.h"
#include "host/call_frame.h"
#include "host/value.h"

namespace bureau::app {

// A Lua table copied into a host array for one native call: after the call
// the elements go back into the table at `stack_index`.
struct TableCopy {
  int stack_index = 0;
  host::Value array;
};

// Tables deeper than this (or a table holding itself) cannot be passed.
inline constexpr int kMaxTableDepth = 32;

// The C++ objects of one native call made from Lua: its frame, the tables
// copied for it and its result. They live here, not on the C++ stack, so
// that a Lua error raised while the results are pushed skips no destructor.
//
// Calls nest. Pushing a result or writing a table back allocates, any
// allocation may run the collector, and a finalizer may call native
// functions; so each call holds a record of its own while it pushes, and a
// call made meanwhile takes the next one (see ScriptState::calls). Records
// are kept for reuse: a call allocates nothing for its frame.
struct NativeCall {
  host::CallFrame frame;
  std::vector<TableCopy> copies;
  host::Value result;
  // The arrays a table write-back is walking, one per nesting level, held
  // so that a finalizer that drops them cannot free them under the walk.
  std::vector<host::ArrayRef> walk = std::vector<host::ArrayRef>(kMaxTableDepth);
};

// The records of the native calls under way, innermost last.
class NativeCalls {
 public:
  // Takes the record of a new innermost call. May throw std::bad_alloc.
  NativeCall& Enter() {
    if (depth_ == records_.size()) records_.push_back(std::make_unique<NativeCall>());
    return *records_[depth_++];
  }
  // Gives the innermost call's record back, emptied.
  void Leave() {
    NativeCall& call = *records_[--depth_];
    call.frame.Clear();
    call.copies.clear();
    call.result.Reset();
  }
  // Calls under way.
  std::size_t depth() const { return depth_; }

 private:
  std::vector<std::unique_ptr<NativeCall>> records_;  // records_[d] serves depth d
  std::size_t depth_ = 0;
};

// What a host userdata owns in C++ (a host array, a box's value, a
// document) lives outside Lua's memory in a node of its ScriptState's list
// of live userdata, and the userdata points to it. The userdata's finalizer
// lets go of the node; but a script that kept the debug library can take
// the metatable away, and Lua then frees the userdata without a finalizer.
// So the list holds the nodes themselves: the ScriptState, finalized last,
// lets go of what it still holds (also what finalizers made while the state
// closed, which Lua finalizes never).
struct LiveUserdata {
  LiveUserdata* prev = nullptr;
  LiveUserdata* next = nullptr;
  // Drops what the node holds, handing arrays to the cycle collector, and
  // deletes the node.
  void (*let_go)(LiveUserdata&, host::ArrayCycles&) = nullptr;
};

// The live host userdata of one Lua state: a ring around a head of its own.
class LiveUserdataList {
 public:
  LiveUserdataList() { head_.prev = head_.next = &head_; }
  LiveUserdataList(const LiveUserdataList&) = delete;
  LiveUserdataList& operator=(const LiveUserdataList&) = delete;

  void Link(LiveUserdata& u, void (*let_go)(LiveUserdata&, host::ArrayCycles&));
  // Takes `u` out of its list; nothing when it is in none.
  static void Unlink(LiveUserdata& u);
  // Unlinks every node and lets go of it.
  void LetGoOfAll(host::ArrayCycles& cycles);

 private:
  LiveUserdata head_;
};

// What the script host keeps per Lua state.
struct ScriptState {
  host::Runtime* rt = nullptr;                 // the runtime every native call runs on
  std::unique_ptr<host::Runtime> own_runtime;  // set when the state made its runtime itself
  NativeCalls calls;
  host::ArrayCycles* cycles = nullptr;  // the runtime's: frees arrays that hold one another
  std::string message;  // the error a caller is about to raise
  int date_meta_ref = LUA_NOREF;  // the date metatable's slot in the registry
  LiveUserdataList live;  // what the host arrays, boxes and documents hold
  // Set once the state's finalizer has run: a finalizer of an object older
  // than the library may still run after it, and finds no natives.
  bool closed = false;
};

// Raises the Lua error of a call into a closed library.
[[noreturn]] void RaiseLibraryClosed(lua_State* L);

// `state`, or a Lua error when the library of the state is closed.
inline ScriptState& CheckOpen(lua_State* L, ScriptState& state) {
  if (state.closed) RaiseLibraryClosed(L);
  return state;
}

// The ScriptState of the state, set up by InstallScriptState. A lookup in
// the registry: a hot path keeps the state at hand instead (an upvalue).
ScriptState& GetScriptState(lua_State* L);
// Gives the state a new ScriptState; the state frees it when it closes.
ScriptState& InstallScriptState(lua_State* L);

// ------------------------------------------------------------ userdata

// Every host userdata begins with this header. A script that saved the
// debug library before the library was loaded (under a stand-alone
// interpreter) can dress any userdata in any metatable, so a metatable
// proves nothing: every function checks the tag and the size of the memory
// it is handed. The second word is always null, so that a host userdata
// dressed as a file handle is a closed file to Lua's io library.
struct UserdataHeader {
  const void* tag = nullptr;
  void* closed_file = nullptr;
};

// The tags: the addresses of these.
inline constexpr char kDateTag = 0, kArrayTag = 0, kBoxTag = 0, kDocumentTag = 0, kScriptStateTag = 0;

// The userdata at `index` when it is a T (its size and its tag), else null.
// Never raises.
template <class T>
T* TestHostUserdata(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(T)) return nullptr;
  auto* u = static_cast<T*>(lua_touserdata(L, index));
  return u->header.tag == T::kTag ? u : nullptr;
}

// The same, raising a Lua error ("`name` expected") for anything else.
template <class T>
T& CheckHostUserdata(lua_State* L, int index, const char* name) {
  T* u = TestHostUserdata<T>(L, index);
  if (u == nullptr) luaL_typeerror(L, index, name);
  return *u;
}

// Gives the userdata at the top of the stack the table at the top as its
// metatable and pops the table. Whatever else the registry slot it came
// from holds by then (a script with the debug library can put anything
// there) is popped and no metatable set: Lua would take it for a table.
inline void SetHostMetatable(lua_State* L) {
  if (lua_type(L, -1) == LUA_TTABLE) lua_setmetatable(L, -2);
  else lua_pop(L, 1);
}

// Makes a userdata of type T (zeroed, its header set) on the stack and
// gives it the metatable in registry slot `meta` (a name).
template <class T>
T& NewHostUserdata(lua_State* L, const char* meta) {
  static_assert(std::is_trivially_destructible_v<T>, "Lua frees a userdata without destroying it");
  auto* u = static_cast<T*>(lua_newuserdatauv(L, sizeof(T), 0));
  std::memset(static_cast<void*>(u), 0, sizeof(T));
  u->header.tag = T::kTag;
  luaL_getmetatable(L, meta);
  SetHostMetatable(L);
  return *u;
}

// The Lua types of the host: a date, a host array, a by-reference box.
enum class HostType { kNone, kDate, kArray, kBox };

struct DateUserdata {
  static constexpr const void* kTag = &kDateTag;
  UserdataHeader header;
  host::Date date;
};

// A host array, which all userdata of it share.
struct ArrayNode : LiveUserdata {
  host::ArrayRef ref;
};

// The userdata of a host array; `node` is null once its finalizer has run.
struct ArrayUserdata {
  static constexpr const void* kTag = &kArrayTag;
  UserdataHeader header;
  ArrayNode* node;
};

// The value a box holds; passing the box passes this value by reference.
struct BoxNode : LiveUserdata {
  host::Value value;
};

// The userdata of a box; `node` is null once its finalizer has run.
struct BoxUserdata {
  static constexpr const void* kTag = &kBoxTag;
  UserdataHeader header;
  BoxNode* node;
};

// The host type of the userdata at `index`; kNone for anything else. Never
// raises a Lua error.
HostType HostTypeAt(lua_State* L, int index);

// Converts the Lua value at `index` into `out`: nil, booleans, integers,
// floats, strings, dates, host arrays (the same array), boxes (the value
// they hold) and tables (copied into a new host array, elements 1..#t).
// Returns false, with the reason in state.message, for anything else. Never
// raises a Lua error; may throw std::bad_alloc.
bool ToHostValue(lua_State* L, int index, ScriptState& state, host::Value& out, int depth = 0);

// Pushes the Lua form of a host value: a host array becomes a userdata that
// shares the array, a date a date userdata. Raises only Lua's own memory
// error. Pushing may run finalizers, and so any Lua code: `value` must stay
// where it is until the push returns, which holds for a value in a
// NativeCall record or in an array no script can reach. (A value a script
// can reach, an element of a host array or a box's value, is looked up
// again once the allocation is done; the array and box operations do so.)
void PushHostValue(lua_State* L, const host::Value& value);
// The same with the ScriptState at hand, which saves looking it up.
void PushHostValue(lua_State* L, const host::Value& value, ScriptState& state);

// Writes the elements of the copy back into its table (elements
// 1..min(#t, array size)); an element that is a table is written into,
// element by element, so that nested tables stay tables. `call` holds the
// copy. Raises only Lua's own memory error.
void WriteBackTable(lua_State* L, NativeCall& call, const TableCopy& copy);

// Raises a Lua error with state.message, prefixed by the script position.
int RaiseScriptMessage(lua_State* L, ScriptState& state);

// What the host types (lua_date, lua_array, lua_box) share.

// Every entry point that converts values makes room first: a conversion
// pushes one stack slot per table level, and must never have to grow the
// stack (which could raise) while C++ objects are alive.
void EnsureStack(lua_State* L);

// Stores the Lua value at `index` into `slot`. Returns false with the
// reason in state.message; all C++ objects are gone when it returns.
bool AssignSlot(lua_State* L, int index, ScriptState& state, host::Value& slot);

// Pushes a value that is not an array (an array pushes nil). A text's bytes
// are copied before the collector can run; a date is copied first.
// `state` may be null; it is looked up when a date needs it.
void PushPlainValue(lua_State* L, const host::Value& value, const ScriptState* state = nullptr);

// Makes the metatable `name` with the metamethods and, when `methods` is
// given, a method table: as __index itself, or as the upvalue of `indexer`.
// Returns the metatable's identity, as the ScriptState keeps it.
const void* NewMetatable(lua_State* L, const char* name, const luaL_Reg* metamethods, const luaL_Reg* methods,
                         lua_CFunction indexer);

// Registers the metatables, puts date, Array and ref into the table at the
// top of the stack, and takes out of the debug library the functions that
// would reach around the metatables (see CloseDebugBackDoors).
// collectgarbage("collect") then also frees host arrays that hold one another
// (see host/array_cycles.h): a userdata that lets go of an array hands it to
// the runtime's ArrayCycles. Needs state.rt.
void OpenValueTypes(lua_State* L);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_VALUES_H_
