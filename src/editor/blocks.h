// Block copy, move and delete: taking a block's cells out as a transfer
// string, putting a transfer string into the text, removing a block, and
// putting a short typed text in at a position.
//
// The scripts own the line array: they insert and remove its elements and
// adjust the line count as the results here ask (apps/bureau/layout_driver
// shows the whole caller's side). The functions only rewrite the lines named
// below; the changed lines are laid out again afterwards.
//
// A transfer string is a block's cells back to back (character byte,
// attribute byte), in text order, with nothing between the lines; the
// end-of-text mark is never part of it. block_length counts its meaningful
// cells. The caller's buffers are never written past their end: a copy that
// does not fit is cut, an insertion whose stream does not fit is refused.
#ifndef BUREAU_EDITOR_BLOCKS_H_
#define BUREAU_EDITOR_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "editor/context.h"
#include "editor/line_store.h"
#include "host/function_table.h"

namespace bureau::editor {

// Copies the cells of the block (l1, c1) .. (l2, c2), both ends inclusive,
// to the start of `buffer` and sets block_length to their number. The
// end-of-text mark at the block's end is left out. Columns are kept inside
// each line's cells; a buffer too small for the whole block receives the
// cells that fit (whole cells only), and block_length counts just those.
int CopyBlock(EditorContext& ctx, const LineStore& lines, std::span<std::uint8_t> buffer, int l1, int c1, int l2, int c2);

// The insertion works on the context of `state` (which must exist) and keeps
// its stream there between the calls.
//
// Begins an insertion of the block held at cell offset 2 x text_width of
// `buffer` (block_length cells) at (line, col): lays the stream out around
// the block (line - 1, the head of `line`, the block, the rest of `line`),
// marks the insertion cell as the cursor and lowers cursor_line to
// line - 1 so that C_FIND_CUR finds the mark wherever the layout puts it.
// Returns stream_before. Refuses with -1, changing nothing and leaving no
// insertion in progress, when `col` is not a cell of `line`, block_length is
// negative, or the stream would not fit in the buffer.
int BeginBlockInsertion(EditorState& state, LineStore& lines, std::span<std::uint8_t> buffer, int line, int col);

// Fills `line` from the insertion stream in `buffer` (as BeginBlockInsertion
// left it). Returns 1 while stream cells remain, 0 when the stream is used
// up. Without an insertion in progress (none begun, the last one used up,
// or begun under another editor context) it writes nothing and returns 0.
// A line without cells (an element the caller inserted) takes the
// insertion line's alignment; other lines keep theirs.
int FillFromStream(EditorState& state, LineStore& lines, std::span<const std::uint8_t> buffer, int line);

// True while an insertion stream begun under the context of `state` waits
// to be placed.
bool InsertionInProgress(const EditorState& state);

// Removes the block (l1, c1) .. (l2, c2) from its first and last line; the
// lines between are left for the caller to remove. Returns 1, or 0 with
// nothing changed when the block is only the end-of-text mark or holds no
// cell (reversed, or columns outside the lines).
int DeleteBlock(EditorContext& ctx, LineStore& lines, int l1, int c1, int l2, int c2);

// Converts `text` into cells with the attribute cursor_attr, at most
// text_width of them, into `out`, which must hold 2 x (text_width + 2)
// bytes. A converted text is followed by a zero cell; a text cut at
// text_width characters is followed by two zero cells. Returns the number of
// bytes to store (2 x (n + 1), or 2 x (text_width + 2) when cut).
std::size_t TextToCells(const EditorContext& ctx, std::span<const std::uint8_t> text,
                        std::span<std::uint8_t> out);

// Puts the cells of `cells` (up to a zero cell, at most text_width of them)
// in at (line, col); what no longer fits in `line` goes to the start of
// line + 1, whose cells are replaced and which takes the alignment of
// `line`. An empty cell string inserts nothing. Returns the cells of
// line + 1, or -1 (nothing changed) when `col` lies outside 1 .. cell_count
// + 1. Uses carry_cells as scratch: no layout may be pending.
int InsertCells(EditorContext& ctx, LineStore& lines, std::span<const std::uint8_t> cells, int line, int col);

// The native functions.
void NativeCopyBlo(host::Runtime& rt);   // 1 line array, 2 transfer string (ref), 3-6 block
void NativeMoveBF(host::Runtime& rt);    // 1 line array, 2 line, 3 column, 4 transfer string (ref)
void NativeMoveBN(host::Runtime& rt);    // 1 line array, 2 line, 3 transfer string
void NativeDelete(host::Runtime& rt);    // 1 line array, 2-5 block
void NativeCopyIns(host::Runtime& rt);   // 1 text, 2 cell string (ref)
void NativeCopyExc(host::Runtime& rt);   // 1 line array, 2 cell string, 3 line, 4 column

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_BLOCKS_H_
