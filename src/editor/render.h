// Drawing the document into the editor window and moving the cursor.
#ifndef BUREAU_EDITOR_RENDER_H_
#define BUREAU_EDITOR_RENDER_H_

#include <cstdint>

#include "editor/context.h"

namespace bureau::editor {

// The number of fill cells after a tab standing in display column `column`
// (from 1) of a line with the given alignment. Left-aligned lines run to the
// first tab stop greater than the column (stop - column - 1; 0 when no stop
// is greater); other alignments use the fixed tab width (tab_width - 1).
int TabFill(const EditorContext& ctx, int column, std::uint8_t alignment);

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_RENDER_H_
