// The `bureau` command line: calling native functions one at a time or in a
// batch, listing them, and running Lua scripts.
#ifndef BUREAU_APP_CLI_H_
#define BUREAU_APP_CLI_H_

#include <cstddef>
#include <iosfwd>

#include "cli/exit_codes.h"
#include "host/runtime.h"

namespace bureau::app {

// The longest line `call --batch` takes, in bytes: a line holds a call and
// its arguments, and the longest text a native takes is far shorter. A
// longer line is read to its end and answered with an error, so that one
// huge line cannot take the memory of several copies of itself.
inline constexpr std::size_t kMaxBatchLine = std::size_t{1} << 20;

// Runs the command line `argv` against the runtime and returns the exit
// code. `out_fd` is the descriptor behind `out` when `out` is the process's
// standard output (see Streams).
int RunCli(host::Runtime& rt, int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err,
           int out_fd = -1);

}  // namespace bureau::app

#endif  // BUREAU_APP_CLI_H_
