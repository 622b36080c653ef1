#include <cstdio>
#include <iostream>

#include "bureau/cli.h"

int main(int argc, char** argv) {
  return bureau::app::RunCli(argc, argv, std::cin, std::cout, std::cerr);
}
