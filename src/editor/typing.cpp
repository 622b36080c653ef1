// Typing in insert and overstrike mode.
#include "editor/typing.h"

#include <algorithm>

#include "host/host.h"

namespace bureau::editor {
namespace {

// The line array of the typing functions.
constexpr int kLinesParam = 2;

}  // namespace

bool InsertChar(EditorContext& ctx, LineBuffer& line, std::uint8_t ch) {
  const int n = line.cell_count();
  const int c = ctx.cursor_col;
  // The stored length keeps text_width + 1 cells (and never more than 255).
  const int room = std::min<int>(ctx.text_width + 1, kMaxCells);
  if (c < 1 || c > n || n + 1 > room) return false;
  ctx.cursor_attr = line.attr(c);
  for (int k = n; k >= c; --k) line.set_cell(k + 1, line.cell(k));
  line.attr(c + 1) = kCursorMark;  // on the character that was under the cursor
  line.ch(c) = ch;                 // keeps the attribute it was typed in front of
  line.cell_count() = static_cast<std::uint8_t>(n + 1);
  return true;
}

int OverstrikeChar(EditorContext& ctx, LineBuffer& line, std::uint8_t ch) {
  const int c = ctx.cursor_col;
  if (c < 1 || c > line.cell_count() || IsParagraphEnd(line.ch(c))) return -1;
  ctx.redraw_from = ctx.cursor_line;
  ctx.cursor_attr = line.attr(c);
  ctx.overwritten_char = line.ch(c);
  line.ch(c) = ch;
  if (c < line.cell_count()) {
    line.attr(c + 1) = kCursorMark;
    return 1;
  }
  return 2;
}

void NativeCInsert(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return;
  LineBuffer line;
  if (!LoadLine(rt, ctx->cursor_line, line, kLinesParam)) return;
  if (InsertChar(*ctx, line, static_cast<std::uint8_t>(host::HostParamInt(rt, 1) & 0xFF))) {
    StoreLine(rt, *ctx, ctx->cursor_line, line, kLinesParam);
  }
}

void NativeCOverstri(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) {
    host::HostReturnInt(rt, -1);
    return;
  }
  LineBuffer line;
  LoadLine(rt, ctx->cursor_line, line, kLinesParam);
  const int result = OverstrikeChar(*ctx, line, static_cast<std::uint8_t>(host::HostParamInt(rt, 1) & 0xFF));
  if (result == -1) {
    host::HostReturnInt(rt, -1);
    return;
  }
  StoreLine(rt, *ctx, ctx->cursor_line, line, kLinesParam);
  if (result == 2 && ctx->cursor_line < ctx->line_count) {
    // The cursor goes on to the first cell of the line that continues this one.
    LineBuffer next;
    if (LoadLine(rt, ctx->cursor_line + 1, next, kLinesParam) && next.cell_count() >= 1) {
      next.attr(1) = kCursorMark;
      StoreLine(rt, *ctx, ctx->cursor_line + 1, next, kLinesParam);
    }
  }
  host::HostReturnInt(rt, 1);
}

}  // namespace bureau::editor
