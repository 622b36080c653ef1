// Running scripts with a screen a person sees: the shipped application
// scripts (`bureau edit`, `bureau kalender`) and `bureau run`, on the real
// terminal or headless (--keys, --dump).
#ifndef BUREAU_APP_SHIPPED_SCRIPTS_H_
#define BUREAU_APP_SHIPPED_SCRIPTS_H_

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lua_host.h"
#include "host/runtime.h"

namespace bureau::app {

// How a script meets its user.
struct Presentation {
  // Keys come from this file in the key notation ("-": standard input)
  // instead of the terminal; empty for the terminal.
  std::string keys_file;
  bool dump = false;       // print the final screen at the end
  bool dump_ansi = false;  // ... with its colours as ANSI sequences
};

// Takes the presentation options off the front of `args` (--keys FILE,
// --keys=FILE, --dump, --dump=ansi, --dump=text; "--" ends them and is
// dropped); the first other argument and the rest stay for the script.
// False, with `error` set, for an option without its value.
bool TakePresentationOptions(std::vector<std::string>& args, Presentation& presentation, std::string& error);

// The path of the shipped script `name`.lua: BUREAU_SCRIPT_DIR when set;
// the source tree's apps/scripts when the program lies in its build
// folder; otherwise the installed data folder (<prefix>/share/bureau/scripts
// beside the program's bin folder, then the configured one). nullopt when
// it is not there.
std::optional<std::string> FindShippedScript(std::string_view name);

// Runs the script with present(), read_key() and screen_cursor() besides
// the usual script interface. The terminal is taken over only when the
// script first presents or reads a key, and is given back on every way
// out (the end, an error, Ctrl-C, a lost terminal) before anything is
// reported. Returns the script's exit code: 0, 1 for an error, the code
// given to os.exit, 128 + the signal when one stopped it, 2 for unusable
// options.
// `options` are those of RunLua (chunks, the script, the prompt...).
int RunPresentedScript(host::Runtime& rt, ScriptOptions options, const Presentation& presentation, std::istream& in,
                       std::ostream& out, std::ostream& err);

// `bureau NAME [--keys FILE] [--dump[=ansi]] [ARG...]` for a shipped script.
int RunShippedScript(host::Runtime& rt, std::string_view name, std::vector<std::string> args, std::istream& in,
                     std::ostream& out, std::ostream& err);

}  // namespace bureau::app

#endif  // BUREAU_APP_SHIPPED_SCRIPTS_H_
