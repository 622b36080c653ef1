// The Lua script host: the Lua state with the native functions, the screen
// and memory helpers, and running a script as the stand-alone interpreter
// does (a protected call with a traceback, one report, an exit code).
#include "cli/lua_host.h"
#include "cli/lua_utf8.h"

#include <lua.hpp>

#include <cstdio>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/line_reader.h"
#include "lua/lua_library.h"
#include "lua/lua_values.h"
#include "host/host.h"

namespace bureau::app {
namespace {

// The error object os.exit raises to unwind the script.
const char kExitToken = 0;

// Whether os.exit was called, and its code. RunLua keeps one of its own,
// which outlives the state, so that os.exit in a finalizer that runs while
// the state closes still gives the code; a state made by NewScriptState
// alone keeps one in its registry.
struct ExitRecord {
  bool exiting = false;
  int code = 0;
};
const char kExitRecordKey = 0;

ExitRecord& GetExitRecord(lua_State* L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kExitRecordKey);
  auto* record = static_cast<ExitRecord*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return *record;
}

// Raises the exit token at the next instruction, again and again: the
// script ends even where os.exit's own error was caught.
void ExitHook(lua_State* L, lua_Debug*) {
  lua_pushlightuserdata(L, const_cast<char*>(&kExitToken));
  lua_error(L);
}

// os.exit([code]): ends the script with the code (true 0, false 1, default
// 0) by unwinding it, so that the host closes the state and a test that runs
// scripts in-process goes on. Lua turns an error in a finalizer into a
// warning and goes on, and a pcall would catch it: the hook raises it again
// once Lua code runs, in this thread and in the main one.
int ScriptExit(lua_State* L) {
  int code = 0;
  if (lua_isboolean(L, 1)) code = lua_toboolean(L, 1) ? 0 : 1;
  else code = static_cast<int>(luaL_optinteger(L, 1, 0));
  ExitRecord& record = GetExitRecord(L);
  if (!record.exiting) record.code = code;
  record.exiting = true;
  lua_sethook(L, ExitHook, LUA_MASKCOUNT, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  if (lua_State* main = lua_tothread(L, -1); main != nullptr && main != L) lua_sethook(main, ExitHook, LUA_MASKCOUNT, 1);
  lua_pop(L, 1);
  lua_pushlightuserdata(L, const_cast<char*>(&kExitToken));
  return lua_error(L);
}

// ------------------------------------------------------------ text only

// Lua's loaders take precompiled chunks too, and Lua does not check them: a
// damaged one crashes the interpreter. Scripts are text; the loaders a
// script reaches take text only, unless the user allowed precompiled
// chunks (see ScriptOptions::allow_bytecode). Each replacement keeps Lua's
// own function as its upvalue 1.

// Calls Lua's own loader (upvalue 1) with the arguments, the one at
// `mode_arg` made "t"; an environment not given stays not given.
int CallTextOnly(lua_State* L, int mode_arg) {
  if (lua_gettop(L) < mode_arg) lua_settop(L, mode_arg);
  lua_pushliteral(L, "t");
  lua_replace(L, mode_arg);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// load(chunk [, name [, mode [, env]]]) with the mode "t".
int TextLoad(lua_State* L) { return CallTextOnly(L, 3); }

// loadfile([file [, mode [, env]]]) with the mode "t".
int TextLoadFile(lua_State* L) { return CallTextOnly(L, 2); }

// dofile([file]): the file's chunk, text only, called with no arguments.
int TextDoFile(lua_State* L) {
  const char* file = luaL_optstring(L, 1, nullptr);
  lua_settop(L, 1);
  if (luaL_loadfilex(L, file, "t") != LUA_OK) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// The searcher of Lua modules in package.path (the second of
// package.searchers), loading text only.
int TextSearcher(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  lua_getglobal(L, "package");
  lua_getfield(L, 2, "searchpath");
  lua_pushvalue(L, 1);
  lua_getfield(L, 2, "path");
  lua_call(L, 2, 2);  // package.searchpath(name, package.path)
  if (lua_isnil(L, -2)) return 1;  // the names it tried
  lua_pop(L, 1);
  const char* file = lua_tostring(L, -1);
  if (luaL_loadfilex(L, file, "t") != LUA_OK) {
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
  }
  lua_insert(L, -2);  // the chunk, then the file's name
  return 2;
}

// Puts the text-only loaders in place of Lua's.
void UseTextOnlyLoaders(lua_State* L) {
  const luaL_Reg loaders[] = {{"load", TextLoad}, {"loadfile", TextLoadFile}, {"dofile", TextDoFile}};
  for (const luaL_Reg& loader : loaders) {
    lua_getglobal(L, loader.name);
    lua_pushcclosure(L, loader.func, 1);
    lua_setglobal(L, loader.name);
  }
  lua_getglobal(L, "package");
  if (lua_getfield(L, -1, "searchers") == LUA_TTABLE) {
    lua_rawgeti(L, -1, 2);
    lua_pushcclosure(L, TextSearcher, 1);
    lua_rawseti(L, -2, 2);
  }
  lua_pop(L, 2);
}

// Gives back Lua's own loaders, which take precompiled chunks too.
void AllowPrecompiledChunks(lua_State* L) {
  for (const char* name : {"load", "loadfile", "dofile"}) {
    if (lua_getglobal(L, name) == LUA_TFUNCTION && lua_getupvalue(L, -1, 1) != nullptr) {
      lua_setglobal(L, name);
    }
    lua_settop(L, 0);
  }
  lua_getglobal(L, "package");
  if (lua_getfield(L, -1, "searchers") == LUA_TTABLE && lua_rawgeti(L, -1, 2) == LUA_TFUNCTION &&
      lua_getupvalue(L, -1, 1) != nullptr) {
    lua_rawseti(L, -3, 2);
  }
  lua_settop(L, 0);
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
  new (lua_newuserdatauv(L, sizeof(ExitRecord), 0)) ExitRecord();
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kExitRecordKey);
  lua_getglobal(L, "os");
  lua_pushcfunction(L, ScriptExit);
  lua_setfield(L, -2, "exit");
  lua_pop(L, 1);
  UseTextOnlyLoaders(L);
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

// Fills the global `arg` as the stock interpreter does: the script at 0,
// the words before it at -1, -2, ..., its arguments from 1. Without a
// script the program's name stands at 0, the arguments of the -e chunks
// from 1, and the words between them at -1, -2, ...
void SetArgTable(lua_State* L, const ScriptOptions& options) {
  std::vector<const std::string*> words;
  for (const std::string& w : options.before) words.push_back(&w);
  if (options.script) words.push_back(&*options.script);
  const int zero = static_cast<int>(words.size()) - 1;
  for (const std::string& a : options.args) words.push_back(&a);
  lua_createtable(L, static_cast<int>(options.args.size()), static_cast<int>(options.before.size()) + 1);
  for (int k = 0; k < static_cast<int>(words.size()); ++k) {
    lua_pushlstring(L, words[static_cast<std::size_t>(k)]->data(), words[static_cast<std::size_t>(k)]->size());
    // Without a script the program's name takes the script's place.
    const int at = !options.script && k == 0 ? 0 : !options.script && k <= zero ? k - zero - 1 : k - zero;
    lua_rawseti(L, -2, at);
  }
  lua_setglobal(L, "arg");
}

// What one protected run does: load a chunk, then call it with arguments.
struct ChunkRun {
  enum class Kind { kText, kFile } kind;
  const std::string* source;              // the chunk's text, or the file's path ("-" standard input)
  const std::vector<std::string>* args;   // for `...`; may be null
  const char* mode = "t";                 // "t" text only, "bt" precompiled chunks too
  const char* name = "=(command line)";   // a text chunk's name in messages
  bool print_results = false;             // the prompt shows what a line returns
};

// Loads the chunk: a text, a file, or standard input; text only unless
// precompiled chunks are allowed.
int LoadChunk(lua_State* L, const ChunkRun& run) {
  if (run.kind == ChunkRun::Kind::kText) {
    return luaL_loadbufferx(L, run.source->data(), run.source->size(), run.name, run.mode);
  }
  return luaL_loadfilex(L, *run.source == "-" ? nullptr : run.source->c_str(), run.mode);
}

// Loads and runs the chunk under MessageHandler. Returns the exit code as
// an integer; an error leaves the Lua error with its message.
int ProtectedMain(lua_State* L) {
  const auto& run = *static_cast<const ChunkRun*>(lua_touserdata(L, 1));
  lua_pushcfunction(L, MessageHandler);
  const int handler = lua_gettop(L);
  if (LoadChunk(L, run) != LUA_OK) {
    // Lua's own words name neither the chunk nor the way out.
    const char* message = lua_tostring(L, -1);
    if (message != nullptr && std::string_view(message).starts_with("attempt to load a binary chunk")) {
      const char* name = run.kind == ChunkRun::Kind::kText ? run.name + 1
                         : *run.source == "-"              ? "stdin"
                                                           : run.source->c_str();
      lua_pushfstring(L, "%s: a precompiled chunk, which runs only with --allow-bytecode", name);
    }
    return lua_error(L);
  }
  int count = 0;
  if (run.args != nullptr) {
    count = static_cast<int>(run.args->size());
    luaL_checkstack(L, count + 3, "too many script arguments");
    for (const std::string& a : *run.args) lua_pushlstring(L, a.data(), a.size());
  }
  if (lua_pcall(L, count, run.print_results ? LUA_MULTRET : 0, handler) != LUA_OK) {
    if (lua_touserdata(L, -1) != &kExitToken) return lua_error(L);
    lua_pushinteger(L, GetExitRecord(L).code);
    lua_pushboolean(L, 1);
    return 2;
  }
  const int results = lua_gettop(L) - handler;
  if (results > 0) {  // the prompt's line: print what it returned
    luaL_checkstack(L, LUA_MINSTACK, "too many results to print");
    lua_getglobal(L, "print");
    lua_insert(L, handler + 1);
    lua_call(L, results, 0);
  }
  lua_pushinteger(L, 0);
  lua_pushboolean(L, 0);
  return 2;
}

// How a chunk's run ended.
enum class Outcome { kDone, kError, kExit };

// Calls the front end's prepare function (the light userdata at 1).
int ProtectedPrepare(lua_State* L) {
  const auto& prepare = *static_cast<const std::function<void(lua_State*)>*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  prepare(L);
  return 0;
}

// Runs `prepare` in a protected call; an error is reported on `err`.
Outcome RunPrepare(lua_State* L, const std::function<void(lua_State*)>& prepare, std::ostream& err, int& code) {
  lua_pushcfunction(L, ProtectedPrepare);
  lua_pushlightuserdata(L, const_cast<std::function<void(lua_State*)>*>(&prepare));
  if (lua_pcall(L, 1, 0, 0) == LUA_OK) return Outcome::kDone;
  const char* message = lua_tostring(L, -1);
  err << "bureau: " << (message != nullptr ? message : "(error object is not a string)") << '\n';
  lua_pop(L, 1);
  code = 1;
  return Outcome::kError;
}

// Runs one chunk. An error is reported on `err` and sets `code` to 1;
// os.exit sets it to its code.
Outcome RunChunk(lua_State* L, const ChunkRun& run, std::ostream& err, int& code) {
  lua_pushcfunction(L, ProtectedMain);
  lua_pushlightuserdata(L, const_cast<ChunkRun*>(&run));
  const int status = lua_pcall(L, 1, 2, 0);
  // os.exit in a finalizer that ran after the chunk's last instruction
  // leaves only the record.
  if (const ExitRecord& record = GetExitRecord(L); record.exiting) {
    lua_settop(L, 0);
    code = record.code;
    return Outcome::kExit;
  }
  if (status == LUA_OK) {
    code = static_cast<int>(lua_tointeger(L, -2));
    lua_pop(L, 2);
    return Outcome::kDone;
  }
  const char* message = lua_tostring(L, -1);
  err << "bureau: " << (message != nullptr ? message : "(error object is not a string)") << '\n';
  err.flush();
  lua_pop(L, 1);
  code = 1;
  return Outcome::kError;
}

// Whether a chunk failed to compile only because it stops short: the line
// read so far is the start of a longer statement.
bool Incomplete(lua_State* L, int status) {
  if (status != LUA_ERRSYNTAX) return false;
  std::size_t len = 0;
  const char* message = lua_tolstring(L, -1, &len);
  constexpr std::string_view kEof = "<eof>";
  return len >= kEof.size() && std::string_view(message + len - kEof.size(), kEof.size()) == kEof;
}

// What the prompt makes of the lines typed so far: an expression to print
// ("return " in front), a statement, or more to read. Returns the chunk to
// run, or nullopt while the statement is incomplete.
std::optional<std::string> CompleteChunk(lua_State* L, const std::string& lines) {
  const std::string as_expression = "return " + lines + ";";
  if (luaL_loadbuffer(L, as_expression.data(), as_expression.size(), "=stdin") == LUA_OK) {
    lua_pop(L, 1);
    return as_expression;
  }
  lua_pop(L, 1);
  const int status = luaL_loadbuffer(L, lines.data(), lines.size(), "=stdin");
  if (Incomplete(L, status)) {
    lua_pop(L, 1);
    return std::nullopt;
  }
  lua_pop(L, 1);
  return lines;  // a syntax error shows when it runs
}

// The interactive prompt: reads statements with line editing (on a
// terminal) and runs them, printing what an expression gives; an error is
// reported and the prompt goes on. Ends at the end of the input, or with
// os.exit, whose code it leaves in `code`.
void RunPrompt(lua_State* L, const char* mode, std::ostream& err, int& code) {
  LineReader reader;
  std::string lines;
  for (;;) {
    std::optional<std::string> line = reader.Read(lines.empty() ? "> " : ">> ");
    if (!line) {
      if (reader.terminal()) std::fputs("\n", stdout);
      std::fflush(stdout);
      return;
    }
    lines += lines.empty() ? *line : "\n" + *line;
    const std::optional<std::string> chunk = CompleteChunk(L, lines);
    if (!chunk) continue;
    reader.Remember(lines);
    lines.clear();
    int chunk_code = 0;
    const Outcome outcome =
        RunChunk(L, ChunkRun{ChunkRun::Kind::kText, &*chunk, nullptr, mode, "=stdin", true}, err, chunk_code);
    std::fflush(stdout);
    if (outcome == Outcome::kExit) {
      code = chunk_code;
      return;
    }
  }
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

int RunLua(host::Runtime& rt, const ScriptOptions& options, std::ostream& err) {
  lua_State* L = NewScriptState(&rt);
  if (L == nullptr) {
    err << "bureau: cannot run Lua: not enough memory for the script host\n";
    return 1;
  }
  ExitRecord record;
  lua_pushlightuserdata(L, &record);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kExitRecordKey);
  const char* mode = options.precompiled_chunks ? "bt" : "t";
  if (options.precompiled_chunks) AllowPrecompiledChunks(L);
  if (options.utf8) InstallUtf8Boundary(L);
  SetArgTable(L, options);
  int code = 0;
  Outcome outcome = Outcome::kDone;
  if (options.prepare) outcome = RunPrepare(L, options.prepare, err, code);
  for (const std::string& chunk : options.chunks) {
    if (outcome != Outcome::kDone) break;
    outcome = RunChunk(L, ChunkRun{ChunkRun::Kind::kText, &chunk, options.script ? nullptr : &options.args, mode},
                       err, code);
  }
  if (outcome == Outcome::kDone && options.script) {
    outcome = RunChunk(L, ChunkRun{ChunkRun::Kind::kFile, &*options.script, &options.args, mode}, err, code);
  }
  if (outcome == Outcome::kDone && options.interactive) RunPrompt(L, mode, err, code);
  err.flush();
  // A finalizer that calls os.exit while the state closes ends the script
  // with its code, as it would have ended the stock interpreter.
  const bool exited = record.exiting;
  lua_close(L);
  if (!exited && record.exiting) code = record.code;
  host::HostSetMemoryLimit(rt, std::nullopt);
  return code;
}

int RunScript(host::Runtime& rt, const std::string& path, const std::vector<std::string>& args,
              std::ostream& err, const std::function<void(lua_State*)>& prepare) {
  ScriptOptions options;
  options.script = path;
  options.args = args;
  options.prepare = prepare;
  return RunLua(rt, options, err);
}

}  // namespace bureau::app
