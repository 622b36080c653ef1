// Drawing the document into the editor window and moving the cursor.
//
// Drawing has two stages: RenderLine turns one stored line into a row of
// display cells (alignment, tab expansion, justification, visible marks for
// spaces and line ends), and PutCells copies a slice of such a row straight
// into video memory, turning attributes into colours. The cursor is a
// highlighted cell of the rendered cursor row; the window scrolls vertically
// by whole lines and horizontally by half its width.
//
// The routines read lines from a LineStore (the natives' one is the line
// array passed as parameter 1) and draw on the text screen they are given.
#ifndef BUREAU_EDITOR_RENDER_H_
#define BUREAU_EDITOR_RENDER_H_

#include <array>
#include <cstdint>
#include <span>

#include "editor/context.h"
#include "editor/line_store.h"
#include "host/function_table.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace bureau::editor {

// A rendered row: cell j shows display column j + 1. Lead cells are (0, 0),
// fill cells carry kFillChar and the attribute of their tab or space.
using RowBuffer = std::array<TextCell, kMaxCells>;

// Segments of the two video memory bases.

// The video memory base chosen by the last C_SCREEN; the colour base before
// the first. Both bases lead to the one emulated screen.
std::uint16_t VideoSegment(host::Runtime& rt);
// Asks the machine's video BIOS for the current mode and keeps the base in
// `state`: mode 7 the monochrome one, every other mode (and a failed call)
// the colour one.
void SelectVideoBase(platform::Machine& machine, EditorState& state);

// The number of fill cells after a tab standing in display column `column`
// (from 1) of a line with the given alignment. Left-aligned lines run to the
// first tab stop greater than the column (stop - column - 1; 0 when no stop
// is greater); other alignments use the fixed tab width (tab_width - 1).
int TabFill(const EditorContext& ctx, int column, std::uint8_t alignment);

// Renders `line` into `row`: text_width + 1 cells (at most 255), and lead
// cells for the rest of the buffer, so that a window wider than the text
// shows blanks. A justified line ending in a space may run one gap's fill
// past text_width + 1; nothing is written past the 255th cell.
void RenderLine(const EditorContext& ctx, const LineBuffer& line, RowBuffer& row);

// The screen colour of a row cell's attribute.
std::uint8_t CellColour(const EditorContext& ctx, std::uint8_t attr);

// Writes the cells left to right into video memory from (row, col), each
// with the colour of its attribute, and leaves the colour in the cell's
// attribute byte. Cells that fall outside the screen are not written.
void PutCells(platform::TextScreen& screen, const EditorContext& ctx, int row, int col, std::span<TextCell> cells);
// Writes the window's slice of `row` (from column scroll_col, window_width
// cells, cut at the buffer's end) at window_left of screen row `screen_row`.
void PutWindowRow(platform::TextScreen& screen, const EditorContext& ctx, int screen_row, RowBuffer& row);

// Loads the element shown for document line `line`: the line itself, or
// element line_capacity + 1 for lines beyond the capacity.
void LoadShownLine(const EditorContext& ctx, const LineStore& lines, int line, LineBuffer& out);

// Renders the cursor line into cursor_row_buffer, highlights the cursor cell
// and its fill, sets cursor_screen_col and scrolls horizontally when the
// cursor cell is not fully in the window (then the whole window is to be
// redrawn).
void PrepareCursorRow(EditorContext& ctx, const LineBuffer& line);

// Single cursor steps. CursorVertical takes 7 (up) or 8 (down) and aims for
// cursor_screen_col; other directions move nothing.
void CursorLeft(EditorContext& ctx, const LineStore& lines);
void CursorRight(EditorContext& ctx, const LineStore& lines);
void CursorVertical(EditorContext& ctx, const LineStore& lines, int direction);

// Changes a rendered row before it is written: gets the document line and
// its cell count.
using RowDecorator = void (*)(const EditorContext& ctx, int line, int cell_count, RowBuffer& row);

// Draws lines redraw_from .. redraw_to (clamped to the window), the cursor
// row highlighted; `decorate`, when given, changes each rendered row before
// it is written (the marked block's highlight).
void ShowText(platform::TextScreen& screen, EditorContext& ctx, const LineStore& lines, RowDecorator decorate = nullptr);
// Scrolls vertically so that cursor_line is in the window.
void CheckCursor(EditorContext& ctx);
// Redraws the cursor row without highlight; nothing when the cursor line is
// not in the window.
void HideCursor(platform::TextScreen& screen, EditorContext& ctx, const LineStore& lines);
// Moves the cursor by a movement code 1-10; other codes move nothing. The
// redraw range becomes the new cursor line.
void MoveCursor(EditorContext& ctx, const LineStore& lines, int code);
// Puts the cursor on the cell shown at a window position (offsets clamped
// into the window).
void SetCursor(EditorContext& ctx, const LineStore& lines, int row_offset, int col_offset);
// Makes the first cell with the cursor mark at or after cursor_line the
// cursor and gives it back its attribute; without a mark only clamps
// cursor_line into 1 .. line_count.
void FindCursor(EditorContext& ctx, LineStore& lines);

// The native functions of drawing and the cursor.
void NativeCScreen(host::Runtime& rt);
void NativeCShowTex(host::Runtime& rt);
void NativeCCheckCu(host::Runtime& rt);
void NativeCHideCur(host::Runtime& rt);
void NativeCMoveCur(host::Runtime& rt);
void NativeCSetCurs(host::Runtime& rt);
void NativeCFindCur(host::Runtime& rt);

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_RENDER_H_
