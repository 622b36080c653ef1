// Finding a text in the document, forwards or backwards from the cursor,
// with or without regard to case and optionally as a whole word. A match
// becomes the marked block, the cursor moves to its first cell and the
// window scrolls so that the match's line is its first row.
//
// Cells are compared by their character only. A match starts in one line and
// may continue into the next one; a hyphen that ends a line is a
// hyphenation point and is skipped. The search reads the stored lines in
// place, from a LineStore (the natives' one is the line array passed as
// parameter 1).
#ifndef BUREAU_EDITOR_SEARCH_H_
#define BUREAU_EDITOR_SEARCH_H_

#include <cstdint>
#include <span>

#include "editor/context.h"
#include "editor/line_store.h"
#include "editor/marking.h"
#include "host/function_table.h"

namespace bureau::editor {

// Search directions: towards the end of the text and towards its start.
inline constexpr int kSearchForward = -1;
inline constexpr int kSearchBackward = 1;

// Search modes 0 to 3: bit 0 exact case, bit 1 whole words. Any other value
// behaves like 0.
bool SearchIgnoresCase(int mode);
bool SearchWholeWords(int mode);

// The character as the comparison sees it: when the mode ignores case, a-z
// become A-Z and the umlauts ae, oe, ue (132, 148, 129) their capitals (142,
// 153, 154); every other character, sharp s and accented letters included,
// stays. With exact case every character stays.
std::uint8_t FoldCase(std::uint8_t ch, int mode);

// Returns whether `pattern` matches from cell `col` of document line `line`
// on, continuing into line + 1 (not past line_count), and gives the matched
// block in `match`. Not a match: a pattern that needs more than the rest of
// the line and the whole next line, or, for whole words, a match without a
// delimiter or line start in front and a delimiter or line end behind.
bool MatchAt(const EditorContext& ctx, const LineStore& lines, int line, int col, std::span<const std::uint8_t> pattern,
             int mode, BlockRange& match);

// Searches from the cursor cell (the first candidate) in `direction`. Found:
// the match becomes the block, the cursor and top_line move to its start,
// the redraw range covers the window from there; result 1. Not found, an
// empty pattern or another direction: the block is dropped (all four fields
// 0), nothing else changes; result 0. A cursor line before the text starts a
// forward search at line 1 and finds nothing backwards; one after the text
// does the opposite. A cursor column past the line's cells starts a backward
// search on its last cell.
int FindText(EditorContext& ctx, const LineStore& lines, std::span<const std::uint8_t> pattern, int direction, int mode);

// The native function of search: C_FIND_TEX (line array, pattern, direction,
// mode). The pattern ends at its first zero byte.
void NativeCFindTex(host::Runtime& rt);

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_SEARCH_H_
