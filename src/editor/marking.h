// The marked block: starting, extending, selecting and dropping it, reporting
// it to the scripts, and redrawing lines with the block highlighted.
//
// The block is a stream block held in four fields of the EditorContext:
// from (block_start_line, block_start_col) to (block_end_line, block_end_col),
// both ends inclusive, columns counted in cells. block_start_line 0 with
// block_start_col 0 means there is no block; the end fields may then keep old
// values. Marking never changes stored lines: highlighting is applied to the
// rendered rows only, and nothing is allocated.
//
// The routines read text from a LineStore (the natives' one is the line
// array passed as parameter 1). Mark works on the context of an EditorState
// and keeps the cursor of its entry there.
#ifndef BUREAU_EDITOR_MARKING_H_
#define BUREAU_EDITOR_MARKING_H_

#include <cstdint>

#include "editor/context.h"
#include "editor/line_store.h"
#include "editor/render.h"
#include "host/function_table.h"

namespace bureau::editor {

// C_MARK modes.
inline constexpr int kMarkBegin = 1;
inline constexpr int kMarkLeft = 2;
inline constexpr int kMarkRight = 3;
inline constexpr int kMarkUp = 4;
inline constexpr int kMarkDown = 5;
inline constexpr int kMarkParagraph = 11;
inline constexpr int kMarkLine = 12;
inline constexpr int kMarkAll = 13;
inline constexpr int kMarkWordAfter = 14;
inline constexpr int kMarkWordBefore = 15;
inline constexpr int kMarkDropToStart = 21;
inline constexpr int kMarkDropToEnd = 22;
inline constexpr int kMarkDrop = 23;

// A block as the scripts receive it: start line and column, end line and
// column.
struct BlockRange {
  int start_line = 0, start_col = 0, end_line = 0, end_col = 0;
  bool operator==(const BlockRange&) const = default;
};

// Returns whether `ch` is one of the first delimiter_count characters of the
// context's delimiter list (a count above the list's 10 slots reads as 10).
bool IsDelimiter(const EditorContext& ctx, std::uint8_t ch);

// Returns whether a block is marked: only the start fields tell.
bool HasBlock(const EditorContext& ctx);

// The cursor position at the start of the last C_MARK call.
int MarkEntryLine(host::Runtime& rt);
int MarkEntryCol(host::Runtime& rt);

// Moves the block end that stood at the cursor before the last movement
// (the cursor of the mark entry of `state`) to the cursor of its context;
// the other end stays as the anchor. Afterwards start and end are in
// document order.
void ExtendBlockToCursor(EditorState& state);

// Changes the block or the cursor of the context of `state` (which must
// exist) by a C_MARK mode (see docs/editor.md) and returns 1 when the block
// was set or changed, 0 when a word selection found nothing or the block was
// dropped. Positions outside the text are taken as they come: every walk
// stops where the cursor cannot move further.
int Mark(EditorState& state, const LineStore& lines, int mode);

// The block, or the cursor position as both ends when there is no block.
BlockRange MarkPosition(const EditorContext& ctx);

// Sets the highlight (attribute 0x80) on the cells of rendered `row` that
// lie in the block, for document line `line` with `cell_count` cells. Fill
// cells belong to the text cell in front of them. Nothing happens without a
// block; columns outside the line's cells are not highlighted.
void HighlightBlock(const EditorContext& ctx, int line, int cell_count, RowBuffer& row);

// Draws lines redraw_from .. redraw_to (clamped to the window) like
// C_SHOW_TEX, with the block highlighted.
void ShowMarked(platform::TextScreen& screen, EditorContext& ctx, const LineStore& lines);

// The native functions of marking.
void NativeCMark(host::Runtime& rt);
void NativeCShowMar(host::Runtime& rt);
void NativeCwMarkPo(host::Runtime& rt);

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_MARKING_H_
