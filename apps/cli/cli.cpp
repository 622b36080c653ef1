#include "cli/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/lua_host.h"
#include "cli/shipped_scripts.h"
#include "cli/document_commands.h"
#include "cli/letter_commands.h"
#include "cli/address_commands.h"
#include "host/call_frame.h"
#include "host/function_table.h"
#include "host/host.h"
#include "natives/natives.h"

namespace bureau::app {
namespace {

constexpr const char* kUsageHead =
    "usage: bureau <command> [options] [arguments]\n"
    "       bureau --version | --help | help <command>\n"
    "\n"
    "commands:\n";
constexpr const char* kUsageTail =
    "\n"
    "'bureau help <command>' tells more about a command; 'man bureau' tells all.\n";

constexpr const char* kCallHelp =
    "usage: bureau call [--typed] [--] NAME [ARG...]\n"
    "       bureau call --batch [--typed] < LINES\n"
    "\n"
    "Calls the native function NAME (any case) with the arguments and prints its result.\n"
    "Options go before NAME; a word after it that looks like an option is an error (write\n"
    "s:--word for such a text, or put -- before it).\n"
    "Arguments:\n"
    "  5  -1  5.9       a number\n"
    "  .T.  .F.         a logical\n"
    "  2008-05-01       a date (the text is kept: 1500-02-29 of the Julian calendar passes)\n"
    "  03.10.2025       a date too, as German users write it (DD.MM.YYYY)\n"
    "  d:               the empty date\n"
    "  s:TEXT           the text TEXT, even when it looks like something else (s:5)\n"
    "  nil              NIL\n"
    "  anything else    a text (UTF-8, converted to code page 437)\n"
    "--typed prints the result with its type: N:5  L:.T.  D:2008-05-01  C:text  NIL\n"
    "--batch reads lines 'NAME ARG ARG...' (quote texts with blanks: 'a b' or \"a b\")\n"
    "        and writes one result line for each; a failing line prints E:<message>.\n"
    "        Blank lines and lines starting with # are passed over without an answer.\n"
    "        A failing line does not stop the batch: every later line is still called\n"
    "        and answered (keep-going), and the exit code is then 1.\n"
    "        What a function shows on standard output goes to standard error.\n"
    "        A line may hold up to 1,048,576 bytes; a longer one prints E:.\n"
    "        The library keeps its state from line to line. In result texts a line\n"
    "        feed prints as \\n, a carriage return as \\r and a backslash as \\\\.\n"
    "Exit codes: 0 success, 1 standard output cannot be written or a batch line failed,\n"
    "2 usage error or unknown function, 3 run-time error.\n";

constexpr const char* kRunHelp =
    "usage: bureau run [--utf8] [--allow-bytecode] [-e CHUNK]... [-i] [--] [SCRIPT.lua | -] [ARG...]\n"
    "\n"
    "Runs Lua 5.4: first every -e CHUNK in order, then the script (- reads it from\n"
    "standard input) with the arguments, then, with -i, an interactive prompt with line\n"
    "editing and history (end it with Ctrl-D). Every native function is a global of its\n"
    "name and a field of the table 'bureau'. As with the stock interpreter, the global\n"
    "'arg' holds the script in arg[0], its arguments in arg[1]..., and the words before\n"
    "the script in arg[-1], arg[-2]...; without a script arg[0] is 'bureau'.\n"
    "Options end at the script's name: the words after it are the script's. After -e the\n"
    "words are the chunks' arguments (arg[1]..., and their ...) unless the first is -, ends\n"
    "in .lua or follows --: then it is the script.\n"
    "--utf8  the script works in UTF-8: texts passed to native functions are converted\n"
    "        to code page 437 and texts they return back to UTF-8, as with 'bureau call';\n"
    "        without it a script's texts are code page 437 bytes (see from_utf8, to_utf8).\n"
    "--allow-bytecode  also run precompiled chunks (the script, -, load, dofile, require).\n"
    "        Unsafe: Lua does not check them, and a damaged one crashes the program.\n"
    "        Without it only source text is run.\n"
    "See docs/scripting.md.\n"
    "Exit codes: 0 success, 1 script error or standard output cannot be written, 2 usage error.\n";

constexpr const char* kListHelp =
    "usage: bureau list\n"
    "\n"
    "Prints the name of every native function, one per line.\n";

constexpr const char* kHelpHelp =
    "usage: bureau help [COMMAND]\n"
    "\n"
    "Tells how to use the program, or one of its commands.\n";

// Reports that standard output could not take what was written to it (a
// full disk, /dev/full, a closed pipe), with the system's reason when the
// failing write left one in errno. Returns the exit code.
int OutputFailed(std::ostream& err, const char* command) {
  err << "bureau " << command << ": cannot write to standard output";
  if (errno != 0) err << ": " << std::strerror(errno);
  err << '\n';
  return kExitOutputFailed;
}

// Flushes the stream; false when it failed, the reason in errno. A stream
// that failed before keeps the reason its failing write left.
bool Flush(std::ostream& out) {
  if (!out) return false;
  errno = 0;
  return static_cast<bool>(out.flush());
}

// The outcome of one call: the result text, or an error and its exit code.
struct CallOutcome {
  std::string text;
  std::string error;
  int exit_code = kExitOk;
};

CallOutcome CallNamed(host::Runtime& rt, const std::string& name, const std::vector<std::string>& words,
                      bool typed, host::CallFrame& frame) {
  CallOutcome outcome;
  const host::NativeEntry* entry = rt.functions().Find(name);
  if (entry == nullptr) {
    std::vector<std::string> names;
    for (const host::NativeEntry* e : rt.functions().entries()) names.emplace_back(e->name);
    const std::string guess = DidYouMean(name, names);
    outcome.error = "unknown function '" + name + "'" + (guess.empty() ? " (see 'bureau list')" : guess);
    outcome.exit_code = kExitUsage;
    return outcome;
  }
  frame.Clear();
  for (const std::string& w : words) {
    std::string why;
    auto value = ParseArgument(w, why);
    if (!value) {
      outcome.error = "argument " + std::to_string(frame.count() + 1) + " of " + entry->name + ": " + why;
      outcome.exit_code = kExitUsage;
      return outcome;
    }
    frame.AddValue(std::move(*value));
  }
  try {
    outcome.text = FormatValue(host::CallNative(rt, entry->function, frame), typed);
  } catch (const host::HostRuntimeError& e) {
    outcome.error = std::string(entry->name) + ": run-time error " + std::to_string(e.code()) + ": " + e.what();
    outcome.exit_code = kExitRuntimeError;
  }
  frame.Clear();
  return outcome;
}

// Keeps a batch result on one line.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// Reads the next line, without its line feed, into `line`: at most
// kMaxBatchLine bytes of it, the rest read and dropped, `too_long` telling.
// False at the end of the input.
bool ReadBatchLine(std::istream& in, std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  std::streambuf& buffer = *in.rdbuf();
  bool any = false;
  for (int c; (c = buffer.sbumpc()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') return true;
    if (line.size() < kMaxBatchLine) line.push_back(static_cast<char>(c));
    else too_long = true;
  }
  return any;
}

// Sends what native functions write to standard output (SCRREAD of a text
// file) to another stream while it lives.
class StandardOutputTo {
 public:
  StandardOutputTo(host::Runtime& rt, std::ostream& out) : rt_(rt), saved_(rt.standard_output()) {
    rt.set_standard_output(&out);
  }
  ~StandardOutputTo() { rt_.set_standard_output(saved_); }
  StandardOutputTo(const StandardOutputTo&) = delete;
  StandardOutputTo& operator=(const StandardOutputTo&) = delete;

 private:
  host::Runtime& rt_;
  std::ostream* saved_;
};

// Whether a batch line holds no call: blank, or a comment.
bool PassedOver(std::string_view line) {
  const auto first = line.find_first_not_of(" \t\r");
  return first == std::string_view::npos || line[first] == '#';
}

int RunBatch(host::Runtime& rt, bool typed, std::istream& in, std::ostream& out, std::ostream& err) {
  // Results go out in blocks while more input waits, and are flushed
  // before the batch waits for input, so that a program driving the batch
  // line by line gets each answer at once.
  in.tie(nullptr);
  // Standard output carries exactly one line per input line; what a
  // function shows on standard output goes to standard error, where a
  // person still sees it and the driving program need not parse it.
  const StandardOutputTo shown(rt, err);
  host::CallFrame frame;
  std::string line;
  std::vector<std::string> words;
  bool failed = false;
  while (true) {
    if (in.rdbuf()->in_avail() <= 0 && !Flush(out)) return OutputFailed(err, "call");
    bool too_long = false;
    bool more = false;
    errno = 0;
    try {
      more = ReadBatchLine(in, line, too_long);
    } catch (const std::exception& e) {  // standard input is a folder, or a device failed
      err << "bureau call: cannot read standard input: " << (errno != 0 ? std::strerror(errno) : e.what()) << '\n';
      Flush(out);
      return kExitBatchLineFailed;
    }
    if (!more) break;
    if (too_long) {
      out << "E:line longer than " << kMaxBatchLine << " bytes\n";
      failed = true;
      continue;
    }
    if (PassedOver(line)) continue;
    std::string why;
    if (!SplitWords(line, words, why)) {
      out << "E:" << why << '\n';
      failed = true;
      continue;
    }
    const std::string name = words.front();
    words.erase(words.begin());
    const CallOutcome outcome = CallNamed(rt, name, words, typed, frame);
    if (outcome.error.empty()) {
      out << OneLine(outcome.text) << '\n';
    } else {
      out << "E:" << OneLine(outcome.error) << '\n';
      failed = true;
    }
    // A full buffer is written out on the way: that write may fail too.
    if (!out) return OutputFailed(err, "call");
  }
  if (!Flush(out)) return OutputFailed(err, "call");
  return failed ? kExitBatchLineFailed : kExitOk;
}

int RunCall(host::Runtime& rt, const std::vector<std::string>& args, Streams& io) {
  CLI::App app;
  bool typed = false, batch = false;
  app.add_flag("--typed", typed);
  app.add_flag("--batch", batch);
  app.prefix_command();  // the function's name ends the options
  if (const int code = ParseCommand(app, "call", kCallHelp, args, io, true); code >= 0) return code;
  std::vector<std::string> rest = app.remaining();
  bool ended = !rest.empty() && rest.front() == "--";
  if (ended) rest.erase(rest.begin());
  if (!ended && !rest.empty() && LooksLikeOption(rest.front())) {
    const std::string name = rest.front().substr(0, rest.front().find('='));
    return UsageError(io, "call", "unknown option '" + name + "'" + DidYouMean(name, OptionNames(app)));
  }
  if (batch) {
    if (!rest.empty()) return UsageError(io, "call --batch", "takes no function name; the calls come on standard input");
    return RunBatch(rt, typed, io.in, io.out, io.err);
  }
  if (rest.empty()) return UsageError(io, "call", "missing function name");
  std::vector<std::string> words;
  for (auto it = rest.begin() + 1; it != rest.end(); ++it) {
    if (!ended && *it == "--") {
      ended = true;
      continue;
    }
    if (!ended && it->rfind("--", 0) == 0 && LooksLikeOption(*it)) {
      return UsageError(io, "call", "option '" + *it + "' after the function name: options go before it (for the text, write s:" + *it + ")");
    }
    words.push_back(*it);
  }
  host::CallFrame frame;
  const CallOutcome outcome = CallNamed(rt, rest.front(), words, typed, frame);
  if (!outcome.error.empty()) {
    io.err << "bureau call: " << outcome.error << '\n';
    return outcome.exit_code;
  }
  io.out << outcome.text << '\n';
  return Flush(io.out) ? kExitOk : OutputFailed(io.err, "call");
}

int RunList(host::Runtime&, const std::vector<std::string>& args, Streams& io) {
  CLI::App app;
  if (const int code = ParseCommand(app, "list", kListHelp, args, io); code >= 0) return code;
  for (const host::NativeEntry& e : natives::AllNatives()) io.out << e.name << '\n';
  return Flush(io.out) ? kExitOk : OutputFailed(io.err, "list");
}

int RunRun(host::Runtime& rt, const std::vector<std::string>& args, Streams& io) {
  CLI::App app;
  ScriptOptions options;
  app.add_option("-e", options.chunks)->allow_extra_args(false)->type_size(1);
  app.add_flag("-i", options.interactive);
  app.add_flag("--utf8", options.utf8);
  app.add_flag("--allow-bytecode", options.precompiled_chunks);
  app.prefix_command();  // the script's name ends the options
  if (const int code = ParseCommand(app, "run", kRunHelp, args, io, true); code >= 0) return code;
  std::vector<std::string> rest = app.remaining();
  // The words before the script, as the stock interpreter keeps them.
  options.before = {"bureau", "run"};
  options.before.insert(options.before.end(), args.begin(), args.end() - static_cast<long>(rest.size()));
  bool ended = false;
  if (!rest.empty() && rest.front() == "--") {
    options.before.push_back("--");
    rest.erase(rest.begin());
    ended = true;
  } else if (!rest.empty() && LooksLikeOption(rest.front())) {
    const std::string name = rest.front().substr(0, rest.front().find('='));
    return UsageError(io, "run", "unknown option '" + name + "'" + DidYouMean(name, OptionNames(app)));
  }
  // After -e the words are the chunks' arguments, unless the first names a
  // script: `-`, a name ending in .lua, or any word after `--`.
  const bool names_script = !rest.empty() && (options.chunks.empty() || ended || rest.front() == "-" ||
                                              rest.front().ends_with(".lua"));
  if (names_script) {
    options.script = rest.front();
    options.args.assign(rest.begin() + 1, rest.end());
  } else {
    options.args = rest;
  }
  if (!options.script && options.chunks.empty() && !options.interactive) {
    return UsageError(io, "run", "missing script (give SCRIPT.lua, - for standard input, -e CHUNK or -i)");
  }
  if (!Flush(io.out)) return OutputFailed(io.err, "run");
  // Lua's print and io.write go to C's stdout, not to `out`.
  std::clearerr(stdout);
  // A script gets the terminal functions (present, read_key); the prompt
  // reports each error as it comes, so it runs without them.
  const int code = options.interactive ? RunLua(rt, options, io.err)
                                       : RunPresentedScript(rt, options, Presentation{}, io.in, io.out, io.err);
  errno = 0;
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout) && Flush(io.out);
  if (written) return code;
  // The script's own failure, if any, is the one to report by its code.
  const int failed = OutputFailed(io.err, "run");
  return code != kExitOk ? code : failed;
}

int RunHelp(host::Runtime& rt, const std::vector<std::string>& args, Streams& io);

constexpr const char* kEditHelp =
    "usage: bureau edit [--keys FILE] [--dump[=ansi]] [FILE]\n"
    "\n"
    "The word processor in the terminal: opens the document FILE (a new one when it does\n"
    "not exist; a plain-text FILE is imported). F1 lists every key, F2 saves, F10 quits.\n"
    "--keys FILE feeds keys in the key notation ('-' standard input) instead of the\n"
    "terminal; --dump prints the final screen (--dump=ansi with its colours).\n"
    "See docs/applications.md.\n";

constexpr const char* kKalenderHelp =
    "usage: bureau kalender [--keys FILE] [--dump[=ansi]] [--land XX] [YEAR]\n"
    "       bureau kalender --text [YEAR] [--land XX] [--legal]\n"
    "       bureau kalender --ics FILE [YEAR] [--land XX] [--legal]\n"
    "\n"
    "The appointment planner's calendar: month and year views with week numbers and the\n"
    "named days; --text lists the year's named days, --ics writes them as iCalendar.\n"
    "'bureau kalender --help' tells all its options. See docs/applications.md.\n";

// The shipped application scripts take their own options (--help included).
int RunEdit(host::Runtime& rt, const std::vector<std::string>& args, Streams& io) {
  return RunShippedScript(rt, "edit", args, io.in, io.out, io.err);
}

int RunKalender(host::Runtime& rt, const std::vector<std::string>& args, Streams& io) {
  // The address book's birthdays show in the calendar: the default book,
  // when it exists and no other is named.
  std::vector<std::string> with_book = args;
  const bool named = std::any_of(args.begin(), args.end(),
                                 [](const std::string& a) { return a == "--db" || a.starts_with("--db="); });
  if (!named) {
    const std::string book = DefaultAddressFile();
    if (!book.empty() && ::access(book.c_str(), F_OK) == 0) {
      with_book.push_back("--db");
      with_book.push_back(book);
    }
  }
  return RunShippedScript(rt, "kalender", with_book, io.in, io.out, io.err);
}

// One command of the program: its name, a line for the usage, its help
// text and what runs it with the words after its name.
struct Command {
  const char* name;
  const char* summary;
  const char* help;
  int (*run)(host::Runtime& rt, const std::vector<std::string>& args, Streams& io);
};

const Command kCommands[] = {
    {"call",
     "call [--typed] NAME [ARG...]   call one native function and print its result\n"
     "  call --batch [--typed]         call functions named on standard input, one per line",
     kCallHelp, RunCall},
    {"run", "run [-e CHUNK] [-i] [SCRIPT.lua|-] [ARG...]   run Lua with the native functions", kRunHelp, RunRun},
    {"list", "list                           print every native function's name", kListHelp, RunList},
    {"edit", "edit [FILE]                    the word processor (see docs/applications.md)", kEditHelp, RunEdit},
    {"kalender", "kalender [YEAR]                the calendar (see docs/applications.md)", kKalenderHelp,
     RunKalender},
    {"convert", "convert --to-text|--to-doc|--to-pdf|--to-html IN OUT   convert a document or plain text",
     kConvertHelp, RunConvert},
    {"print", "print DOC --codes FILE|--pdf   write the printer byte stream of a document, or a PDF",
     kPrintHelp, RunPrint},
    {"adressen", "adressen [--import|--export FILE | --list]   the address book (see docs/addresses.md)",
     kAdressenHelp, RunAdressen},
    {"serienbrief", "serienbrief TEMPLATE --daten FILE.csv -d DIR|--pdf OUT|--print   a form letter to each record",
     kSerienbriefHelp, RunSerienbrief},
    {"help", "help [COMMAND]                 tell how to use a command", kHelpHelp, RunHelp},
};

const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const Command& c : kCommands) names.emplace_back(c.name);
  return names;
}

void PrintUsage(std::ostream& out) {
  out << kUsageHead;
  for (const Command& c : kCommands) out << "  " << c.summary << '\n';
  out << kUsageTail;
}

int UnknownCommand(Streams& io, const std::string& name) {
  return UsageError(io, "", "unknown command '" + name + "'" + DidYouMean(name, CommandNames()));
}

int RunHelp(host::Runtime&, const std::vector<std::string>& args, Streams& io) {
  CLI::App app;
  std::vector<std::string> topic;
  app.add_option("command", topic);
  if (const int code = ParseCommand(app, "help", kHelpHelp, args, io); code >= 0) return code;
  if (topic.size() > 1) return UsageError(io, "help", "give one command");
  errno = 0;
  if (topic.empty()) {
    PrintUsage(io.out);
  } else if (const Command* c = FindCommand(topic.front())) {
    io.out << c->help;
  } else {
    return UnknownCommand(io, topic.front());
  }
  return Flush(io.out) ? kExitOk : OutputFailed(io.err, "help");
}

}  // namespace

int RunCli(host::Runtime& rt, int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err,
           int out_fd) {
  Streams io{in, out, err, out_fd};
  CLI::App app;
  bool version = false;
  app.add_flag("--version", version);
  app.prefix_command();  // the command's name ends the program's own options
  if (const int code = ParseCommand(app, "", "", {argv + std::min(argc, 1), argv + argc}, io, true); code == 0) {
    errno = 0;
    PrintUsage(out);
    return Flush(out) ? kExitOk : OutputFailed(err, "help");
  } else if (code > 0) {
    return code;
  }
  if (version) {
    errno = 0;
    out << "bureau " << BUREAU_VERSION << '\n';
    return Flush(out) ? kExitOk : OutputFailed(err, "--version");
  }
  std::vector<std::string> rest = app.remaining();
  if (rest.empty()) {
    PrintUsage(err);
    return kExitUsage;
  }
  if (LooksLikeOption(rest.front())) {
    return UsageError(io, "", "unknown option '" + rest.front() + "'" + DidYouMean(rest.front(), {"--help", "--version"}));
  }
  const Command* command = FindCommand(rest.front());
  if (command == nullptr) return UnknownCommand(io, rest.front());
  return command->run(rt, std::vector<std::string>(rest.begin() + 1, rest.end()), io);
}

}  // namespace bureau::app
