// Turning a range of document lines into the byte stream for a text printer.
//
// The printer codes and the page layout come from the scripts (CW_PRN_INI);
// a job is started over a line range (CW_PRN_STA); each C_PRN_COPY call hands
// back the next piece of the stream, at most one printed line. Lines are laid
// out by RenderLine exactly as on screen. Attribute changes send the codes of
// the bits switched off (bit 6 down to 0), then of those switched on; pages
// are framed by blank lines, never by a form feed of our own.
#ifndef BUREAU_EDITOR_PRINTING_H_
#define BUREAU_EDITOR_PRINTING_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "editor/context.h"
#include "editor/line_store.h"
#include "host/function_table.h"

namespace bureau::editor {

// A piece stops inside a line once it holds this many bytes.
inline constexpr std::size_t kPrintPieceTarget = 128;

// Takes a text into a printer code field: cut to 16 bytes, padded with 0.
void SetPrinterCode(std::array<std::uint8_t, kPrinterCodeBytes>& field, std::string_view code);

// Starts a job over lines first to last.
void StartPrintJob(EditorContext& ctx, int first, int last);

// The size a piece can reach with these margins (negative ones count as 0);
// PrintPiece needs an output buffer at least this large for the context's.
std::size_t PrintPieceBound(int top_margin, int bottom_margin, int left_margin);
std::size_t PrintPieceBound(const EditorContext& ctx);

// Writes the next piece of the running job into `out` and returns its
// length, 0 once the job is complete. `line_done` tells whether the piece
// ends a printed line (false when the line continues in the next piece).
// show_return and show_end are 251 and 4 while the line is rendered and have
// their old values again afterwards.
std::size_t PrintPiece(EditorContext& ctx, const LineStore& lines, std::span<std::uint8_t> out, bool& line_done);

// CW_PRN_INI (8 on codes, 8 off codes, 5 numbers) -> nothing.
void NativePrinterSetup(host::Runtime& rt);
// CW_PRN_STA (first line, last line) -> nothing.
void NativePrintStart(host::Runtime& rt);
// C_PRN_COPY (line array, buffer by reference) -> piece length, 0 when done.
void NativePrintCopy(host::Runtime& rt);

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_PRINTING_H_
