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
void StoreFormatted(host::Runtime& rt, const EditorContext& ctx, int line, const LineBuffer& work) {
  if (line < 1) return;  // element 0 would be the line array itself
  const std::size_t needed = LineBuffer::CellOffset(work.cell_count()) + 2;
  const std::size_t length = std::max(LineStringSize(ctx), std::min(needed, kLineBufferBytes));
  host::HostStoreText(rt, work.bytes.data(), length, 1, line);
}

std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

void SetAttribute(host::Runtime& rt, const EditorContext& ctx, int line, std::uint8_t attr, int first, int last) {
  LineBuffer work;
  LoadLine(rt, line, work);
  first = std::max(first, 1);
  last = std::min<int>(last, work.cell_count());
  if (first > last) return;
  for (int k = first; k <= last; ++k) work.attr(k) = attr;
  StoreFormatted(rt, ctx, line, work);
}

void MarkCursorForFormat(host::Runtime& rt, EditorContext& ctx) {
  LineBuffer work;
  LoadLine(rt, ctx.cursor_line, work);
  const int col = ctx.cursor_col;
  if (col >= 1 && col <= work.cell_count() && work.attr(col) != kCursorMark) {
    ctx.cursor_attr = work.attr(col);
    work.attr(col) = kCursorMark;
    StoreFormatted(rt, ctx, ctx.cursor_line, work);
  }
  ctx.cursor_line = 1;
}

void SetAlignment(host::Runtime& rt, const EditorContext& ctx, int line, std::uint8_t alignment) {
  LineBuffer work;
  LoadLine(rt, line, work);
  work.saved_alignment() = work.alignment();
  work.alignment() = alignment;
  StoreFormatted(rt, ctx, line, work);
}

void RestoreAlignment(host::Runtime& rt, const EditorContext& ctx, int first, int last) {
  LineBuffer work;
  for (int line = std::max(first, 1); line <= last; ++line) {
    LoadLine(rt, line, work);
    work.alignment() = work.saved_alignment();
    StoreFormatted(rt, ctx, line, work);
  }
}

void NativeNewAttr(host::Runtime& rt) {
  if (const EditorContext* ctx = CurrentEditor(rt)) {
    SetAttribute(rt, *ctx, host::HostParamInt(rt, 3), LowByte(host::HostParamInt(rt, 2)), host::HostParamInt(rt, 4),
                 host::HostParamInt(rt, 5));
  }
}

void NativeNewForF(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) MarkCursorForFormat(rt, *ctx);
}

void NativeNewForN(host::Runtime& rt) {
  if (const EditorContext* ctx = CurrentEditor(rt)) {
    SetAlignment(rt, *ctx, host::HostParamInt(rt, 3), LowByte(host::HostParamInt(rt, 2)));
  }
}

void NativeOldForm(host::Runtime& rt) {
  if (const EditorContext* ctx = CurrentEditor(rt)) {
    RestoreAlignment(rt, *ctx, host::HostParamInt(rt, 2), host::HostParamInt(rt, 3));
  }
}

}  // namespace bureau::editor
