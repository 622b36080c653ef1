// A document as one self-contained HTML page in UTF-8: each printed page a
// <pre> block that keeps the columns, bold as <b>, underline as <u>, the
// further print attributes as classes of a small stylesheet in the page:
//
//   bit 2  kursiv     italic
//   bit 3  doppelt    double underline
//   bit 4  hoch       raised (superscript), in its column
//   bit 5  tief       lowered (subscript), in its column
//   bit 6  durch      struck through
//
// Pages break where the printer stream breaks them (a page length with room
// between the margins), as page breaks of the printed web page; the
// margins themselves are the browser's. Characters 1 to 31 appear as the
// screen shows them (smiling faces, arrows, ...).
#ifndef BUREAU_OUTPUT_HTML_H_
#define BUREAU_OUTPUT_HTML_H_

#include <string>

#include "document/document.h"
#include "document/printer_codes.h"
#include "document/streams.h"
#include "output/pages.h"

namespace bureau::output {

struct HtmlOptions {
  // The page's title (UTF-8); the document's file name when empty.
  std::string title;
  // Lines first to last (0: the last line).
  int first = 1, last = 0;
};

// Writes the page to `out`; false with the reason in `error`.
bool WriteHtml(document::Document& doc, document::ByteSink& out, const document::PrintSetup& setup,
               const HtmlOptions& options, std::string& error);

// Writes the page to the file `path` safely: an existing file is replaced
// only once the whole page is written.
bool ExportHtml(document::Document& doc, const std::string& path, const document::PrintSetup& setup,
                const HtmlOptions& options, std::string& error);

// The page writer behind WriteHtml, for a caller that lays out pages itself.
class HtmlWriter final : public PageWriter {
 public:
  HtmlWriter(document::ByteSink& out, std::string title);
  bool BeginPage() override;
  bool Line(int row, int column, std::span<const Cell> cells) override;
  bool EndPage() override;
  bool Finish() override;

 private:
  bool Put(std::string_view text);
  bool FlushRows(int row);

  document::ByteSink& out_;
  std::string title_, buffer_;
  bool started_ = false;
  int row_ = 0;  // the next row of the page to write
};

// The title a file's name gives: its base name without the extension.
std::string TitleFromPath(const std::string& path);

}  // namespace bureau::output

#endif  // BUREAU_OUTPUT_HTML_H_
