// What every command of the `bureau` program shares: its streams, parsing
// its options with CLI11 into usage errors that say what went wrong, and
// the "did you mean" of a misspelt word.
#ifndef BUREAU_APP_COMMAND_LINE_H_
#define BUREAU_APP_COMMAND_LINE_H_

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace bureau::app {

// The standard streams a command reads and writes.
struct Streams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // The descriptor `out` writes to, when it is the process's standard
  // output; -1 for a stream of its own (in memory, in the tests).
  int out_fd = -1;
};

// " (did you mean 'X'?)" for the candidate nearest to `word` (letters
// compared without case, at most two edits away and fewer than the word
// has); empty when none is near.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates);

// Whether a word is meant as an option: "-x", "--name", but not "-", "--",
// nor a negative number.
bool LooksLikeOption(std::string_view word);

// Parses `args` (the words after the command's name) into `app`, whose
// options the command has set up. `-h` and `--help` print `help` on
// standard output. Words the app does not take are left in app.remaining()
// when `extras_allowed`; otherwise an unknown option or a word too many is
// a usage error. Returns -1 when the command goes on, else the exit code:
// 0 after the help (1 when it could not be written), 2 after a usage error
// (said on standard error with a pointer to the help).
int ParseCommand(CLI::App& app, const char* command, const char* help, const std::vector<std::string>& args,
                 Streams& io, bool extras_allowed = false);

// Reports a usage error of `command` and returns 2.
int UsageError(Streams& io, std::string_view command, std::string_view message);

// The long and short names of the app's options ("--typed", "-o").
std::vector<std::string> OptionNames(const CLI::App& app);

}  // namespace bureau::app

#endif  // BUREAU_APP_COMMAND_LINE_H_
