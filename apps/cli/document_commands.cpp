// Argument handling and file handling of `bureau convert` and `bureau print`;
// the work itself is the Document's.
#include "cli/document_commands.h"

#include <charconv>
#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/exit_codes.h"
#include "document/document.h"
#include "document/files.h"
#include "document/printer_codes.h"
#include "host/host.h"

namespace bureau::app {

using document::ByteSink;
using document::Partial;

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

// The text width of --to-doc without --width, and of the editor a document
// file is loaded into before its header gives the file's own.
constexpr int kDefaultWidth = 60;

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
  int width = kDefaultWidth;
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
  document::OutputFile output;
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
  document::InputFile input;
  std::string why;
  if (o.files[0] == "-") input.OpenStream(io.in);
  else if (!input.Open(o.files[0], why)) {
    return Fail(io.err, "convert", "cannot open '" + o.files[0] + "': " + why, kExitFailed);
  }
  // Both directions go chunk by chunk, needing lines for one chunk only.
  // A chunk of prose makes a few dozen lines; the editor starts with room
  // for a few hundred and takes room for the most a chunk can make only
  // when a chunk needs it (each element the editor holds is memory touched).
  document::DocumentOptions options;
  options.text_width = o.to_doc ? o.width : kDefaultWidth;
  options.capacity = o.to_doc ? document::kFirstChunkLines : document::kRecordChunkLines;
  document::Document doc(rt, options);
  if (!doc.ok()) return Fail(io.err, "convert", doc.error(), kExitFailed);
  const std::size_t expected = o.to_doc ? input.SizeHint() + input.SizeHint() / 4 : input.SizeHint();
  return WriteOutput("convert", o.files[1], o.files[0], io, Partial::kTakenBack, expected,
                     [&](ByteSink& output, std::string& error) {
    bool ok = false;
    if (o.to_doc) {
      document::ImportOptions text;
      text.encoding = o.utf8 ? document::ImportOptions::Encoding::kUtf8 : document::ImportOptions::Encoding::kCp437;
      text.transliterate = o.translit;
      ok = doc.ConvertTextToDocument(input.source(), output, text);
    } else {
      document::ExportOptions text;
      text.utf8 = o.utf8;
      if (!o.eol.empty()) text.lf = o.eol == "lf";
      text.paragraphs = o.paragraphs;
      ok = doc.ConvertDocumentToText(input.source(), output, text);
    }
    if (!ok) {
      error = doc.error();
      if (error.find("no code page 437 form") != std::string::npos) error += " (--translit replaces it)";
    }
    if (ok && doc.replacements() > 0) {
      io.err << "bureau convert: " << o.files[0] << ": " << doc.replacements()
             << (doc.replacements() == 1 ? " character" : " characters")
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
  std::ostream& err = io.err;
  std::string codes_text, why;
  if (!document::ReadRegularFile(o.codes, codes_text, why)) {
    return Fail(err, "print", "cannot read '" + o.codes + "': " + why, kExitFailed);
  }
  document::PrintSetup setup;
  std::string error;
  if (!document::ParsePrintSetup(codes_text, setup, error)) {
    return Fail(err, "print", o.codes + ": " + error, kExitFailed);
  }
  document::InputFile input;
  if (o.document == "-") input.OpenStream(io.in);
  else if (!input.Open(o.document, why)) {
    return Fail(err, "print", "cannot open '" + o.document + "': " + why, kExitFailed);
  }
  document::DocumentOptions options;
  options.text_width = kDefaultWidth;
  document::Document doc(rt, options);
  if (!doc.ok()) return Fail(err, "print", doc.error(), kExitFailed);
  if (!doc.Load(input.source())) return Fail(err, "print", o.document + ": " + doc.error(), kExitFailed);
  const int count = doc.line_count();
  if (o.last < 0) o.last = count;
  if (o.last > count) {
    return Fail(err, "print", "the document has only " + std::to_string(count) + " lines", kExitFailed);
  }
  return WriteOutput("print", o.output, o.output, io, Partial::kKept, 0, [&](ByteSink& sink, std::string& error) {
    const bool ok = doc.Print(sink, setup, o.first, o.last);
    if (!ok) error = doc.error();
    return ok;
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
