/*
 * Puts shared option parsing, help output and usage messages on top of CLI11. A command registers
 * its options and calls ParseCommand: a negative result means carry on, any other is the exit code
 * to return. Words CLI11 does not know are collected instead of raising its own error, so that a
 * misspelt option can be answered with a hint found by edit distance.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ostream>

namespace bureau::app {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The optimal string alignment distance between two words, letters
// compared without case.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; row 0 and
  // column 0 compare with the empty word.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);  // two letters swapped
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string_view WithoutDashes(std::string_view word) {
  while (!word.empty() && word.front() == '-') word.remove_prefix(1);
  return word;
}

}  // namespace

std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  // Dashes tell nothing: "-x" is no near miss of "-e".
  word = WithoutDashes(word);
  // A word of a length no candidate comes near costs no table.
  const std::string* best = nullptr;
  // Starting at 3 admits at most two edits. A later candidate must be strictly nearer, so the
  // first one wins a tie.
  std::size_t best_distance = 3;
  for (const std::string& candidate : candidates) {
    const std::string_view c = WithoutDashes(candidate);
    const std::size_t gap = c.size() > word.size() ? c.size() - word.size() : word.size() - c.size();
    // Each letter of difference in length costs at least one edit, so the distance cannot be below
    // the gap.
    if (gap >= best_distance) continue;
    const std::size_t distance = EditDistance(word, c);
    // The second test stops short words from matching by being replaced whole: x against e costs
    // 1, which is not below the length 1.
    if (distance < best_distance && distance < word.size()) {
      best = &candidate;
      best_distance = distance;
    }
  }
  return best != nullptr ? " (did you mean '" + *best + "'?)" : std::string();
}

bool LooksLikeOption(std::string_view word) {
  if (word.size() < 2 || word[0] != '-' || word == "--") return false;
  const std::string_view rest = word.substr(word[1] == '-' ? 2 : 1);
  // A digit or dot after the dashes marks a number, so -5 and -.5 can be passed as arguments.
  return !rest.empty() && !(std::isdigit(static_cast<unsigned char>(rest[0])) || rest[0] == '.');
}

std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& n : option->get_lnames()) names.push_back("--" + n);
    for (const std::string& n : option->get_snames()) names.push_back("-" + n);
  }
  return names;
}

int UsageError(Streams& io, std::string_view command, std::string_view message) {
  io.err << "bureau";
  if (!command.empty()) io.err << ' ' << command;
  io.err << ": " << message << "\nTry 'bureau help";
  if (!command.empty()) io.err << ' ' << command;
  io.err << "'.\n";
  return 2;
}

int ParseCommand(CLI::App& app, const char* command, const char* help, const std::vector<std::string>& args,
                 Streams& io, bool extras_allowed) {
  app.set_help_flag("-h,--help");
  app.allow_extras();
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // Cleared so that a reason reported below does not stem from an earlier call.
    errno = 0;
    io.out << help << std::flush;
    if (io.out) return 0;
    io.err << "bureau" << (*command != '\0' ? " " : "") << command << ": cannot write to standard output";
    if (errno != 0) io.err << ": " << std::strerror(errno);
    io.err << '\n';
    return 1;
  } catch (const CLI::ParseError& e) {
    return UsageError(io, command, e.what());
  }
  // The caller then judges the leftover words itself, through app.remaining().
  if (extras_allowed) return -1;
  // Options are looked for first: given a stray word and then --foo=1, the message names --foo.
  for (const std::string& extra : app.remaining()) {
    if (LooksLikeOption(extra)) {
      const std::string name = extra.substr(0, extra.find('='));
      return UsageError(io, command, "unknown option '" + name + "'" + DidYouMean(name, OptionNames(app)));
    }
  }
  if (!app.remaining().empty()) return UsageError(io, command, "unexpected word '" + app.remaining().front() + "'");
  return -1;
}

}  // namespace bureau::app
