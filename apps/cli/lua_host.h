// The Lua 5.4 script host: `bureau run SCRIPT.lua [ARG...]`.
#ifndef BUREAU_APP_LUA_HOST_H_
#define BUREAU_APP_LUA_HOST_H_

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/runtime.h"

struct lua_State;

namespace bureau::app {

// A Lua state with the standard libraries and the script interface (see
// lua_library.h) installed as globals: every function of the runtime's table
// as a global and a field of `bureau`, and date, Array, ref, the screen
// functions, set_memory_limit and to_utf8; `require "bureau"` gives the
// library table. The natives run on `rt`, which must outlive the state; a
// null `rt` gives the state a runtime of its own with every native function.
// os.exit ends the running script with its code (see RunScript) instead of
// ending the process. Null when there is no memory for it. Close it with
// lua_close.
lua_State* NewScriptState(host::Runtime* rt);

// Runs the script with `args` in the global `arg` (arg[0] the script's path,
// arg[1]... the arguments) and every native function as a global and a field
// of the table `bureau`. Errors are reported on `err` with file and line.
// Returns 0 when the script ran to its end, 1 on an error (an unreadable
// script included), or the code the script gave os.exit. The memory limit a
// script set with set_memory_limit is lifted when it ends. `prepare`, when
// given, is called with the new state before the script is loaded, to add
// functions of a front end (in a protected call: a Lua error it raises is
// reported like the script's).
int RunScript(host::Runtime& rt, const std::string& path, const std::vector<std::string>& args,
              std::ostream& err, const std::function<void(lua_State*)>& prepare = {});

// What `bureau run` is to run, as the stock interpreter takes it.
struct ScriptOptions {
  std::vector<std::string> chunks;    // -e CHUNK, run in order before the script
  std::optional<std::string> script;  // the script's path; "-" is standard input
  // The script's arguments: arg[1]..., and its `...`; without a script, the
  // -e chunks' (their `...`).
  std::vector<std::string> args;
  std::vector<std::string> before;    // the words before the script: arg[-n]..arg[-1]
  bool interactive = false;           // -i: a prompt once the script has run
  bool utf8 = false;                  // --utf8: the script works in UTF-8 (see InstallUtf8Boundary)
  // --allow-bytecode: the script, the chunks and load() may be precompiled
  // chunks, which Lua runs unchecked (a damaged one crashes the program).
  // Without it they are text only.
  bool precompiled_chunks = false;
  // A front end's functions, added before anything runs (see RunScript).
  std::function<void(lua_State*)> prepare;
};

// Runs the chunks, then the script, then the prompt, each only when the one
// before ended well. Without a script, arg[0] is the first word before it
// (the program's name), the arguments follow from arg[1] and the other
// words before them stand at arg[-1], arg[-2], ... Errors are reported
// on `err`; returns 0, 1 on an error, or the code given os.exit.
int RunLua(host::Runtime& rt, const ScriptOptions& options, std::ostream& err);


}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_HOST_H_
