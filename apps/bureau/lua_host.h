// The Lua 5.4 script host: `bureau run SCRIPT.lua [ARG...]`.
#ifndef BUREAU_APP_LUA_HOST_H_
#define BUREAU_APP_LUA_HOST_H_

#include <iosfwd>
#include <string>
#include <vector>

namespace bureau::app {

// Runs the script with `args` in the global `arg` (arg[0] the script's path,
// arg[1]... the arguments) and every native function as a global and a field
// of the table `bureau`. Errors are reported on `err` with file and line.
// Returns 0 when the script ran to its end, 1 on an error.
int RunScript(const std::string& path, const std::vector<std::string>& args, std::ostream& err);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_HOST_H_
