#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "cli/cli.h"
#include "cli/exit_codes.h"
#include "document/files.h"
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

// A signal that ends the program removes the temporaries of the files it
// was writing, then ends it as the signal would have (a shell sees 128 + n).
extern "C" void EndOnSignal(int signal) {
  bureau::document::RemoveTemporaryFiles();
  // The handler is reset already (SA_RESETHAND); the signal, blocked while
  // it runs, arrives as it returns.
  ::raise(signal);
}

// Catches the signals that ask the program to end, but none that its
// parent had it ignore (nohup, a background job). A script run keeps its
// own handlers meanwhile (cli/shipped_scripts.cpp).
void RemoveTemporariesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RemoveTemporariesOnSignals();
  // The streams keep buffers of their own; what native functions write to
  // standard output directly flushes std::cout first (HostWriteStdout).
  std::ios::sync_with_stdio(false);
  int code = 0;
  // Every command reports its own failures; what escapes one still ends
  // in a message and an exit code rather than an abort.
  try {
    bureau::host::Runtime rt(bureau::natives::AllNatives());
    code = bureau::app::RunCli(rt, argc, argv, std::cin, std::cout, std::cerr, STDOUT_FILENO);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "bureau: not enough memory\n");
    code = bureau::app::kExitRuntimeError;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bureau: %s\n", e.what());
    code = bureau::app::kExitScriptError;
  } catch (...) {
    std::fprintf(stderr, "bureau: an unexpected failure\n");
    code = bureau::app::kExitScriptError;
  }
  // A command that failed has said why already.
  const bool ok = code == bureau::app::kExitOk;
  if (!CloseStandardOutput(ok) && ok) code = bureau::app::kExitOutputFailed;
  return code;
}
