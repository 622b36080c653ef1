#include <cstdio>
#include <iostream>

#include "bureau/cli.h"
#include "host/runtime.h"
#include "natives/natives.h"

int main(int argc, char** argv) {
  // The streams keep buffers of their own; what native functions write to
  // standard output directly flushes std::cout first (HostWriteStdout).
  std::ios::sync_with_stdio(false);
  bureau::host::Runtime rt(bureau::natives::AllNatives());
  return bureau::app::RunCli(rt, argc, argv, std::cin, std::cout, std::cerr);
}
