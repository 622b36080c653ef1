// Paragraph layout: the one line-breaking rule (FitLine) and the functions
// that re-break lines through the carry buffer of the editor context.
//
// The scripts own the line array. The layout functions change lines in
// place and tell the caller, through their results, which array elements to
// insert or remove (see docs/layout.md for the whole caller protocol).
// Between operations the carry is empty; a layout sequence keeps the text
// that waits to be placed in carry_cells[1 .. carry_count].
#ifndef BUREAU_EDITOR_LAYOUT_H_
#define BUREAU_EDITOR_LAYOUT_H_

#include <cstdint>

#include "editor/context.h"
#include "editor/line_store.h"
#include "host/function_table.h"

namespace bureau::editor {

// The widest line the layout makes, and the cells the carry can hold
// (indexes 1 .. kCarryLimit; index 0 is scratch for block insertion).
inline constexpr int kMaxTextWidth = 254;
inline constexpr int kCarryLimit = kCarryCells - 1;  // 762

// The width lines are broken to: text_width, but at least 1 (a width of 0
// would let no cell stay and no layout loop advance) and at most 254.
int LayoutWidth(const EditorContext& ctx);

// True for the characters after which a line may end: space, hyphen, tab,
// hard line end and end-of-text mark.
constexpr bool IsBreakChar(std::uint8_t ch) {
  return ch == kSpace || ch == kHyphen || ch == kTab || IsParagraphEnd(ch);
}

// The line-breaking rule. Looks at the `count` cells from `first` (at most
// LayoutWidth of them) and decides how many form one line: the line ends
// right after the last break character that still fits in the width, even
// when every offered cell would fit, and at the first hard line end or
// end-of-text mark. A run without a break character stays whole, up to the
// width (a longer word is cut hard). Tabs expand by TabFill under
// `alignment`; a word that runs past the width behind a tab moves on with
// everything after the last break.
//
// A tab that does not fit where no break came before it ends the line in
// front of it (the line is a word cut hard), so that no line holds a tab
// drawn past the width. The one exception keeps the loop advancing: a tab in
// column 1 that cannot fit at all stays alone, and the display width reports
// its real width.
//
// On return `count` is the line's cell count (at least 1 for a non-empty
// offer) and `display_width` its width in columns. Returns the number of
// spaces in the line, a trailing space included (the line's gap_count).
std::uint8_t FitLine(const EditorContext& ctx, const TextCell* first, std::uint8_t& count,
                     std::uint8_t& display_width, std::uint8_t alignment);

// FitLine over characters alone, one byte each (cells whose attributes do
// not matter to the rule).
std::uint8_t FitLine(const EditorContext& ctx, const std::uint8_t* chars, std::uint8_t& count,
                     std::uint8_t& display_width, std::uint8_t alignment);

// FitLine over the cells of a work copy from cell `first_cell` on.
// `first_cell` + `count` - 1 must not pass cell 255.
std::uint8_t FitLine(const EditorContext& ctx, const LineBuffer& line, int first_cell,
                     std::uint8_t& count, std::uint8_t& display_width, std::uint8_t alignment);

// Re-breaks a work copy in place: offers its cell_count cells under
// `alignment` and sets its cell_count, display_len and gap_count.
void FitLineInPlace(const EditorContext& ctx, LineBuffer& line, std::uint8_t alignment);

// ------------------------------------------------------------- routines
// The internal routines behind the native functions. Each works on the
// given context and the lines of a LineStore (the natives' one is the line
// array passed as parameter 1).

// How many lines the range first..last needs after a new layout minus the
// lines it has now. Uses carry_cells as scratch; the carry must be empty.
int CountLayoutLines(EditorContext& ctx, const LineStore& lines, int first, int last);

// Lays out line k from the carry: -1 absorbed (remove line k, call again for
// k), 0 written (continue with k + 1), 1 written and a paragraph ended or
// more than 254 cells wait (insert an empty line after k, call for k + 1).
// A written line above cursor_line that carries the cursor mark lowers
// cursor_line to k, so that C_FIND_CUR finds the mark.
int FormText(EditorContext& ctx, LineStore& lines, int k);

// Pulls the start of the cursor line up to the line before: 0 nothing
// moved, -cursor_line when cells moved (remove the cursor line, then
// FormNext for the line that now has its number). When cells moved,
// cursor_line is lowered by one, since the cursor's cell may be among them.
int FormStart(EditorContext& ctx, LineStore& lines);

// Re-breaks the cursor line: 0 settled, cursor_line + 1 when cells were cut
// off into the carry, -cursor_line when the line became narrower and all its
// cells went into the carry.
int FormFirst(EditorContext& ctx, LineStore& lines);

// Merges the carry with line k: 1 the carry ends a paragraph (line k
// untouched; insert an empty line at k and call FormLast), -2 line k filled
// and cells still wait, 0 line k filled and the carry is empty.
int FormNext(EditorContext& ctx, LineStore& lines, int k);

// Makes the carry line k (an empty line the caller inserted). Returns 0 when
// the carry is empty afterwards, 1 when more than one line's worth waited:
// the rest stays in the carry, and the caller inserts another empty line
// after k and calls again for k + 1.
int FormLast(EditorContext& ctx, LineStore& lines, int k);

// ------------------------------------------------------- native functions

void NativeFormLot(host::Runtime& rt);    // 1 line array, 2 first line, 3 last line
void NativeFormText(host::Runtime& rt);   // 1 line array, 2 line
void NativeFormStart(host::Runtime& rt);  // 1 line array
void NativeFormFirst(host::Runtime& rt);  // 1 line array
void NativeFormNext(host::Runtime& rt);   // 1 line array, 2 line
void NativeFormLast(host::Runtime& rt);   // 1 line array, 2 line

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_LAYOUT_H_
