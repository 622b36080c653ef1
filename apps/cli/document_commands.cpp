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
#include "output/html.h"
#include "output/pdf.h"

namespace bureau::app {

using document::ByteSink;
using document::Partial;

const char* const kConvertHelp =
    "usage: bureau convert --to-text [--utf8] [--eol lf|crlf] [--paragraphs] DOCUMENT OUTPUT\n"
    "       bureau convert --to-doc [--utf8 [--translit]] [--width N] TEXT OUTPUT\n"
    "       bureau convert --to-pdf|--to-html [PAGE OPTIONS] DOCUMENT OUTPUT\n"
    "       bureau convert --to-pdf|--to-html [PAGE OPTIONS] -d FOLDER DOCUMENT...\n"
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
    "\n"
    "--to-pdf draws the document's printed pages as a PDF (DejaVu Sans Mono, the\n"
    "columns as printed; bold, underline, italic (bit 2), double underline (bit 3),\n"
    "raised (bit 4), lowered (bit 5), struck through (bit 6)); --to-html writes one\n"
    "UTF-8 web page. With -d FOLDER every DOCUMENT goes to FOLDER/NAME.pdf (.html);\n"
    "a bad document is named and skipped, and the exit code is 1 at the end.\n"
    "PAGE OPTIONS:\n"
    "  --codes FILE          the page layout of a printer codes file (see print)\n"
    "  --page-length N, --top-margin N, --left-margin N, --bottom-margin N\n"
    "                        rows and columns of the page layout (0 to 1000)\n"
    "  --paper a4|letter     the PDF's paper (A4)\n"
    "  --title TEXT          the title (the document's file name)\n"
    "A PDF without a page layout has margins of 4 rows above and below and 10\n"
    "columns on the left, and 70 rows a page on A4 (66 on Letter); a page length\n"
    "with room between the margins breaks the pages as the printer stream does.\n"
    "SOURCE_DATE_EPOCH, when set, is the PDF's creation date.\n"
    "Exit codes: 0 success, 1 bad input or a failed read or write, 2 usage error.\n";

const char* const kPrintHelp =
    "usage: bureau print DOCUMENT --codes FILE [--lines FIRST-LAST] [-o|--output OUTPUT]\n"
    "       bureau print DOCUMENT --pdf [--codes FILE] [PAGE OPTIONS] [--lines FIRST-LAST] [-o OUTPUT]\n"
    "\n"
    "Writes the printer byte stream of a document file (all lines, or FIRST to LAST) to\n"
    "standard output or OUTPUT. FILE holds the printer codes and the page layout, one\n"
    "'key = value' per line (see docs/documents.md):\n"
    "  start, end                        codes at the start and end of the job\n"
    "  bold_on, bold_off, underline_on, underline_off, attr2_on ... attr6_off\n"
    "  page_length, top_margin, left_margin, bottom_margin    numbers 0 to 1000\n"
    "Codes are at most 16 bytes; escapes \\e \\r \\n \\t \\f \\0 \\\\ \\xHH.\n"
    "--page-length N, --top-margin N, --left-margin N, --bottom-margin N set the page\n"
    "layout over the file's. --pdf writes the pages as a PDF instead (see convert\n"
    "--to-pdf; --paper a4|letter, --title TEXT); the codes are not needed for it.\n"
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

// The page layout and the paper of --to-pdf, --to-html and print: a
// printer codes file's layout, with single numbers set over it.
struct PageOptions {
  std::string codes, paper = "a4", title;
  int page_length = -1, top_margin = -1, left_margin = -1, bottom_margin = -1;  // -1: not given
  bool Given() const {
    return !codes.empty() || page_length >= 0 || top_margin >= 0 || left_margin >= 0 || bottom_margin >= 0;
  }
};

void DefinePage(CLI::App& app, PageOptions& p) {
  app.add_option("--codes", p.codes);
  app.add_option("--page-length", p.page_length)->check(CLI::Range(0, 1000));
  app.add_option("--top-margin", p.top_margin)->check(CLI::Range(0, 1000));
  app.add_option("--left-margin", p.left_margin)->check(CLI::Range(0, 1000));
  app.add_option("--bottom-margin", p.bottom_margin)->check(CLI::Range(0, 1000));
  app.add_option("--paper", p.paper)->check(CLI::IsMember({"a4", "letter"}));
  app.add_option("--title", p.title);
}

struct ConvertOptions {
  bool to_text = false, to_doc = false, to_pdf = false, to_html = false;
  bool utf8 = false, paragraphs = false, translit = false;
  std::string eol;  // "lf", "crlf", or empty for the default of the encoding
  int width = kDefaultWidth;
  std::string folder;  // -d: every file is a document, each written into the folder
  PageOptions page;
  std::vector<std::string> files;
  bool pages() const { return to_pdf || to_html; }
};

void DefineConvert(CLI::App& app, ConvertOptions& o) {
  app.add_flag("--to-text", o.to_text);
  app.add_flag("--to-doc", o.to_doc);
  app.add_flag("--to-pdf", o.to_pdf);
  app.add_flag("--to-html", o.to_html);
  app.add_flag("--utf8", o.utf8);
  app.add_flag("--paragraphs", o.paragraphs);
  app.add_flag("--translit", o.translit);
  app.add_option("--eol", o.eol)->check(CLI::IsMember({"lf", "crlf"}));
  app.add_option("--width", o.width)->check(CLI::Range(1, 254));
  app.add_option("-d,--directory", o.folder);
  DefinePage(app, o.page);
  app.add_option("files", o.files);
}

// Checks the options that go together; returns the error, empty when sound.
std::string CheckConvert(const ConvertOptions& o) {
  if (o.to_text + o.to_doc + o.to_pdf + o.to_html != 1) return "give one of --to-text, --to-doc, --to-pdf and --to-html";
  if (o.pages()) {
    if (o.utf8 || o.paragraphs || o.translit || !o.eol.empty()) return "--utf8, --eol, --paragraphs and --translit go with --to-text or --to-doc";
    if (o.folder.empty() && o.files.size() != 2) return "give a document and an output, or -d FOLDER and documents";
    if (!o.folder.empty() && o.files.empty()) return "give the documents to write into " + o.folder;
    if (o.to_html && o.page.paper != "a4") return "--paper goes with --to-pdf";
    return {};
  }
  if (o.page.Given() || !o.page.title.empty() || o.page.paper != "a4" || !o.folder.empty()) {
    return "--codes, the page options, --paper, --title and -d go with --to-pdf or --to-html";
  }
  if (o.files.size() != 2) return "give an input and an output";
  if (o.to_doc && (o.paragraphs || !o.eol.empty())) return "--eol and --paragraphs go with --to-text";
  if (o.translit && !(o.to_doc && o.utf8)) return "--translit goes with --to-doc --utf8";
  return {};
}

int Fail(std::ostream& err, const std::string& command, const std::string& message, int code) {
  err << "bureau " << command << ": " << message << '\n';
  return code;
}

// The page layout: the codes file's (or `otherwise` without one), then the
// numbers given one by one. False with the message on `err`.
bool ReadPageSetup(const char* command, const PageOptions& p, const document::PrintSetup& otherwise,
                   document::PrintSetup& setup, std::ostream& err) {
  const output::LayoutChoice choice{p.codes, p.page_length, p.top_margin, p.left_margin, p.bottom_margin};
  std::string error;
  if (output::ChooseLayout(choice, otherwise, setup, error)) return true;
  Fail(err, command, error, kExitFailed);
  return false;
}

output::Paper PaperOf(const PageOptions& p) { return p.paper == "letter" ? output::Paper::kLetter : output::Paper::kA4; }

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

// One document to PDF or HTML; the exit code.
int ConvertPages(host::Runtime& rt, const ConvertOptions& o, const document::PrintSetup& setup,
                 const std::string& in, const std::string& out, Streams& io) {
  document::InputFile input;
  std::string why;
  if (in == "-") input.OpenStream(io.in);
  else if (!input.Open(in, why)) return Fail(io.err, "convert", "cannot open '" + in + "': " + why, kExitFailed);
  document::DocumentOptions options;
  options.text_width = kDefaultWidth;
  document::Document doc(rt, options);
  if (!doc.ok()) return Fail(io.err, "convert", doc.error(), kExitFailed);
  if (!doc.Load(input.source())) return Fail(io.err, "convert", in + ": " + doc.error(), kExitFailed);
  const std::string title = !o.page.title.empty() ? o.page.title : output::TitleFromPath(in == "-" ? out : in);
  return WriteOutput("convert", out, in, io, Partial::kTakenBack, 0, [&](ByteSink& sink, std::string& error) {
    if (o.to_pdf) {
      output::PdfOptions pdf;
      pdf.paper = PaperOf(o.page);
      pdf.title = title;
      return output::WritePdf(doc, sink, setup, pdf, error);
    }
    output::HtmlOptions html;
    html.title = title;
    return output::WriteHtml(doc, sink, setup, html, error);
  });
}

// Every document of the command line to PDF or HTML: one into the output,
// or each into the folder of -d, going on past a bad one.
int ConvertAllPages(host::Runtime& rt, const ConvertOptions& o, Streams& io) {
  document::PrintSetup setup;
  if (!ReadPageSetup("convert", o.page, o.to_pdf ? output::DefaultPdfSetup() : document::PrintSetup{}, setup, io.err)) {
    return kExitFailed;
  }
  if (o.folder.empty()) return ConvertPages(rt, o, setup, o.files[0], o.files[1], io);
  std::vector<std::string> failed;
  for (const std::string& in : o.files) {
    if (in == "-") {
      Fail(io.err, "convert", "standard input cannot go into a folder", kExitFailed);
      failed.push_back(in);
      continue;
    }
    const std::string out = o.folder + "/" + output::TitleFromPath(in) + (o.to_pdf ? ".pdf" : ".html");
    if (ConvertPages(rt, o, setup, in, out, io) != 0) failed.push_back(in);
  }
  if (failed.empty()) return 0;
  std::string names;
  for (const std::string& name : failed) names += (names.empty() ? "" : ", ") + name;
  return Fail(io.err, "convert", std::to_string(failed.size()) + " of " + std::to_string(o.files.size()) +
                                     " documents failed: " + names, kExitFailed);
}

struct PrintOptions {
  std::string document, output = "-", lines;
  PageOptions page;
  bool pdf = false;
  int first = 1, last = -1;
};

void DefinePrint(CLI::App& app, PrintOptions& o) {
  DefinePage(app, o.page);
  app.add_flag("--pdf", o.pdf);
  app.add_option("-o,--output", o.output);
  app.add_option("--lines", o.lines);
  app.add_option("document", o.document);
}

std::string CheckPrint(PrintOptions& o) {
  if (!o.lines.empty() && (!ParseRange(o.lines, o.first, o.last) || o.first < 1 || o.last < o.first)) {
    return "--lines needs FIRST-LAST with 1 <= FIRST <= LAST";
  }
  if (o.document.empty()) return "give a document";
  if (!o.pdf && o.page.codes.empty()) return "give a document and --codes FILE (or --pdf)";
  if (!o.pdf && (o.page.paper != "a4" || !o.page.title.empty())) return "--paper and --title go with --pdf";
  return {};
}

int Print(host::Runtime& rt, PrintOptions o, Streams& io) {
  std::ostream& err = io.err;
  std::string why;
  document::PrintSetup setup;
  if (!ReadPageSetup("print", o.page, o.pdf ? output::DefaultPdfSetup() : document::PrintSetup{}, setup, err)) {
    return kExitFailed;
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
  if (o.pdf) {
    output::PdfOptions pdf;
    pdf.paper = PaperOf(o.page);
    pdf.title = !o.page.title.empty() ? o.page.title : output::TitleFromPath(o.document == "-" ? o.output : o.document);
    pdf.first = o.first;
    pdf.last = o.last;
    return WriteOutput("print", o.output, o.document, io, Partial::kTakenBack, 0,
                       [&](ByteSink& sink, std::string& error) { return output::WritePdf(doc, sink, setup, pdf, error); });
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
    return o.pages() ? ConvertAllPages(rt, o, io) : Convert(rt, o, io);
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
