// Rendering stored lines into rows of display cells and writing them to video
// memory; the cursor and its movements.
#include "editor/render.h"

namespace bureau::editor {

int TabFill(const EditorContext& ctx, int column, std::uint8_t alignment) {
  if (alignment != kAlignLeft) return ctx.tab_width - 1;
  for (std::uint8_t stop : ctx.tab_stops) {
    if (stop == 0) break;  // free slots come last
    if (stop > column) return stop - column - 1;
  }
  return 0;
}

}  // namespace bureau::editor
