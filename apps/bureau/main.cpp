#include <cstdio>
#include <iostream>

#include "bureau/cli.h"

int main(int argc, char** argv) {
  // The streams keep buffers of their own; what native functions write to
  // standard output directly flushes std::cout first (HostWriteStdout).
  std::ios::sync_with_stdio(false);
  return bureau::app::RunCli(argc, argv, std::cin, std::cout, std::cerr);
}
