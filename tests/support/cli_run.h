// Running the `bureau` command line in-process, as a test would from a shell.
#ifndef BUREAU_TESTS_SUPPORT_CLI_RUN_H_
#define BUREAU_TESTS_SUPPORT_CLI_RUN_H_

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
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

// Runs the real program through the shell: `shell` is a command line in
// which $BUREAU names the program, with `input` on standard input. Standard
// output and standard error are caught in files.
inline CliRun RunProgram(const std::string& shell, const std::string& input = "") {
  const std::string base = "/tmp/bureau_program_" + std::to_string(::getpid());
  const std::string in = base + ".in", out = base + ".out", err = base + ".err";
  std::ofstream(in, std::ios::binary) << input;
  const std::string command = "BUREAU='" BUREAU_BINARY "'; export BUREAU; (" + shell + ") <" + in + " >" + out +
                              " 2>" + err;
  const int status = std::system(command.c_str());
  const auto slurp = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  CliRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
  for (const std::string& path : {in, out, err}) std::remove(path.c_str());
  return run;
}

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_SUPPORT_CLI_RUN_H_
