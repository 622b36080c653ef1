/*
 * Turns laid-out pages into one HTML text. WriteHtml prepares a geometry without margins and lets
 * WritePages drive an HtmlWriter: BeginPage, Line and EndPage for a page, Finish once at the end.
 * The writer gathers its text in buffer_ and passes it on in large pieces, so the tail reaches the
 * sink only in Finish. ExportHtml runs the same path into a file.
 */
#include "output/html.h"

#include "document/codepage.h"
#include "document/files.h"

namespace bureau::output {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;

constexpr const char* kStyle =
    "body { margin: 2em; }\n"
    "pre.seite { font-family: \"DejaVu Sans Mono\", monospace; font-size: 10pt; line-height: 1.2; }\n"
    "pre.seite + pre.seite { break-before: page; }\n"
    "@media screen { pre.seite + pre.seite { border-top: 1px dashed #999; padding-top: 1.2em; } }\n"
    ".kursiv { font-style: italic; }\n"
    "u.doppelt, .doppelt { text-decoration: underline double; }\n"
    ".hoch { position: relative; top: -0.35em; }\n"
    ".tief { position: relative; top: 0.25em; }\n"
    ".durch { text-decoration: line-through; }\n"
    "u.durch, .doppelt.durch { text-decoration-line: underline line-through; }\n";

// Indexed by attribute bit less 2, so bit 4 takes entry 2, hoch. The order must follow the bits,
// and the names must match the selectors in kStyle.
constexpr const char* kClasses[] = {"kursiv", "doppelt", "hoch", "tief", "durch"};

// Bytewise work is enough for UTF-8: the four characters are ASCII and never occur inside a
// multi-byte sequence.
void AppendEscaped(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

void OpenTags(std::string& out, std::uint8_t attr) {
  if (attr & 0x01) out += "<b>";
  if (attr & 0x02) out += "<u>";
  // 0x7c covers bits 2 to 6, which share one span: attr 0x15 (bits 0, 2 and 4) opens a b element
  // and a span with the classes kursiv and hoch.
  if (attr & 0x7c) {
    out += "<span class=\"";
    bool first = true;
    for (int bit = 2; bit < 7; ++bit) {
      if (!(attr & (1u << bit))) continue;
      if (!first) out += ' ';
      out += kClasses[bit - 2];
      first = false;
    }
    out += "\">";
  }
}

// Needs the attr given to OpenTags and closes in reverse order, so that the elements nest.
void CloseTags(std::string& out, std::uint8_t attr) {
  if (attr & 0x7c) out += "</span>";
  if (attr & 0x02) out += "</u>";
  if (attr & 0x01) out += "</b>";
}

}  // namespace

std::string TitleFromPath(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  // A leading dot is no extension: .notiz stays whole, while brief.alt.txt becomes brief.alt.
  if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

HtmlWriter::HtmlWriter(document::ByteSink& out, std::string title) : out_(out), title_(std::move(title)) {}

// True may only mean that the text was buffered; a sink's failure shows in the call that fills the
// buffer, or in Finish.
bool HtmlWriter::Put(std::string_view text) {
  buffer_ += text;
  if (buffer_.size() < kFlushAt) return true;
  const bool ok = out_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (!ok) error_ = "cannot write the output";
  return ok;
}

bool HtmlWriter::BeginPage() {
  // The head goes out with the first page. Finish relies on that, and WritePages begins at least
  // one page even when nothing is visible.
  if (!started_) {
    started_ = true;
    std::string head = "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    AppendEscaped(head, title_);
    head += "</title>\n<style>\n";
    head += kStyle;
    head += "</style>\n</head>\n<body>\n";
    if (!Put(head)) return false;
  }
  row_ = 0;
  return Put("<pre class=\"seite\">");
}

// Blank lines arrive only as a jump in the row number: with row_ at 2 and row at 5, three line
// breaks are added.
bool HtmlWriter::FlushRows(int row) {
  std::string breaks;
  for (; row_ < row; ++row_) breaks += '\n';
  return Put(breaks);
}

bool HtmlWriter::Line(int row, int column, std::span<const Cell> cells) {
  if (!FlushRows(row)) return false;
  const auto& glyphs = document::DisplayGlyphOfEveryCp437Byte();
  std::string line(static_cast<std::size_t>(column), ' ');
  std::size_t i = 0;
  while (i < cells.size()) {
    // Both loops must mask alike; otherwise the inner one could stop at once and i would never
    // advance.
    const std::uint8_t attr = cells[i].attr & 0x7f;
    OpenTags(line, attr);
    for (; i < cells.size() && (cells[i].attr & 0x7f) == attr; ++i) AppendEscaped(line, glyphs[cells[i].ch]);
    CloseTags(line, attr);
  }
  line += '\n';
  ++row_;
  return Put(line);
}

bool HtmlWriter::EndPage() { return Put("</pre>\n"); }

bool HtmlWriter::Finish() {
  if (!Put("</body>\n</html>\n")) return false;
  const bool ok = out_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (!ok) error_ = "cannot write the output";
  return ok;
}

bool WriteHtml(document::Document& doc, document::ByteSink& out, const document::PrintSetup& setup,
               const HtmlOptions& options, std::string& error) {
  // The screen has no paper: pages break only where the stream breaks them,
  // and the margins are the browser's.
  PageGeometry geometry = GeometryOf(setup, 0);
  // Read the text rows before the margins are cleared: 72 rows with margins of 4 and 4 leave 64.
  geometry.rows = geometry.text_rows();
  geometry.top_margin = geometry.bottom_margin = geometry.left_margin = 0;
  HtmlWriter writer(out, options.title.empty() ? TitleFromPath(doc.path()) : options.title);
  return WritePages(doc, geometry, options.first, options.last, writer, error);
}

bool ExportHtml(document::Document& doc, const std::string& path, const document::PrintSetup& setup,
                const HtmlOptions& options, std::string& error) {
  HtmlOptions named = options;
  // A document without a path takes its title from the target file.
  if (named.title.empty()) named.title = TitleFromPath(doc.path().empty() ? path : doc.path());
  return document::WriteFile(path, document::Partial::kTakenBack, [&](document::ByteSink& out, std::string& why) {
    return WriteHtml(doc, out, setup, named, why);
  }, error);
}

}  // namespace bureau::output
