#include "bureau/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bureau/arguments.h"
#include "bureau/lua_host.h"
#include "bureau/shipped_scripts.h"
#include "bureau/transfer_commands.h"
#include "host/call_frame.h"
#include "host/function_table.h"
#include "host/host.h"
#include "natives/natives.h"

namespace bureau::app {
namespace {

constexpr const char* kUsage =
    "usage: bureau <command> [options]\n"
    "\n"
    "commands:\n"
    "  call [--typed] NAME [ARG...]   call one native function and print its result\n"
    "  call --batch [--typed]         call functions named on standard input, one per line\n"
    "  run SCRIPT.lua [ARG...]        run a Lua script with the native functions\n"
    "  list                           print every native function's name\n"
    "  edit [FILE]                    the word processor (see docs/applications.md)\n"
    "  kalender [YEAR]                the calendar (see docs/applications.md)\n"
    "  convert --to-text|--to-doc IN OUT   convert between document files and plain text\n"
    "  print DOC --codes FILE         write the printer byte stream of a document\n"
    "\n"
    "'bureau <command> --help' tells more about a command.\n";

constexpr const char* kCallHelp =
    "usage: bureau call [--typed] NAME [ARG...]\n"
    "       bureau call --batch [--typed] < LINES\n"
    "\n"
    "Calls the native function NAME (any case) with the arguments and prints its result.\n"
    "Arguments:\n"
    "  5  -1  5.9       a number\n"
    "  .T.  .F.         a logical\n"
    "  2008-05-01       a date (the text is kept: 1500-02-29 of the Julian calendar passes)\n"
    "  d:               the empty date\n"
    "  s:TEXT           the text TEXT, even when it looks like something else (s:5)\n"
    "  nil              NIL\n"
    "  anything else    a text (UTF-8, converted to code page 437)\n"
    "--typed prints the result with its type: N:5  L:.T.  D:2008-05-01  C:text  NIL\n"
    "--batch reads lines 'NAME ARG ARG...' (quote texts with blanks: 'a b' or \"a b\")\n"
    "        and writes one result line for each; a failing line prints E:<message>.\n"
    "        What a function shows on standard output goes to standard error.\n"
    "        A line may hold up to 1,048,576 bytes; a longer one prints E:.\n"
    "        The library keeps its state from line to line. In result texts a line\n"
    "        feed prints as \\n, a carriage return as \\r and a backslash as \\\\.\n"
    "Exit codes: 0 success, 1 standard output cannot be written, 2 usage error or unknown\n"
    "function, 3 run-time error.\n";

constexpr const char* kRunHelp =
    "usage: bureau run SCRIPT.lua [ARG...]\n"
    "\n"
    "Runs a Lua 5.4 script. Every native function is a global of its name and a field\n"
    "of the table 'bureau'; the arguments are in the global 'arg'. See docs/scripting.md.\n"
    "Exit codes: 0 success, 1 script error or standard output cannot be written, 2 usage error.\n";

constexpr const char* kListHelp =
    "usage: bureau list\n"
    "\n"
    "Prints the name of every native function, one per line.\n";

bool IsHelp(std::string_view a) { return a == "--help" || a == "-h"; }

// Reports that standard output could not take what was written to it (a
// full disk, /dev/full, a closed pipe), with the system's reason when the
// failing write left one in errno. Returns the exit code.
int OutputFailed(std::ostream& err, const char* command) {
  err << "bureau " << command << ": cannot write to standard output";
  if (errno != 0) err << ": " << std::strerror(errno);
  err << '\n';
  return kExitOutputFailed;
}

// Flushes the stream; false when it failed, the reason in errno.
bool Flush(std::ostream& out) {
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
    outcome.error = "unknown function '" + name + "' (see 'bureau list')";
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
  while (true) {
    if (in.rdbuf()->in_avail() <= 0 && !Flush(out)) return OutputFailed(err, "call");
    bool too_long = false;
    if (!ReadBatchLine(in, line, too_long)) break;
    if (too_long) {
      out << "E:line longer than " << kMaxBatchLine << " bytes\n";
      continue;
    }
    std::string why;
    if (!SplitWords(line, words, why)) {
      out << "E:" << why << '\n';
      continue;
    }
    if (words.empty()) {
      out << '\n';
      continue;
    }
    const std::string name = words.front();
    words.erase(words.begin());
    const CallOutcome outcome = CallNamed(rt, name, words, typed, frame);
    if (outcome.error.empty()) {
      out << OneLine(outcome.text) << '\n';
    } else {
      out << "E:" << OneLine(outcome.error) << '\n';
    }
    // A full buffer is written out on the way: that write may fail too.
    if (!out) return OutputFailed(err, "call");
  }
  return Flush(out) ? kExitOk : OutputFailed(err, "call");
}

int RunCall(host::Runtime& rt, const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  bool typed = false, batch = false;
  std::size_t k = 0;
  for (; k < args.size() && args[k].rfind("--", 0) == 0; ++k) {
    if (IsHelp(args[k])) {
      out << kCallHelp;
      return kExitOk;
    }
    if (args[k] == "--typed") typed = true;
    else if (args[k] == "--batch") batch = true;
    else {
      err << "bureau call: unknown option '" << args[k] << "'\n" << kCallHelp;
      return kExitUsage;
    }
  }
  if (batch) {
    if (k != args.size()) {
      err << "bureau call --batch: takes no function name; the calls come on standard input\n";
      return kExitUsage;
    }
    return RunBatch(rt, typed, in, out, err);
  }
  if (k == args.size()) {
    err << "bureau call: missing function name\n" << kCallHelp;
    return kExitUsage;
  }
  host::CallFrame frame;
  const std::vector<std::string> words(args.begin() + static_cast<long>(k) + 1, args.end());
  const CallOutcome outcome = CallNamed(rt, args[k], words, typed, frame);
  if (!outcome.error.empty()) {
    err << "bureau call: " << outcome.error << '\n';
    return outcome.exit_code;
  }
  out << outcome.text << '\n';
  return Flush(out) ? kExitOk : OutputFailed(err, "call");
}

int RunList(std::ostream& out, std::ostream& err) {
  for (const host::NativeEntry& e : natives::AllNatives()) out << e.name << '\n';
  return Flush(out) ? kExitOk : OutputFailed(err, "list");
}

int RunRun(host::Runtime& rt, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err) {
  if (args.empty()) {
    err << "bureau run: missing script\n" << kRunHelp;
    return kExitUsage;
  }
  if (IsHelp(args[0])) {
    out << kRunHelp;
    return kExitOk;
  }
  if (!Flush(out)) return OutputFailed(err, "run");
  // Lua's print and io.write go to C's stdout, not to `out`.
  std::clearerr(stdout);
  const int code = RunPresentedScript(rt, args[0], std::vector<std::string>(args.begin() + 1, args.end()),
                                      Presentation{}, in, out, err);
  errno = 0;
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout) && Flush(out);
  if (written) return code;
  // The script's own failure, if any, is the one to report by its code.
  const int failed = OutputFailed(err, "run");
  return code != kExitOk ? code : failed;
}

}  // namespace

int RunCli(host::Runtime& rt, int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (IsHelp(command) || command == "help") {
    if (!args.empty() && args[0] == "call") out << kCallHelp;
    else if (!args.empty() && args[0] == "run") out << kRunHelp;
    else if (!args.empty() && args[0] == "list") out << kListHelp;
    else if (!args.empty() && args[0] == "convert") out << kConvertHelp;
    else if (!args.empty() && args[0] == "print") out << kPrintHelp;
    else out << kUsage;
    return kExitOk;
  }
  if (command == "call") return RunCall(rt, args, in, out, err);
  if (command == "run") return RunRun(rt, args, in, out, err);
  if (command == "edit" || command == "kalender") return RunShippedScript(rt, command, args, in, out, err);
  if (command == "convert") return RunConvert(rt, args, in, out, err);
  if (command == "print") return RunPrint(rt, args, in, out, err);
  if (command == "list") {
    if (!args.empty() && IsHelp(args[0])) {
      out << kListHelp;
      return kExitOk;
    }
    return RunList(out, err);
  }
  err << "bureau: unknown command '" << command << "'\n" << kUsage;
  return kExitUsage;
}

}  // namespace bureau::app
