// Running the `bureau` command line in-process, as a test would from a shell.
#ifndef BUREAU_TESTS_SUPPORT_CLI_RUN_H_
#define BUREAU_TESTS_SUPPORT_CLI_RUN_H_

#include <sstream>
#include <string>
#include <vector>

#include "bureau/cli.h"
#include "support/test_runtime.h"

namespace bureau::testing {

struct CliRun {
  int code;
  std::string out, err;
};

// Runs `bureau ARGS...` with `input` on standard input.
inline CliRun RunBureau(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), "bureau");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = app::RunCli(TestRuntime(), static_cast<int>(argv.size()), argv.data(), in, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_SUPPORT_CLI_RUN_H_
