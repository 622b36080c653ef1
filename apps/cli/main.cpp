#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/cli.h"
#include "host/runtime.h"
#include "natives/natives.h"

namespace {

// Writes out and closes standard output: a full disk may show only then.
// A standard output closed before the program started and never written to
// is no failure. Returns whether all went well; says why not when asked.
bool CloseStandardOutput(bool report) {
  errno = 0;
  std::cout.flush();
  bool ok = static_cast<bool>(std::cout) && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (ok && std::fclose(stdout) != 0 && errno != EBADF) ok = false;
  if (!ok && report) {
    std::fprintf(stderr, "bureau: cannot write to standard output%s%s\n", errno != 0 ? ": " : "",
                 errno != 0 ? std::strerror(errno) : "");
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // The streams keep buffers of their own; what native functions write to
  // standard output directly flushes std::cout first (HostWriteStdout).
  std::ios::sync_with_stdio(false);
  int code = 0;
  {
    bureau::host::Runtime rt(bureau::natives::AllNatives());
    code = bureau::app::RunCli(rt, argc, argv, std::cin, std::cout, std::cerr, STDOUT_FILENO);
  }
  // A command that failed has said why already.
  const bool ok = code == bureau::app::kExitOk;
  if (!CloseStandardOutput(ok) && ok) code = bureau::app::kExitOutputFailed;
  return code;
}
