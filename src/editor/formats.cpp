// Character attributes and line formats.
#include "editor/formats.h"

#include <algorithm>

#include "host/host.h"

namespace bureau::editor {
namespace {

// Stores a work copy whose cells did not change in number. A line that holds
// more cells than the text width allows (the width was lowered and the text
// not laid out yet) is stored with all of them, so that changing its format
// loses none of its text.
void StoreFormatted(const EditorContext& ctx, LineStore& lines, int line, const LineBuffer& work) {
  lines.Store(line, work, WholeLineSize(ctx, work));
}

std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

void SetAttribute(const EditorContext& ctx, LineStore& lines, int line, std::uint8_t attr, int first, int last) {
  LineBuffer work;
  lines.Load(line, work);
  first = std::max(first, 1);
  last = std::min<int>(last, work.cell_count());
  if (first > last) return;
  for (int k = first; k <= last; ++k) work.attr(k) = attr;
  StoreFormatted(ctx, lines, line, work);
}

void MarkCursorForFormat(EditorContext& ctx, LineStore& lines) {
  LineBuffer work;
  lines.Load(ctx.cursor_line, work);
  const int col = ctx.cursor_col;
  if (col >= 1 && col <= work.cell_count() && work.attr(col) != kCursorMark) {
    ctx.cursor_attr = work.attr(col);
    work.attr(col) = kCursorMark;
    StoreFormatted(ctx, lines, ctx.cursor_line, work);
  }
  ctx.cursor_line = 1;
}

void SetAlignment(const EditorContext& ctx, LineStore& lines, int line, std::uint8_t alignment) {
  LineBuffer work;
  lines.Load(line, work);
  work.saved_alignment() = work.alignment();
  work.alignment() = alignment;
  StoreFormatted(ctx, lines, line, work);
}

void RestoreAlignment(const EditorContext& ctx, LineStore& lines, int first, int last) {
  LineBuffer work;
  for (int line = std::max(first, 1); line <= last; ++line) {
    lines.Load(line, work);
    work.alignment() = work.saved_alignment();
    StoreFormatted(ctx, lines, line, work);
  }
}

void NativeNewAttr(host::Runtime& rt) {
  if (const EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    SetAttribute(*ctx, lines, host::HostParamInt(rt, 3), LowByte(host::HostParamInt(rt, 2)), host::HostParamInt(rt, 4),
                 host::HostParamInt(rt, 5));
  }
}

void NativeNewForF(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    MarkCursorForFormat(*ctx, lines);
  }
}

void NativeNewForN(host::Runtime& rt) {
  if (const EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    SetAlignment(*ctx, lines, host::HostParamInt(rt, 3), LowByte(host::HostParamInt(rt, 2)));
  }
}

void NativeOldForm(host::Runtime& rt) {
  if (const EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    RestoreAlignment(*ctx, lines, host::HostParamInt(rt, 2), host::HostParamInt(rt, 3));
  }
}

}  // namespace bureau::editor
