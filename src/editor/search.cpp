// Text search over the stored lines, read in place cell by cell.
#include "editor/search.h"

#include <algorithm>
#include <cstring>

#include "host/host.h"

namespace bureau::editor {
namespace {

constexpr std::uint8_t kUmlautSmallA = 132, kUmlautCapitalA = 142;
constexpr std::uint8_t kUmlautSmallO = 148, kUmlautCapitalO = 153;
constexpr std::uint8_t kUmlautSmallU = 129, kUmlautCapitalU = 154;

// The match becomes the block; the window shows its line at the top.
void TakeMatch(EditorContext& ctx, const BlockRange& match) {
  ctx.block_start_line = static_cast<std::int16_t>(match.start_line);
  ctx.block_start_col = static_cast<std::int16_t>(match.start_col);
  ctx.block_end_line = static_cast<std::int16_t>(match.end_line);
  ctx.block_end_col = static_cast<std::int16_t>(match.end_col);
  ctx.top_line = ctx.block_start_line;
  ctx.cursor_line = ctx.block_start_line;
  ctx.cursor_col = ctx.block_start_col;
  ctx.redraw_from = ctx.block_start_line;
  ctx.redraw_to = static_cast<std::int16_t>(std::min(32767, match.start_line + ctx.window_height));
}

int NotFound(EditorContext& ctx) {
  ctx.block_start_line = ctx.block_start_col = ctx.block_end_line = ctx.block_end_col = 0;
  return 0;
}

}  // namespace

bool SearchIgnoresCase(int mode) { return mode < 0 || mode > 3 || (mode & 1) == 0; }
bool SearchWholeWords(int mode) { return mode == 2 || mode == 3; }

std::uint8_t FoldCase(std::uint8_t ch, int mode) {
  if (!SearchIgnoresCase(mode)) return ch;
  if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
  if (ch == kUmlautSmallA) return kUmlautCapitalA;
  if (ch == kUmlautSmallO) return kUmlautCapitalO;
  if (ch == kUmlautSmallU) return kUmlautCapitalU;
  return ch;
}

bool MatchAt(const EditorContext& ctx, const LineStore& lines, int line, int col, std::span<const std::uint8_t> pattern,
             int mode, BlockRange& match) {
  if (pattern.empty()) return false;
  // Run 1: cells col .. cell_count of the line; run 2: the whole next line.
  // Cells the element lacks read as 0, which no pattern character equals.
  const LineView runs[2] = {lines.View(line), line < ctx.line_count ? lines.View(line + 1) : LineView{}};
  const int first[2] = {col, 1};
  std::size_t p = 0;
  for (int r = 0; r < 2; ++r) {
    const int length = runs[r].cell_count() - first[r] + 1;
    for (int j = 1; j <= length; ++j) {
      const int k = first[r] + j - 1;
      const std::uint8_t ch = runs[r].ch(k);
      if (j == length && ch == kHyphen) break;  // a hyphenation point
      if (FoldCase(ch, mode) != FoldCase(pattern[p], mode)) return false;
      if (++p < pattern.size()) continue;
      if (SearchWholeWords(mode)) {
        const bool before = col == 1 || IsDelimiter(ctx, runs[0].ch(col - 1));
        const bool after = j == length || IsDelimiter(ctx, runs[r].ch(k + 1));
        if (!before || !after) return false;
      }
      match = {line, col, line + r, k};
      return true;
    }
  }
  return false;
}

int FindText(EditorContext& ctx, const LineStore& lines, std::span<const std::uint8_t> pattern, int direction, int mode) {
  if (pattern.empty() || (direction != kSearchForward && direction != kSearchBackward)) return NotFound(ctx);
  const std::uint8_t first = FoldCase(pattern[0], mode);
  int from_line = ctx.cursor_line;
  int from_col = ctx.cursor_col & 0xFF;
  BlockRange match;
  auto try_cell = [&](const LineView& view, int i, int n) {
    return FoldCase(view.ch(n), mode) == first && MatchAt(ctx, lines, i, n, pattern, mode, match);
  };
  if (direction == kSearchForward) {
    if (from_line < 1) from_line = from_col = 1;
    for (int i = from_line; i <= ctx.line_count; ++i) {
      const LineView view = lines.View(i);
      const int count = view.cell_count();
      for (int n = i == from_line ? std::max(from_col, 1) : 1; n <= count; ++n) {
        if (try_cell(view, i, n)) {
          TakeMatch(ctx, match);
          return 1;
        }
      }
    }
  } else {
    if (from_line > ctx.line_count) {
      from_line = ctx.line_count;
      from_col = kMaxCells;
    }
    for (int i = from_line; i >= 1; --i) {
      const LineView view = lines.View(i);
      const int count = view.cell_count();
      for (int n = i == from_line ? std::min(from_col, count) : count; n >= 1; --n) {
        if (try_cell(view, i, n)) {
          TakeMatch(ctx, match);
          return 1;
        }
      }
    }
  }
  return NotFound(ctx);
}

// ------------------------------------------------------------ native functions

void NativeCFindTex(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) {
    host::HostReturnInt(rt, -1);
    return;
  }
  const char* text = host::HostParamText(rt, 2);
  const std::size_t size = text != nullptr ? host::HostParamTextLength(rt, 2) : 0;
  const std::size_t length = text != nullptr ? ::strnlen(text, size) : 0;
  const std::span<const std::uint8_t> pattern(reinterpret_cast<const std::uint8_t*>(text), length);
  const int found = FindText(*ctx, HostLineStore(rt), pattern, host::HostParamInt(rt, 3), host::HostParamInt(rt, 4));
  host::HostReturnInt(rt, static_cast<std::int16_t>(found));
}

}  // namespace bureau::editor
