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

bool TypeInsert(EditorContext& ctx, LineStore& lines, std::uint8_t ch) {
  LineBuffer line;
  if (!lines.Load(ctx.cursor_line, line) || !InsertChar(ctx, line, ch)) return false;
  lines.Store(ctx.cursor_line, line, LineStringSize(ctx));
  return true;
}

int TypeOverstrike(EditorContext& ctx, LineStore& lines, std::uint8_t ch) {
  LineBuffer line;
  lines.Load(ctx.cursor_line, line);
  const int result = OverstrikeChar(ctx, line, ch);
  if (result == -1) return -1;
  lines.Store(ctx.cursor_line, line, LineStringSize(ctx));
  if (result == 2 && ctx.cursor_line < ctx.line_count) {
    // The cursor goes on to the first cell of the line that continues this one.
    LineBuffer next;
    if (lines.Load(ctx.cursor_line + 1, next) && next.cell_count() >= 1) {
      next.attr(1) = kCursorMark;
      lines.Store(ctx.cursor_line + 1, next, LineStringSize(ctx));
    }
  }
  return 1;
}

void NativeCInsert(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt, kLinesParam);
    TypeInsert(*ctx, lines, static_cast<std::uint8_t>(host::HostParamInt(rt, 1) & 0xFF));
  }
}

void NativeCOverstri(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return host::HostReturnInt(rt, -1);
  HostLineStore lines(rt, kLinesParam);
  host::HostReturnInt(rt, static_cast<std::int16_t>(TypeOverstrike(*ctx, lines, static_cast<std::uint8_t>(host::HostParamInt(rt, 1) & 0xFF))));
}

}  // namespace bureau::editor
