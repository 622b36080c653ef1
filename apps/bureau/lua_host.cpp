// The Lua script host: the Lua state with the native functions, the screen
// and memory helpers, and running a script as the stand-alone interpreter
// does (a protected call with a traceback, one report, an exit code).
#include "bureau/lua_host.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bureau/cp437.h"
#include "bureau/lua_values.h"
#include "host/call_frame.h"
#include "host/function_table.h"
#include "host/host.h"
#include "natives/natives.h"
#include "platform/text_screen.h"

namespace bureau::app {
namespace {

// The error object os.exit raises to unwind the script.
const char kExitToken = 0;

// ---------------------------------------------------------- native calls

// Fills the call's frame from the Lua arguments: a box passes its value by
// reference, a table a copy that goes back after the call, a host array the
// array itself.
bool AddArguments(lua_State* L, const host::NativeEntry& entry, ScriptState& state, NativeCall& call) {
  const int count = lua_gettop(L);
  for (int k = 1; k <= count; ++k) {
    if (HostTypeAt(L, k) == HostType::kBox) {
      call.frame.AddReference(&static_cast<Box*>(lua_touserdata(L, k))->value);
      continue;
    }
    host::Value value;
    if (!ToHostValue(L, k, state, value)) {
      state.message = "bad argument #" + std::to_string(k) + " to '" + entry.name + "' (" + state.message + ")";
      return false;
    }
    if (lua_type(L, k) == LUA_TTABLE) call.copies.push_back(TableCopy{k, value});
    call.frame.AddValue(std::move(value));
  }
  return true;
}

// Runs the native on the Lua arguments in a call record of its own, which
// it returns with the result waiting in it; the caller gives it back. Null,
// with the message in state.message and no record taken, when the call
// failed. No Lua code runs here: no Lua error is raised and no exception
// leaves.
NativeCall* RunNative(lua_State* L, const host::NativeEntry& entry, ScriptState& state) {
  const std::size_t depth = state.calls.depth();
  try {
    NativeCall& call = state.calls.Enter();
    if (AddArguments(L, entry, state, call)) {
      call.result = host::CallNative(*state.rt, entry.function, call.frame);
      return &call;
    }
  } catch (const host::HostRuntimeError& e) {
    state.message = std::string(entry.name) + ": run-time error " + std::to_string(e.code()) + ": " + e.what();
  } catch (const std::exception& e) {
    state.message = std::string(entry.name) + ": " + e.what();
  } catch (...) {
    state.message = std::string(entry.name) + ": failed with an unknown error";
  }
  if (state.calls.depth() > depth) state.calls.Leave();
  return nullptr;
}

// The Lua function of every native; its upvalue is the table entry. The C++
// objects of the call live in its record in the ScriptState (see
// NativeCall): a Lua error raised here (the run-time error, or Lua's own
// memory error while pushing) skips no destructor, and a native called by a
// finalizer while this call writes its tables back takes a record of its
// own. Should Lua's memory error end the pushing, the record stays taken
// until the state closes; nothing is left dangling.
int CallNativeFromLua(lua_State* L) {
  const auto* entry = static_cast<const host::NativeEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
  luaL_checkstack(L, kMaxTableDepth + 8, "host values nested too deeply");
  ScriptState& state = GetScriptState(L);
  NativeCall* call = RunNative(L, *entry, state);
  if (call == nullptr) return RaiseScriptMessage(L, state);
  for (const TableCopy& copy : call->copies) WriteBackTable(L, *call, copy);
  PushHostValue(L, call->result);
  state.calls.Leave();
  return 1;
}

// A function added twice under one name, or added under the name of a table
// function, is bound to the function the lookup finds.
void RegisterNative(lua_State* L, const host::FunctionTable& table, const host::NativeEntry& entry) {
  if (table.Find(entry.name) != &entry) return;
  lua_pushlightuserdata(L, const_cast<host::NativeEntry*>(&entry));
  lua_pushcclosure(L, CallNativeFromLua, 1);
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, entry.name);
  lua_setglobal(L, entry.name);
}

// ------------------------------------------------------ screen and memory

// screen_text(row): the character bytes of one row; screen_text(): every
// row, joined with "\n".
int ScreenText(lua_State* L) {
  const platform::TextScreen& screen = GetScriptState(L).rt->screen();
  int first = 0, last = screen.rows() - 1;
  if (!lua_isnoneornil(L, 1)) {
    const lua_Integer row = luaL_checkinteger(L, 1);
    if (row < 0 || row >= screen.rows()) {
      return luaL_error(L, "screen_text: row %I off the screen (0-%d)", row, screen.rows() - 1);
    }
    first = last = static_cast<int>(row);
  }
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int row = first; row <= last; ++row) {
    if (row > first) luaL_addchar(&b, '\n');
    for (int col = 0; col < screen.cols(); ++col) luaL_addchar(&b, static_cast<char>(screen.CharAt(row, col)));
  }
  luaL_pushresult(&b);
  return 1;
}

// screen_cells(row, col, count): 2 x count bytes of video memory from the
// cell, running on into the following rows and cut at the screen's end; ""
// when the cell lies off the screen or count is not positive.
int ScreenCells(lua_State* L) {
  const lua_Integer row = luaL_checkinteger(L, 1);
  const lua_Integer col = luaL_checkinteger(L, 2);
  const lua_Integer count = luaL_checkinteger(L, 3);
  const platform::TextScreen& screen = GetScriptState(L).rt->screen();
  if (row < 0 || row >= screen.rows() || col < 0 || col >= screen.cols() || count <= 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  const std::size_t offset = (static_cast<std::size_t>(row) * static_cast<std::size_t>(screen.cols()) +
                              static_cast<std::size_t>(col)) * 2;
  const std::size_t cells_left = (screen.video_bytes() - offset) / 2;
  const std::size_t cells = std::min(static_cast<std::size_t>(count), cells_left);
  lua_pushlstring(L, reinterpret_cast<const char*>(screen.video() + offset), cells * 2);
  return 1;
}

// to_utf8(text): the code page 437 text as UTF-8, for printing to a terminal.
int ToUtf8(lua_State* L) {
  std::size_t len = 0;
  const char* text = luaL_checklstring(L, 1, &len);
  const auto& table = Utf8OfEveryCp437Byte();
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (std::size_t k = 0; k < len; ++k) {
    const std::string& utf8 = table[static_cast<unsigned char>(text[k])];
    luaL_addlstring(&b, utf8.data(), utf8.size());
  }
  luaL_pushresult(&b);
  return 1;
}

// screen_write(row, col, text): writes the text at (row, col) in the current
// colour, as the application's own output would; cut at the row's end.
int ScreenWrite(lua_State* L) {
  const lua_Integer row = luaL_checkinteger(L, 1);
  const lua_Integer col = luaL_checkinteger(L, 2);
  std::size_t len = 0;
  const char* text = luaL_checklstring(L, 3, &len);
  auto clamp = [](lua_Integer v) { return static_cast<int>(std::clamp<lua_Integer>(v, -1, 100000)); };
  host::HostWriteAt(*GetScriptState(L).rt, clamp(row), clamp(col), text, len);
  return 0;
}

int ScreenClear(lua_State* L) {
  GetScriptState(L).rt->screen().Clear();
  return 0;
}

// set_memory_limit(bytes): the host's blocks may hold at most that many
// bytes at once; set_memory_limit(nil) lifts the limit.
int SetMemoryLimit(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    host::HostSetMemoryLimit(*GetScriptState(L).rt, std::nullopt);
    return 0;
  }
  const lua_Integer bytes = luaL_checkinteger(L, 1);
  luaL_argcheck(L, bytes >= 0, 1, "the limit must not be negative");
  host::HostSetMemoryLimit(*GetScriptState(L).rt, static_cast<std::size_t>(bytes));
  return 0;
}

// os.exit([code]): ends the script with the code (true 0, false 1, default
// 0) by unwinding it, so that the host closes the state and a test that runs
// scripts in-process goes on.
int ScriptExit(lua_State* L) {
  int code = 0;
  if (lua_isboolean(L, 1)) code = lua_toboolean(L, 1) ? 0 : 1;
  else code = static_cast<int>(luaL_optinteger(L, 1, 0));
  ScriptState& state = GetScriptState(L);
  state.exiting = true;
  state.exit_code = code;
  lua_pushlightuserdata(L, const_cast<char*>(&kExitToken));
  return lua_error(L);
}

const luaL_Reg kHostFunctions[] = {{"screen_text", ScreenText},
                                   {"screen_cells", ScreenCells},
                                   {"screen_clear", ScreenClear},
                                   {"screen_write", ScreenWrite},
                                   {"set_memory_limit", SetMemoryLimit},
                                   {"to_utf8", ToUtf8},
                                   {nullptr, nullptr}};

// Opens everything a script sees; its one argument is the runtime the
// natives run on (the caller owns it), or null for a runtime of the state's
// own with every native function.
int OpenScriptInterface(lua_State* L) {
  auto* rt = static_cast<host::Runtime*>(lua_touserdata(L, 1));
  luaL_openlibs(L);
  InstallScriptState(L);
  ScriptState& state = GetScriptState(L);
  if (rt == nullptr) {
    state.own_runtime = std::make_unique<host::Runtime>(natives::AllNatives());
    rt = state.own_runtime.get();
  }
  state.rt = rt;
  OpenValueTypes(L);
  lua_pushglobaltable(L);
  luaL_setfuncs(L, kHostFunctions, 0);
  lua_pop(L, 1);
  lua_getglobal(L, "os");
  lua_pushcfunction(L, ScriptExit);
  lua_setfield(L, -2, "exit");
  lua_pop(L, 1);
  lua_newtable(L);
  for (const host::NativeEntry* entry : rt->functions().entries()) RegisterNative(L, rt->functions(), *entry);
  lua_setglobal(L, "bureau");
  return 0;
}

// ------------------------------------------------------------- running

// The message handler of the script's call: adds a traceback to the message.
// The exit token passes through untouched.
int MessageHandler(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (message == nullptr) {
    if (lua_touserdata(L, 1) == &kExitToken) return 1;
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
    message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  luaL_traceback(L, L, message, 1);
  return 1;
}

struct ScriptRun {
  const std::string* path;
  const std::vector<std::string>* args;
};

// arg[0] the script, arg[1]... its arguments; the arguments are also
// pushed for the script's `...`. Returns how many were pushed.
int PushArguments(lua_State* L, const ScriptRun& run) {
  const int count = static_cast<int>(run.args->size());
  luaL_checkstack(L, count + 3, "too many script arguments");
  lua_createtable(L, count, 1);
  lua_pushlstring(L, run.path->data(), run.path->size());
  lua_rawseti(L, -2, 0);
  for (int k = 0; k < count; ++k) {
    const std::string& a = (*run.args)[static_cast<std::size_t>(k)];
    lua_pushlstring(L, a.data(), a.size());
    lua_rawseti(L, -2, k + 1);
  }
  lua_setglobal(L, "arg");
  for (const std::string& a : *run.args) lua_pushlstring(L, a.data(), a.size());
  return count;
}

// Loads and runs the script under MessageHandler. Returns the exit code as
// an integer; an error leaves the Lua error with its message.
int ProtectedMain(lua_State* L) {
  const auto& run = *static_cast<const ScriptRun*>(lua_touserdata(L, 1));
  lua_pushcfunction(L, MessageHandler);
  const int handler = lua_gettop(L);
  if (luaL_loadfile(L, run.path->c_str()) != LUA_OK) return lua_error(L);
  const int count = PushArguments(L, run);
  if (lua_pcall(L, count, 0, handler) != LUA_OK) {
    if (lua_touserdata(L, -1) != &kExitToken) return lua_error(L);
    lua_pushinteger(L, GetScriptState(L).exit_code);
    return 1;
  }
  lua_pushinteger(L, 0);
  return 1;
}

}  // namespace

lua_State* NewScriptState(host::Runtime* rt) {
  lua_State* L = luaL_newstate();
  if (L == nullptr) return nullptr;
  lua_pushcfunction(L, OpenScriptInterface);
  lua_pushlightuserdata(L, rt);
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    lua_close(L);
    return nullptr;
  }
  return L;
}

int RunScript(host::Runtime& rt, const std::string& path, const std::vector<std::string>& args,
              std::ostream& err) {
  lua_State* L = NewScriptState(&rt);
  if (L == nullptr) {
    err << "bureau: cannot run " << path << ": not enough memory for the script host\n";
    return 1;
  }
  const ScriptRun run{&path, &args};
  lua_pushcfunction(L, ProtectedMain);
  lua_pushlightuserdata(L, const_cast<ScriptRun*>(&run));
  int code = 1;
  if (lua_pcall(L, 1, 1, 0) == LUA_OK) {
    code = static_cast<int>(lua_tointeger(L, -1));
  } else {
    const char* message = lua_tostring(L, -1);
    err << "bureau: " << (message != nullptr ? message : "(error object is not a string)") << '\n';
  }
  err.flush();
  lua_close(L);
  host::HostSetMemoryLimit(rt, std::nullopt);
  return code;
}

}  // namespace bureau::app
