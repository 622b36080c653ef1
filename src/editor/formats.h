// Character attributes and line formats: the attribute byte of cells and the
// alignment byte of lines, changed in a way that can be taken back. A changed
// line is stored with all its cells (WholeLineSize()), so that a line
// holding more cells than the text width allows loses none of its text.
#ifndef BUREAU_EDITOR_FORMATS_H_
#define BUREAU_EDITOR_FORMATS_H_

#include <cstdint>

#include "editor/context.h"
#include "editor/line_store.h"
#include "host/function_table.h"

namespace bureau::editor {

// Sets the attribute of cells first..last of `line` to `attr` (the value
// replaces the byte, bits are not combined). `last` is lowered to the line's
// cell count and `first` raised to 1; nothing happens when first > last.
void SetAttribute(const EditorContext& ctx, LineStore& lines, int line, std::uint8_t attr, int first, int last);

// Puts the cursor mark on the cursor cell (its attribute saved in
// cursor_attr) and sets cursor_line to 1, so that the cursor is found again
// wherever the new layout moves its character. A cursor cell that carries
// the mark already keeps it and cursor_attr keeps the real attribute; a
// cursor column outside the line places no mark.
void MarkCursorForFormat(EditorContext& ctx, LineStore& lines);

// Keeps the alignment of `line` in its saved_alignment and sets the new one.
void SetAlignment(const EditorContext& ctx, LineStore& lines, int line, std::uint8_t alignment);

// Puts the saved alignment back into lines first..last; nothing when
// first > last.
void RestoreAlignment(const EditorContext& ctx, LineStore& lines, int first, int last);

void NativeNewAttr(host::Runtime& rt);  // 1 line array, 2 attribute, 3 line, 4 first column, 5 last column
void NativeNewForF(host::Runtime& rt);  // 1 line array
void NativeNewForN(host::Runtime& rt);  // 1 line array, 2 alignment, 3 line
void NativeOldForm(host::Runtime& rt);  // 1 line array, 2 first line, 3 last line

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_FORMATS_H_
