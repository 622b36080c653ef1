// Argument handling and file handling of `bureau convert` and `bureau print`.
#include "cli/transfer_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

#include <CLI/CLI.hpp>

#include "cli/exit_codes.h"
#include "document/files.h"
#include "document/transfers.h"
#include "host/host.h"

namespace bureau::app {

using namespace document;  // NOLINT: the transfers' types

const char* const kConvertHelp =
    "usage: bureau convert --to-text [--utf8] [--eol lf|crlf] [--paragraphs] DOCUMENT OUTPUT\n"
    "       bureau convert --to-doc [--utf8 [--translit]] [--width N] TEXT OUTPUT\n"
    "\n"
    "Converts a document file to plain text (attributes are dropped) or plain text to a\n"
    "document file (lines broken at N columns, default 60, 1 to 254).\n"
    "--utf8 writes (--to-text) or reads (--to-doc) the plain text as UTF-8 instead of\n"
    "code page 437. '-' stands for standard input or output.\n"
    "A character code page 437 lacks is an error that names it with its line and column;\n"
    "--translit replaces it with the nearest character or '?' (an en dash with '-',\n"
    "typographic quotes with plain ones, the euro sign with EUR) and says how many.\n"
    "Plain text read may end its lines with LF, CR LF or CR, mixed too; a UTF-8\n"
    "byte-order mark at its start is skipped. Plain text written ends its lines with LF\n"
    "with --utf8 and with CR LF without; --eol chooses. Every line the layout made ends\n"
    "with a line end; --paragraphs writes each paragraph on one line instead, so that\n"
    "the text lays out cleanly when read in again at another width.\n"
    "An existing OUTPUT file is replaced only when the conversion succeeds; a device or\n"
    "FIFO given as OUTPUT is written to as it is.\n"
    "Exit codes: 0 success, 1 bad input or a failed read or write, 2 usage error.\n";

const char* const kPrintHelp =
    "usage: bureau print DOCUMENT --codes FILE [--lines FIRST-LAST] [-o|--output OUTPUT]\n"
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

bool ParseNumber(const std::string& text, int& value) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseRange(const std::string& text, int& first, int& last) {
  const std::size_t dash = text.find('-');
  return dash != std::string::npos && ParseNumber(text.substr(0, dash), first) &&
         ParseNumber(text.substr(dash + 1), last);
}

struct ConvertOptions {
  bool to_text = false, to_doc = false, utf8 = false, paragraphs = false, translit = false;
  std::string eol;  // "lf", "crlf", or empty for the default of the encoding
  int width = kDefaultTextWidth;
  std::vector<std::string> files;
};

void DefineConvert(CLI::App& app, ConvertOptions& o) {
  app.add_flag("--to-text", o.to_text);
  app.add_flag("--to-doc", o.to_doc);
  app.add_flag("--utf8", o.utf8);
  app.add_flag("--paragraphs", o.paragraphs);
  app.add_flag("--translit", o.translit);
  app.add_option("--eol", o.eol)->check(CLI::IsMember({"lf", "crlf"}));
  app.add_option("--width", o.width)->check(CLI::Range(1, 254));
  app.add_option("files", o.files);
}

// Checks the options that go together; returns the error, empty when sound.
std::string CheckConvert(const ConvertOptions& o) {
  if (o.to_text == o.to_doc) return "give one of --to-text and --to-doc";
  if (o.files.size() != 2) return "give an input and an output";
  if (o.to_doc && (o.paragraphs || !o.eol.empty())) return "--eol and --paragraphs go with --to-text";
  if (o.translit && !(o.to_doc && o.utf8)) return "--translit goes with --to-doc --utf8";
  return {};
}

int Fail(std::ostream& err, const std::string& command, const std::string& message, int code) {
  err << "bureau " << command << ": " << message << '\n';
  return code;
}


// Writes what `produce` makes to the output named `path`; a failure of
// `produce` is reported under `subject`. Returns the exit code, with the
// reason on `err` when the output could not be opened or written; a failure
// leaves an existing file as it was. With Partial::kTakenBack, an output
// that cannot take back what was written gets the bytes only once `produce`
// has succeeded: they are held in memory (`size_hint` bytes expected) until
// then; any other output is written as the bytes come.
template <class Produce>
int WriteOutput(const char* command, const std::string& path, const std::string& subject, Streams& io,
                Partial partial, std::size_t size_hint, Produce produce) {
  OutputFile output;
  std::string why, error;
  if (path == "-") {
    output.OpenStandard(io.out, io.out_fd);
  } else if (!output.Open(path, why)) {
    return Fail(io.err, command, "cannot write '" + path + "': " + why, kExitFailed);
  }
  if (document::WriteOutput(output, partial, size_hint, produce, why, error)) return 0;
  if (why.empty()) return Fail(io.err, command, subject + ": " + error, kExitFailed);
  return Fail(io.err, command, "cannot write '" + path + "': " + why, kExitFailed);
}

// Converts in one pass, chunk by chunk, straight into the output (see
// WriteOutput for an output that cannot take back a failure half-way).
int Convert(host::Runtime& rt, const ConvertOptions& o, Streams& io) {
  InputFile input;
  std::string why;
  if (o.files[0] == "-") input.OpenStream(io.in);
  else if (!input.Open(o.files[0], why)) {
    return Fail(io.err, "convert", "cannot open '" + o.files[0] + "': " + why, kExitFailed);
  }
  // Both directions go chunk by chunk, needing lines for one chunk only.
  // A chunk of prose makes a few dozen lines; the editor starts with room
  // for a few hundred and takes room for the most a chunk can make only
  // when a chunk needs it (each element the editor holds is memory touched).
  EditorSession session(rt, o.to_doc ? o.width : kDefaultTextWidth, o.to_doc ? kFirstChunkLines : kRecordChunkLines);
  if (!session.ok()) return Fail(io.err, "convert", session.error(), kExitFailed);
  ByteSource& raw = input.source();
  Utf8Source utf8(raw, o.translit);
  LineEndSource text(o.utf8 ? static_cast<ByteSource&>(utf8) : raw, !o.utf8);
  const bool lf = o.eol.empty() ? o.utf8 : o.eol == "lf";
  const std::size_t expected = o.to_doc ? input.SizeHint() + input.SizeHint() / 4 : input.SizeHint();
  return WriteOutput("convert", o.files[1], o.files[0], io, Partial::kTakenBack, expected,
                     [&](ByteSink& output, std::string& error) {
    bool ok = false;
    if (o.to_doc) {
      bool grown = false;
      auto grow = [&] { return !std::exchange(grown, true) && session.Reopen(kChunkLines); };
      ok = ImportTextAsDocument(rt, session.lines(), text, output, kMaxDocumentLines, error, grow);
    } else {
      // With --paragraphs each chunk tells which of its lines the layout broke.
      Utf8Sink utf8_text(output);
      LineEndSink lines(o.utf8 ? static_cast<ByteSink&>(utf8_text) : output, lf ? LineEnd::kLf : LineEnd::kCrLf);
      auto soft = [&](host::Value& doc) { lines.AddJoined(SoftLineEnds(rt, doc)); };
      ok = LoadDocumentAsText(rt, session.lines(), raw, lines, kMaxDocumentLines, error,
                              o.paragraphs ? std::function<void(host::Value&)>(soft) : nullptr) &&
           lines.Finish();
      if (!ok && error.empty()) error = "cannot write the output";
    }
    if (!ok && error.find("no code page 437 form") != std::string::npos) error += " (--translit replaces it)";
    if (ok && utf8.replacements() > 0) {
      io.err << "bureau convert: " << o.files[0] << ": " << utf8.replacements()
             << (utf8.replacements() == 1 ? " character" : " characters")
             << " without a code page 437 form replaced\n";
    }
    return ok;
  });
}

struct PrintOptions {
  std::string document, codes, output = "-", lines;
  int first = 1, last = -1;
};

void DefinePrint(CLI::App& app, PrintOptions& o) {
  app.add_option("--codes", o.codes);
  app.add_option("-o,--output", o.output);
  app.add_option("--lines", o.lines);
  app.add_option("document", o.document);
}

std::string CheckPrint(PrintOptions& o) {
  if (!o.lines.empty() && (!ParseRange(o.lines, o.first, o.last) || o.first < 1 || o.last < o.first)) {
    return "--lines needs FIRST-LAST with 1 <= FIRST <= LAST";
  }
  if (o.document.empty() || o.codes.empty()) return "give a document and --codes FILE";
  return {};
}

int Print(host::Runtime& rt, PrintOptions o, Streams& io) {
  std::istream& in = io.in;
  std::ostream& err = io.err;
  std::string codes_text, why;
  if (!ReadRegularFile(o.codes, codes_text, why)) {
    return Fail(err, "print", "cannot read '" + o.codes + "': " + why, kExitFailed);
  }
  PrintSetup setup;
  std::string error;
  if (!ParsePrintSetup(codes_text, setup, error)) return Fail(err, "print", o.codes + ": " + error, kExitFailed);
  InputFile input;
  if (o.document == "-") input.OpenStream(in);
  else if (!input.Open(o.document, why)) {
    return Fail(err, "print", "cannot open '" + o.document + "': " + why, kExitFailed);
  }
  EditorSession session(rt, kDefaultTextWidth);
  if (!session.ok()) return Fail(err, "print", session.error(), kExitFailed);
  if (!LoadDocument(rt, session.lines(), input.source(), error)) {
    return Fail(err, "print", o.document + ": " + error, kExitFailed);
  }
  const int count = DocumentLineCount(rt);
  if (o.last < 0) o.last = count;
  if (o.last > count) {
    return Fail(err, "print", "the document has only " + std::to_string(count) + " lines", kExitFailed);
  }
  return WriteOutput("print", o.output, o.output, io, Partial::kKept, 0, [&](ByteSink& sink, std::string& error) {
    return PrintLines(rt, session.lines(), setup, o.first, o.last, sink, error);
  });
}

}  // namespace

int RunConvert(host::Runtime& rt, const std::vector<std::string>& args, Streams& io) {
  CLI::App app;
  ConvertOptions o;
  DefineConvert(app, o);
  if (const int code = ParseCommand(app, "convert", kConvertHelp, args, io); code >= 0) return code;
  if (const std::string why = CheckConvert(o); !why.empty()) return UsageError(io, "convert", why);
  try {
    return Convert(rt, o, io);
  } catch (const host::HostRuntimeError& e) {
    return Fail(io.err, "convert", std::string("run-time error: ") + e.what(), kExitRuntimeError);
  }
}

int RunPrint(host::Runtime& rt, const std::vector<std::string>& args, Streams& io) {
  CLI::App app;
  PrintOptions o;
  DefinePrint(app, o);
  if (const int code = ParseCommand(app, "print", kPrintHelp, args, io); code >= 0) return code;
  if (const std::string why = CheckPrint(o); !why.empty()) return UsageError(io, "print", why);
  try {
    return Print(rt, o, io);
  } catch (const host::HostRuntimeError& e) {
    return Fail(io.err, "print", std::string("run-time error: ") + e.what(), kExitRuntimeError);
  }
}

}  // namespace bureau::app
