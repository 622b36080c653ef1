// A document's printed lines on pages, for the writers of page formats
// (PDF, HTML): the lines come from the document's printer stream itself, so
// alignment, tab expansion and justification are exactly the printer's and
// the screen's, and the pages break where the printer stream breaks them.
//
// The print job runs with codes of its own: every attribute change is a
// byte 0 followed by a letter (a byte 0 never stands for a character in the
// stream), so the lines come back as cells of character and attribute
// without any guessing.
#ifndef BUREAU_OUTPUT_PAGES_H_
#define BUREAU_OUTPUT_PAGES_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/printer_codes.h"
#include "document/streams.h"

namespace bureau::output {

// One printed column: a code page 437 character and the attribute bits 0 to
// 6 in effect (bit 0 bold, bit 1 underline, bits 2 to 6 the further print
// attributes).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0;
  bool operator==(const Cell&) const = default;
};

// How printed lines fill pages, in rows and columns of the character grid.
struct PageGeometry {
  // Rows of a page, margins included; 0 for pages of unlimited length (one
  // page for the whole job).
  int rows = 0;
  int top_margin = 0;
  int bottom_margin = 0;
  int left_margin = 0;
  // The lines of text a page takes: rows less both margins; 0 for no limit.
  int text_rows() const { return rows > 0 ? rows - top_margin - bottom_margin : 0; }
};

// The geometry the printer stream of `setup` has. The stream breaks pages
// only when its page length leaves room for text between the margins;
// otherwise a paper of `paper_rows` rows (0: no paper, one endless page)
// breaks them, with the setup's margins while they leave room for text.
PageGeometry GeometryOf(const document::PrintSetup& setup, int paper_rows);

// What a page format does with the pages. Each call returns false on a
// failure, with the reason in error(); the job then stops.
class PageWriter {
 public:
  virtual ~PageWriter() = default;
  virtual bool BeginPage() = 0;
  // A printed line on `row` of the page (from 0, the top margin included)
  // starting at `column` (from 0, the left margin included). Cells behind
  // the last visible one (a plain space) are not passed.
  virtual bool Line(int row, int column, std::span<const Cell> cells) = 0;
  virtual bool EndPage() = 0;
  // The end of the job (after the last page).
  virtual bool Finish() = 0;
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// Lays out lines first to last (0: the last line) of the document as its
// printer stream does and passes them to `writer` page by page, only one
// line held at a time. A last page with nothing visible on it (the blank
// line behind a closing line end) is left out unless it is the only one.
// False with the reason in `error` when the document refused the range or
// the writer failed.
bool WritePages(document::Document& doc, const PageGeometry& geometry, int first, int last, PageWriter& writer,
                std::string& error);

// A page layout as a person gives it: a printer codes file's (see
// ParsePrintSetup), or `otherwise` without one, with single numbers
// (0 to 1000; -1: not given) set over it.
struct LayoutChoice {
  std::string codes_file;
  int page_length = -1, top_margin = -1, left_margin = -1, bottom_margin = -1;
};
// False with the reason (naming the file) in `error`.
bool ChooseLayout(const LayoutChoice& choice, const document::PrintSetup& otherwise, document::PrintSetup& setup,
                  std::string& error);

}  // namespace bureau::output

#endif  // BUREAU_OUTPUT_PAGES_H_
