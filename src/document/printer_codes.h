// The printer codes and the page layout of a print job, and the one reader
// of printer code files.
#ifndef BUREAU_DOCUMENT_PRINTER_CODES_H_
#define BUREAU_DOCUMENT_PRINTER_CODES_H_

#include <array>
#include <string>
#include <string_view>

namespace bureau::document {

// The printer codes and the page layout. Codes are the bytes to send, 0
// included (at most 16 each); index 0 is the job start (on) or end (off),
// index k + 1 switches attribute bit k on or off.
struct PrintSetup {
  std::array<std::string, 8> on_codes, off_codes;
  int page_length = 0;
  int top_margin = 0;
  int left_margin = 0;
  int bottom_margin = 0;
};

// Reads a printer code file (see docs/documents.md): lines "key = value",
// blank lines and lines starting with # ignored.
bool ParsePrintSetup(std::string_view text, PrintSetup& setup, std::string& error);

}  // namespace bureau::document

#endif  // BUREAU_DOCUMENT_PRINTER_CODES_H_
