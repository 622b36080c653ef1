// Typing one character into the cursor line, in insert and overstrike mode.
//
// Neither routine breaks lines or moves the cursor: each changes the cells of
// the cursor line and places the cursor mark on the cell that is to carry
// the cursor afterwards; the line layout, C_FIND_CUR, C_CHECK_CU and
// C_SHOW_TEX follow. display_len and gap_count of the changed line stay as
// they were until the layout runs again.
#ifndef BUREAU_EDITOR_TYPING_H_
#define BUREAU_EDITOR_TYPING_H_

#include <cstdint>

#include "editor/context.h"
#include "editor/line_store.h"
#include "host/function_table.h"

namespace bureau::editor {

// Inserts `ch` in front of the cursor cell of `line`; the new character takes
// the cursor cell's attribute and the cursor cell takes the cursor mark (its
// attribute saved in cursor_attr). Returns false, changing nothing, when the
// cursor column lies outside the line's cells or the line already holds
// text_width + 1 cells (its stored length could not keep another cell).
bool InsertChar(EditorContext& ctx, LineBuffer& line, std::uint8_t ch);

// Overwrites the cursor cell of `line` with `ch`, saving the old character
// in overwritten_char and its attribute in cursor_attr, and marks the next
// cell. Returns -1, changing nothing, on a paragraph end (or a cursor column
// outside the line's cells); 1 when the mark went to the next cell of the
// line; 2 when the cursor cell was the line's last, so that the mark belongs
// on cell 1 of the next line.
int OverstrikeChar(EditorContext& ctx, LineBuffer& line, std::uint8_t ch);

// Types `ch` into the cursor line of `lines` with InsertChar and stores the
// line back; false, storing nothing, when the line is missing or InsertChar
// refused.
bool TypeInsert(EditorContext& ctx, LineStore& lines, std::uint8_t ch);

// Overwrites the cursor cell of the cursor line with OverstrikeChar and
// stores the line back. When the cursor cell was the line's last, the mark
// goes on to cell 1 of the next line (when there is one, with cells).
// Returns -1 (nothing changed) or 1.
int TypeOverstrike(EditorContext& ctx, LineStore& lines, std::uint8_t ch);

// The native functions: C_INSERT (character, line array) and C_OVERSTRI
// (character, line array). Note the line array is parameter 2.
void NativeCInsert(host::Runtime& rt);
void NativeCOverstri(host::Runtime& rt);

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_TYPING_H_
