// Lua values and host values: the mapping between them, and the Lua types
// that stand for host dates, host arrays and by-reference boxes.
//
// Nothing here lets a C++ exception or a C++ object with a destructor meet a
// Lua error: the readers report failure through their result and leave the
// message in the ScriptState, and the callers raise the Lua error only once
// their own C++ objects are gone. Everything that has to outlive a raise
// lives in the ScriptState, which the Lua state owns.
#ifndef BUREAU_APP_LUA_VALUES_H_
#define BUREAU_APP_LUA_VALUES_H_

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "host/call_frame.h"
#include "host/value.h"

namespace bureau::app {

// A Lua table copied into a host array for one native call: after the call
// the elements go back into the table at `stack_index`.
struct TableCopy {
  int stack_index = 0;
  host::Value array;
};

// What the script host keeps per Lua state. One call frame serves every
// native call, so that a call allocates nothing for the frame itself.
struct ScriptState {
  host::Runtime* rt = nullptr;                 // the runtime every native call runs on
  std::unique_ptr<host::Runtime> own_runtime;  // set when the state made its runtime itself
  host::CallFrame frame;
  std::vector<TableCopy> copies;
  host::Value result;   // the result of the call, until Lua has it
  std::string message;  // the error a caller is about to raise
  const void* date_meta = nullptr;
  const void* array_meta = nullptr;
  const void* box_meta = nullptr;
  bool exiting = false;  // os.exit is unwinding the script
  int exit_code = 0;
};

// The ScriptState of the state, set up by InstallScriptState. A lookup in
// the registry: a hot path keeps the state at hand instead (an upvalue).
ScriptState& GetScriptState(lua_State* L);
// Gives the state a new ScriptState; the state frees it when it closes.
ScriptState& InstallScriptState(lua_State* L);

// The Lua types of the host: a date, a host array, a by-reference box.
enum class HostType { kNone, kDate, kArray, kBox };

// The value a box holds; passing the box passes this value by reference.
struct Box {
  host::Value value;
};

// The host type of the userdata at `index`; kNone for anything else. Never
// raises a Lua error.
HostType HostTypeAt(lua_State* L, int index);
HostType HostTypeAt(lua_State* L, int index, const ScriptState& state);

// Tables deeper than this (or a table holding itself) cannot be passed.
inline constexpr int kMaxTableDepth = 32;

// Converts the Lua value at `index` into `out`: nil, booleans, integers,
// floats, strings, dates, host arrays (the same array), boxes (the value
// they hold) and tables (copied into a new host array, elements 1..#t).
// Returns false, with the reason in state.message, for anything else. Never
// raises a Lua error; may throw std::bad_alloc.
bool ToHostValue(lua_State* L, int index, ScriptState& state, host::Value& out, int depth = 0);

// Pushes the Lua form of a host value: a host array becomes a userdata that
// shares the array, a date a date userdata. Raises only Lua's own memory
// error.
void PushHostValue(lua_State* L, const host::Value& value);

// Writes the elements of `array` back into the table at `index` (elements
// 1..min(#t, array size)); an element that was a table is written into,
// element by element, so that nested tables stay tables.
void WriteBackTable(lua_State* L, int index, const host::Array& array, int depth = 0);

// Raises a Lua error with state.message, prefixed by the script position.
int RaiseScriptMessage(lua_State* L, ScriptState& state);

// Registers the metatables and puts date, Array and ref into the table at
// the top of the stack.
void OpenValueTypes(lua_State* L);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_VALUES_H_
