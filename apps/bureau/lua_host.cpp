// The Lua script host: the Lua state with the native functions, the screen
// and memory helpers, and running a script as the stand-alone interpreter
// does (a protected call with a traceback, one report, an exit code).
#include "bureau/lua_host.h"

#include <lua.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bureau/lua_library.h"
#include "bureau/lua_values.h"
#include "host/host.h"

namespace bureau::app {
namespace {

// The error object os.exit raises to unwind the script.
const char kExitToken = 0;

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

// Opens everything a script sees; its one argument is the runtime the
// natives run on (the caller owns it), or null for a runtime of the state's
// own with every native function. `require "bureau"` gives the library
// table, as in a stand-alone interpreter, without loading the Lua module.
int OpenScriptInterface(lua_State* L) {
  auto* rt = static_cast<host::Runtime*>(lua_touserdata(L, 1));
  luaL_openlibs(L);
  PushScriptLibrary(L, rt);
  InstallGlobals(L, -1);
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, "bureau");
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, "bureau.globals");
  lua_pop(L, 2);
  lua_getglobal(L, "os");
  lua_pushcfunction(L, ScriptExit);
  lua_setfield(L, -2, "exit");
  lua_pop(L, 1);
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
              std::ostream& err, const std::function<void(lua_State*)>& prepare) {
  lua_State* L = NewScriptState(&rt);
  if (L == nullptr) {
    err << "bureau: cannot run " << path << ": not enough memory for the script host\n";
    return 1;
  }
  if (prepare) prepare(L);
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
