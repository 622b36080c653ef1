// Argument handling and file handling of `bureau convert` and `bureau print`.
#include "bureau/transfer_commands.h"

#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "bureau/cli.h"
#include "bureau/transfers.h"
#include "host/host.h"

namespace bureau::app {

// RunConvert writes this to its output stream for --help and to its error stream after a usage
// message. The width limits quoted here have to agree with kDefaultTextWidth and with the check in
// ParseConvert.
const char* const kConvertHelp =
    "usage: bureau convert --to-text [--utf8] DOCUMENT OUTPUT\n"
    "       bureau convert --to-doc [--utf8] [--width N] TEXT OUTPUT\n"
    "\n"
    "Converts a document file to plain text (lines end with CR LF; line breaks made by the\n"
    "layout become CR LF too, attributes are dropped) or plain text to a document file\n"
    "(lines broken at N columns, default 60, 1 to 254).\n"
    "--utf8 writes (--to-text) or reads (--to-doc) the plain text as UTF-8 instead of\n"
    "code page 437. '-' stands for standard input or output.\n"
    "An existing OUTPUT is replaced only when the conversion succeeds.\n"
    "Exit codes: 0 success, 1 bad input or a failed read or write, 2 usage error.\n";

const char* const kPrintHelp =
    "usage: bureau print DOCUMENT --codes FILE [--lines FIRST-LAST] [-o OUTPUT]\n"
    "\n"
    "Writes the printer byte stream of a document file (all lines, or FIRST to LAST) to\n"
    "standard output or OUTPUT. FILE holds the printer codes and the page layout, one\n"
    "'key = value' per line (see docs/documents.md):\n"
    "  start, end                        codes at the start and end of the job\n"
    "  bold_on, bold_off, underline_on, underline_off, attr2_on ... attr6_off\n"
    "  page_length, top_margin, left_margin, bottom_margin    numbers 0 to 1000\n"
    "Codes are at most 16 bytes; escapes \\e \\r \\n \\t \\f \\0 \\\\ \\xHH.\n"
    "Exit codes: 0 success, 1 bad input or a failed read or write, 2 usage error.\n";

namespace {

// A transfer that failed on its input or output (bad bytes, a failed read
// or write); the other codes are the command line's own.
constexpr int kExitFailed = 1;

// An output that replaces its file only on Commit: the bytes go to a
// temporary file beside it, renamed over the target at the end.
class OutputFile {
 public:
  // stream() stays null when the temporary file can't be made or opened; callers test for that
  // instead of catching an exception. For '-' temp_ stays empty, and that is how Commit and the
  // destructor recognise standard output.
  OutputFile(const std::string& path, std::ostream& standard_out) : path_(path) {
    if (path == "-") {
      stream_ = &standard_out;
      return;
    }
    // mkstemp overwrites the six X's in place with a unique name. Putting the file beside the
    // target keeps both on one file system, which rename needs.
    std::string pattern = path + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    // An ofstream can't take over a descriptor, so this one is closed and the file opened again by
    // name.
    close(fd);
    // Set before the open, so that the destructor removes the file even if the open fails.
    temp_ = pattern;
    file_.open(temp_, std::ios::binary | std::ios::trunc);
    if (file_) stream_ = &file_;
  }
  // Drops the output on every path that didn't commit: an early return, a failed Commit or an
  // exception passing through.
  ~OutputFile() {
    if (!temp_.empty()) std::remove(temp_.c_str());
  }
  // stream_ can point at this object's own file_, and the destructor deletes temp_; a copy would
  // share both.
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream* stream() { return stream_; }
  // True once the output is complete: flushed for standard output, closed and renamed for a file.
  // After a failure temp_ is still set, so the destructor removes the temporary file and the old
  // target stays as it was.
  bool Commit() {
    if (temp_.empty()) return stream_ != nullptr && static_cast<bool>(stream_->flush());
    // Closing writes out what is still buffered and sets the fail bit if that goes wrong, so the
    // stream is tested only after this and before the rename.
    file_.close();
    if (!file_ || std::rename(temp_.c_str(), path_.c_str()) != 0) return false;
    temp_.clear();
    return true;
  }

 private:
  std::string path_, temp_;
  std::ofstream file_;
  std::ostream* stream_ = nullptr;
};

// The input named on the command line: a file, or standard input for '-'.
std::istream* OpenInput(const std::string& path, std::istream& standard_in, std::ifstream& file) {
  if (path == "-") return &standard_in;
  file.open(path, std::ios::binary);
  return file ? &file : nullptr;
}

// The whole text has to be a number: "60x" stops at the x and fails, as do an empty text, a
// leading '+' or blank, and a value too large for int. A minus sign is accepted, so callers check
// the range. value may have changed even when this returns false.
bool ParseNumber(const std::string& text, int& value) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// Splits at the first dash: "3-12" gives 3 and 12. "5-" and "-5" fail because one side is empty;
// the order of the two numbers is left to the caller.
bool ParseRange(const std::string& text, int& first, int& last) {
  const std::size_t dash = text.find('-');
  return dash != std::string::npos && ParseNumber(text.substr(0, dash), first) &&
         ParseNumber(text.substr(dash + 1), last);
}

struct ConvertOptions {
  bool to_text = false, to_doc = false, utf8 = false;
  int width = kDefaultTextWidth;
  std::vector<std::string> files;
};

// Parses the options; returns an error message, empty when they are sound.
std::string ParseConvert(const std::vector<std::string>& args, ConvertOptions& o) {
  // An argument of just "-" is too short for the option test and counts as a file name, which
  // later stands for standard input or output.
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    if (a == "--to-text") o.to_text = true;
    else if (a == "--to-doc") o.to_doc = true;
    else if (a == "--utf8") o.utf8 = true;
    else if (a == "--width") {
      // The increment steps onto the value; if --width came last, the comparison is true and
      // args[k] is never read.
      if (++k == args.size() || !ParseNumber(args[k], o.width) || o.width < 1 || o.width > 254) {
        return "--width needs a number from 1 to 254";
      }
    } else if (a.size() > 1 && a[0] == '-') return "unknown option '" + a + "'";
    else o.files.push_back(a);
  }
  // Equal means both or neither were given.
  if (o.to_text == o.to_doc) return "give one of --to-text and --to-doc";
  if (o.files.size() != 2) return "give an input and an output";
  return {};
}

// Returns the code it was given, so a caller can report and leave in one statement.
int Fail(std::ostream& err, const std::string& command, const std::string& message, int code) {
  err << "bureau " << command << ": " << message << '\n';
  return code;
}

// The input is read completely into the editor before the output is opened. Bad input therefore
// never touches the target, and input and output may name the same file.
int Convert(host::Runtime& rt, const ConvertOptions& o, std::istream& in, std::ostream& out, std::ostream& err) {
  std::ifstream file;
  std::istream* input = OpenInput(o.files[0], in, file);
  if (input == nullptr) return Fail(err, "convert", "cannot open '" + o.files[0] + "'", kExitFailed);
  // --width matters only for --to-doc; when a document is loaded, LoadDocument sets the editor to
  // the width of the file.
  EditorSession session(rt, o.to_doc ? o.width : kDefaultTextWidth);
  if (!session.ok()) return Fail(err, "convert", session.error(), kExitFailed);
  StreamSource raw(*input);
  Utf8Source utf8(raw);
  std::string error;
  // The cast gives both arms of the inner choice the common base type; Utf8Source and StreamSource
  // don't convert to each other.
  bool ok = o.to_doc ? ImportText(rt, session.lines(), o.utf8 ? static_cast<ByteSource&>(utf8) : raw, error)
                     : LoadDocument(rt, session.lines(), raw, error);
  if (!ok) return Fail(err, "convert", o.files[0] + ": " + error, kExitFailed);
  OutputFile output(o.files[1], out);
  if (output.stream() == nullptr) return Fail(err, "convert", "cannot write '" + o.files[1] + "'", kExitFailed);
  StreamSink sink(*output.stream());
  Utf8Sink utf8_sink(sink);
  ok = o.to_doc ? SaveDocument(rt, session.lines(), sink, error)
                : ExportText(rt, session.lines(), o.utf8 ? static_cast<ByteSink&>(utf8_sink) : sink, error);
  // Commit runs only after a successful transfer. If error is still empty here, it was the commit
  // that failed, hence the general message.
  if (!ok || !output.Commit()) {
    return Fail(err, "convert", o.files[1] + ": " + (error.empty() ? "cannot write" : error), kExitFailed);
  }
  return 0;
}

struct PrintOptions {
  std::string document, codes, output = "-";
  // A last of -1 means up to the end of the document. ParsePrint accepts no negative number, so
  // the value can only be this default.
  int first = 1, last = -1;
};

std::string ParsePrint(const std::vector<std::string>& args, PrintOptions& o) {
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    // An option that needs a value but stands last fails this test and drops through to the
    // "missing value" message below.
    const bool has_value = k + 1 < args.size();
    if (a == "--codes" && has_value) o.codes = args[++k];
    else if (a == "-o" && has_value) o.output = args[++k];
    else if (a == "--lines" && has_value) {
      if (!ParseRange(args[++k], o.first, o.last) || o.first < 1 || o.last < o.first) {
        return "--lines needs FIRST-LAST with 1 <= FIRST <= LAST";
      }
    } else if (a.size() > 1 && a[0] == '-') return "unknown option or missing value: '" + a + "'";
    else if (o.document.empty()) o.document = a;
    else return "more than one document given";
  }
  if (o.document.empty() || o.codes.empty()) return "give a document and --codes FILE";
  return {};
}

// Takes the options by value because an open end of the range is filled in with the line count.
int Print(host::Runtime& rt, PrintOptions o, std::istream& in, std::ostream& out, std::ostream& err) {
  std::ifstream codes_file(o.codes, std::ios::binary);
  if (!codes_file) return Fail(err, "print", "cannot open '" + o.codes + "'", kExitFailed);
  std::ostringstream codes_text;
  // Inserting an empty file sets the fail bit on codes_text, but str() still gives the empty text,
  // which goes to ParsePrintSetup like any other.
  codes_text << codes_file.rdbuf();
  PrintSetup setup;
  std::string error;
  if (!ParsePrintSetup(codes_text.str(), setup, error)) return Fail(err, "print", o.codes + ": " + error, kExitFailed);
  std::ifstream file;
  std::istream* input = OpenInput(o.document, in, file);
  if (input == nullptr) return Fail(err, "print", "cannot open '" + o.document + "'", kExitFailed);
  EditorSession session(rt, kDefaultTextWidth);
  if (!session.ok()) return Fail(err, "print", session.error(), kExitFailed);
  StreamSource source(*input);
  if (!LoadDocument(rt, session.lines(), source, error)) return Fail(err, "print", o.document + ": " + error, kExitFailed);
  const int count = DocumentLineCount(rt);
  if (o.last < 0) o.last = count;
  if (o.last > count) {
    return Fail(err, "print", "the document has only " + std::to_string(count) + " lines", kExitFailed);
  }
  OutputFile output(o.output, out);
  if (output.stream() == nullptr) return Fail(err, "print", "cannot write '" + o.output + "'", kExitFailed);
  StreamSink sink(*output.stream());
  if (!PrintLines(rt, session.lines(), setup, o.first, o.last, sink, error) || !output.Commit()) {
    return Fail(err, "print", error.empty() ? "cannot write the output" : error, kExitFailed);
  }
  return 0;
}

// Looked at before parsing, so help is given even when other arguments are wrong, or when --help
// stands where a value belongs.
bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace

int RunConvert(host::Runtime& rt, const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (WantsHelp(args)) {
    out << kConvertHelp;
    return 0;
  }
  ConvertOptions o;
  if (const std::string why = ParseConvert(args, o); !why.empty()) {
    err << "bureau convert: " << why << '\n' << kConvertHelp;
    return kExitUsage;
  }
  // A run-time error unwinds through Convert, which releases the editor session and removes an
  // uncommitted temporary file before the message is written. Bytes already sent to standard
  // output can't be taken back.
  try {
    return Convert(rt, o, in, out, err);
  } catch (const host::HostRuntimeError& e) {
    return Fail(err, "convert", std::string("run-time error: ") + e.what(), kExitRuntimeError);
  }
}

int RunPrint(host::Runtime& rt, const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (WantsHelp(args)) {
    out << kPrintHelp;
    return 0;
  }
  PrintOptions o;
  if (const std::string why = ParsePrint(args, o); !why.empty()) {
    err << "bureau print: " << why << '\n' << kPrintHelp;
    return kExitUsage;
  }
  try {
    return Print(rt, o, in, out, err);
  } catch (const host::HostRuntimeError& e) {
    return Fail(err, "print", std::string("run-time error: ") + e.what(), kExitRuntimeError);
  }
}

}  // namespace bureau::app
