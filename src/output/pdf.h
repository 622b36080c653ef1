// A document as PDF: its printed pages on A4 or Letter paper, drawn in
// DejaVu Sans Mono on a grid of rows and columns, so that columns, tabs and
// centred, right-aligned and justified lines stand as on the screen and in
// the printer stream. The text is real text (a reader copies and searches
// it, umlauts included). The attribute bits are drawn as:
//
//   bit 0  bold                 bit 4  raised, smaller (superscript)
//   bit 1  underline            bit 5  lowered, smaller (subscript)
//   bit 2  italic (oblique)     bit 6  struck through
//   bit 3  double underline
//
// The page layout is the printer setup's: a page length with room between
// the margins gives the rows of a page (the row height follows, the paper's
// height shared out), and the pages break where the printer stream breaks
// them; without one, a page has the paper's rows at six an inch (70 on A4,
// 66 on Letter) with the setup's margins. The left margin is columns of
// the grid. The font is 10 points at six rows an inch, smaller when the
// page has more rows or the widest line (margin and text width) would not
// fit the paper's width.
//
// The drawing is done by the module bureau-pdf.so, which the library loads
// the first time a PDF is made (see output/pdf_module.h): it looks beside
// the program or library that holds this code, in a folder "bureau" there,
// then where it is installed.
#ifndef BUREAU_OUTPUT_PDF_H_
#define BUREAU_OUTPUT_PDF_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "document/document.h"
#include "document/printer_codes.h"
#include "document/streams.h"
#include "output/pages.h"

namespace bureau::output {

enum class Paper { kA4, kLetter };

struct PdfOptions {
  Paper paper = Paper::kA4;
  // The title in the PDF's information (UTF-8); the document's file name
  // when empty.
  std::string title;
  // The creation time (seconds since 1970, UTC); unset: the time in
  // SOURCE_DATE_EPOCH when that is set, for output that is the same byte
  // for byte on every run, else now.
  std::optional<std::int64_t> created;
  // Lines first to last (0: the last line).
  int first = 1, last = 0;
};

// The page layout a PDF gets when nobody gives one: margins of four rows
// above and below and ten columns on the left.
document::PrintSetup DefaultPdfSetup();

// The creation time of a PDF nobody gives one: SOURCE_DATE_EPOCH when it is
// set, else now.
std::int64_t DefaultCreationTime();

// The rows of a page of `paper` at six rows an inch.
int PaperRows(Paper paper);

// Writes the PDF to `out`, page by page as they are drawn; false with the
// reason in `error`.
bool WritePdf(document::Document& doc, document::ByteSink& out, const document::PrintSetup& setup,
              const PdfOptions& options, std::string& error);

// Writes the PDF to the file `path` safely: an existing file is replaced
// only once the whole PDF is written.
bool ExportPdf(document::Document& doc, const std::string& path, const document::PrintSetup& setup,
               const PdfOptions& options, std::string& error);

// The page writer behind WritePdf, for a caller that lays out pages itself:
// a grid of `rows` rows and `columns` columns on the paper.
class PdfWriter final : public PageWriter {
 public:
  // Null, with the reason in `error`, when the module cannot be loaded.
  static std::unique_ptr<PdfWriter> Open(document::ByteSink& out, Paper paper, int rows, int columns,
                                         const std::string& title, std::int64_t created, std::string& error);
  ~PdfWriter() override;
  bool BeginPage() override;
  bool Line(int row, int column, std::span<const Cell> cells) override;
  bool EndPage() override;
  bool Finish() override;

 private:
  struct Module;
  PdfWriter(std::unique_ptr<Module> module, document::ByteSink& out);
  bool Check(int ok);
  static int WriteOut(void* closure, const unsigned char* data, unsigned int length);

  std::unique_ptr<Module> module_;
  document::ByteSink& out_;
  void* pdf_ = nullptr;
  std::string run_;
};

}  // namespace bureau::output

#endif  // BUREAU_OUTPUT_PDF_H_
