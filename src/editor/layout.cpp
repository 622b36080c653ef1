// Paragraph layout: FitLine and the carry-buffer functions.
#include "editor/layout.h"

#include <algorithm>

#include "editor/render.h"
#include "host/host.h"

namespace bureau::editor {
namespace {

// The rule itself, over any run of cells whose character i (from 1) `ch_at`
// gives.
template <typename CharAt>
std::uint8_t FitRun(const EditorContext& ctx, CharAt ch_at, std::uint8_t& count,
                    std::uint8_t& display_width, std::uint8_t alignment) {
  const int width = LayoutWidth(ctx);
  const int n = std::min<int>(count, width);
  int kept = n;
  int fill = 0;
  int spaces = 0;
  bool broke = false;  // a break character has been kept
  for (int i = 1; i <= n; ++i) {
    const std::uint8_t ch = ch_at(i);
    if (!IsBreakChar(ch)) continue;
    const int extra = ch == kTab ? TabFill(ctx, i + fill, alignment) : 0;
    if (i + fill + extra > width) {
      // Only a tab can get here without an earlier break (fill is still 0).
      if (!broke) {
        kept = i > 1 ? i - 1 : 1;
        fill = i > 1 ? 0 : extra;
      }
      break;
    }
    kept = i;
    broke = true;
    fill += extra;
    if (ch == kSpace) ++spaces;
    if (IsParagraphEnd(ch)) break;
  }
  count = static_cast<std::uint8_t>(kept);
  display_width = static_cast<std::uint8_t>(std::min(kept + fill, 255));
  return static_cast<std::uint8_t>(spaces);
}

}  // namespace

int LayoutWidth(const EditorContext& ctx) {
  return std::clamp<int>(ctx.text_width, 1, kMaxTextWidth);
}

std::uint8_t FitLine(const EditorContext& ctx, const TextCell* first, std::uint8_t& count,
                     std::uint8_t& display_width, std::uint8_t alignment) {
  return FitRun(ctx, [first](int i) { return first[i - 1].ch; }, count, display_width, alignment);
}

std::uint8_t FitLine(const EditorContext& ctx, const LineBuffer& line, int first_cell,
                     std::uint8_t& count, std::uint8_t& display_width, std::uint8_t alignment) {
  count = static_cast<std::uint8_t>(std::clamp(kMaxCells - first_cell + 1, 0, int{count}));
  return FitRun(ctx, [&line, first_cell](int i) { return line.ch(first_cell + i - 1); }, count,
                display_width, alignment);
}

void FitLineInPlace(const EditorContext& ctx, LineBuffer& line, std::uint8_t alignment) {
  std::uint8_t count = line.cell_count();
  std::uint8_t width = 0;
  const std::uint8_t spaces = FitLine(ctx, line, 1, count, width, alignment);
  line.cell_count() = count;
  line.display_len() = width;
  line.gap_count() = spaces;
}

}  // namespace bureau::editor
