// The editor context, reading and writing the stored lines of the line
// array, and the native functions that create, configure and query the
// context.
#include <algorithm>
#include <cstring>
#include <new>

#include "editor/context.h"
#include "host/host.h"

namespace bureau::editor {
EditorState::~EditorState() {
  if (context == nullptr) return;
  context->~EditorContext();
  host::HostFree(context);
}

EditorState& Editor(host::Runtime& rt) { return rt.State<EditorState>(); }
EditorContext* CurrentEditor(host::Runtime& rt) { return Editor(rt).context; }

std::size_t LineStringSize(const EditorContext& ctx) {
  // A text width of 255 would ask for 520 bytes; the work buffer holds 518.
  return std::min<std::size_t>((static_cast<std::size_t>(ctx.text_width) + 5) * 2, kLineBufferBytes);
}

bool LoadLine(host::Runtime& rt, int line, LineBuffer& out, int param) {
  const char* text = line >= 1 ? host::HostParamText(rt, param, line) : nullptr;
  const std::size_t len = std::min(host::HostParamTextLength(rt, param, line), kLineBufferBytes);
  out.bytes.fill(0);
  if (text == nullptr) return false;
  std::memcpy(out.bytes.data(), text, len);
  return true;
}

bool StoreLine(host::Runtime& rt, const EditorContext& ctx, int line, const LineBuffer& line_buffer, int param) {
  if (line < 1) return false;
  return host::HostStoreText(rt, line_buffer.bytes.data(), LineStringSize(ctx), param, line);
}

TextCell PeekCell(host::Runtime& rt, int line, int k, int param) {
  const char* text = line >= 1 ? host::HostParamText(rt, param, line) : nullptr;
  const std::size_t len = host::HostParamTextLength(rt, param, line);
  if (text == nullptr || k < 1 || k > kMaxCells) return {};
  const std::size_t at = LineBuffer::CellOffset(k);
  if (at + 1 >= len) return {};
  return {static_cast<std::uint8_t>(text[at]), static_cast<std::uint8_t>(text[at + 1])};
}

std::uint8_t PeekCellCount(host::Runtime& rt, int line, int param) {
  const char* text = line >= 1 ? host::HostParamText(rt, param, line) : nullptr;
  return text != nullptr && host::HostParamTextLength(rt, param, line) > 1 ? static_cast<std::uint8_t>(text[1]) : 0;
}

std::uint8_t PeekLastChar(host::Runtime& rt, int line, int param) {
  const std::uint8_t n = PeekCellCount(rt, line, param);
  return n > 0 ? PeekCell(rt, line, n, param).ch : 0;
}

std::uint8_t* AttrInPlace(host::Runtime& rt, int line, int k, int param) {
  char* text = line >= 1 ? host::HostParamText(rt, param, line) : nullptr;
  const std::size_t len = host::HostParamTextLength(rt, param, line);
  if (text == nullptr || k < 1 || k > kMaxCells) return nullptr;
  const std::size_t at = LineBuffer::CellOffset(k) + 1;
  return at < len ? reinterpret_cast<std::uint8_t*>(text + at) : nullptr;
}

void ResetContext(EditorContext& ctx, int top, int left, int bottom, int right, int capacity,
                  int text_width, int visible) {
  ctx = EditorContext{};
  ctx.window_top = static_cast<std::int16_t>(top);
  ctx.window_left = static_cast<std::int16_t>(left);
  ctx.window_bottom = static_cast<std::int16_t>(bottom);
  ctx.window_right = static_cast<std::int16_t>(right);
  ctx.window_width = static_cast<std::int16_t>(right - left + 1);
  ctx.window_height = static_cast<std::int16_t>(bottom - top + 1);
  ctx.line_capacity = static_cast<std::int16_t>(capacity);
  ctx.text_width = static_cast<std::uint8_t>(text_width & 0xFF);
  if (visible == 1) {
    ctx.show_space = 250;   // middle dot
    ctx.show_return = 251;  // check mark
    ctx.show_tab = 26;      // right arrow
    ctx.show_end = 4;       // diamond
  }
  ctx.delimiter_count = kMaxDelimiters;
  ctx.delimiters = {32, 44, 59, 46, 58, 33, 63, 13, 4, 9};
}

bool PlaceCursorMark(host::Runtime& rt, EditorContext& ctx, int line, int k, int param) {
  std::uint8_t* attr = AttrInPlace(rt, line, k, param);
  if (attr == nullptr) return false;
  // A second mark before C_FIND_CUR must not save the mark as the real
  // attribute: the cell would keep 255 for good.
  if (*attr != kCursorMark) {
    ctx.cursor_attr = *attr;
    *attr = kCursorMark;
  }
  return true;
}

namespace {

// Removes the stop at `column`; the result is what slot 40 held.
int RemoveTabStop(EditorContext& ctx, int column) {
  auto& stops = ctx.tab_stops;
  const auto it = std::find(stops.begin(), stops.end(), column);
  if (it == stops.end()) return -1;
  std::copy(it + 1, stops.end(), it);
  const int result = stops.back();  // slot 40 before it is cleared
  stops.back() = 0;
  return result;
}

// Adds a stop in ascending order; the result is the stop that now follows
// it, or the column itself when it went into a free slot.
int AddTabStop(EditorContext& ctx, int column) {
  auto& stops = ctx.tab_stops;
  for (int j = 0; j < kTabStopSlots; ++j) {
    if (stops[j] == column) return -1;
    if (stops[j] == 0) {
      stops[j] = static_cast<std::uint8_t>(column);
      return column;
    }
    if (stops[j] > column) {
      const int result = stops[j];
      std::copy_backward(stops.begin() + j, stops.end() - 1, stops.end());  // slot 40 is lost
      stops[j] = static_cast<std::uint8_t>(column);
      return result;
    }
  }
  return -1;  // a full ruler of smaller stops
}

}  // namespace

int SetTab(host::Runtime& rt, EditorContext& ctx, int operation, int column) {
  if (column < 1 || column > ctx.text_width) return -1;
  int result = -1;
  if (operation == -1) {
    result = RemoveTabStop(ctx, column);
  } else if (operation == 0) {
    if (ctx.tab_width != column) {
      result = ctx.tab_width;
      ctx.tab_width = static_cast<std::uint8_t>(column);
    }
  } else if (operation == 1) {
    result = AddTabStop(ctx, column);
  }
  if (result != -1) {
    // Every line may reflow: the cursor's character is found again from line 1.
    PlaceCursorMark(rt, ctx, ctx.cursor_line, ctx.cursor_col);
    ctx.cursor_line = 1;
  }
  return result;
}

int GlobalValue(const EditorContext& ctx, int code) {
  switch (code) {
    case 1: return ctx.cursor_line;
    case 2: return ctx.cursor_col;
    case 3: return ctx.insert_mode;
    case 4: return ctx.line_count;
    case 5: return ctx.text_width;
    case 6: return ctx.line_capacity;
    case 8: return ctx.block_length;
    case 9: return ctx.error_code;
    case 13: return ctx.scroll_col;
    default: return -1;
  }
}

int ParagraphStart(host::Runtime& rt, int line) {
  for (int n = line - 1; n > 0; --n) {
    if (IsParagraphEnd(PeekLastChar(rt, n))) return n + 1;
  }
  return 1;
}

int ParagraphEnd(host::Runtime& rt, const EditorContext& ctx, int line) {
  int n = line;
  while (n < ctx.line_count) {
    if (IsParagraphEnd(PeekLastChar(rt, n))) return n;
    ++n;
  }
  return n;
}

int DocumentFileSize(const LineBuffer& line, int line_number) {
  int runs = 1;
  for (int k = 2; k <= line.cell_count(); ++k) {
    if (line.attr(k) != line.attr(k - 1)) ++runs;
  }
  return 8 + 2 * runs + line.cell_count() + (line_number == 1 ? 45 : 0);
}

int PlainTextSize(const EditorContext& ctx, const LineBuffer& line, int line_number) {
  int size = line.cell_count();
  if (line_number != ctx.line_count) size += line.last_ch() == kHardReturn ? 1 : 2;
  return size;
}

long RecordsLength(const std::uint8_t* bytes, std::size_t size) {
  long total = 0;
  std::size_t at = 0;
  while (at < size && bytes[at] != 0) {
    const std::size_t cells = at + 1 < size ? bytes[at + 1] : 0;
    const std::size_t length = 2 * static_cast<std::size_t>(bytes[at]) + cells + 8;
    total += static_cast<long>(length);
    at += length;
  }
  return total;
}

// ------------------------------------------------------------ native functions

namespace {

// The context for a native function that has a result: null means the
// function answers -1.
EditorContext* ContextOrMinusOne(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) host::HostReturnInt(rt, -1);
  return ctx;
}

}  // namespace

void NativeCInit(host::Runtime& rt) {
  using host::HostParamInt;
  const int top = HostParamInt(rt, 2), left = HostParamInt(rt, 3), bottom = HostParamInt(rt, 4),
            right = HostParamInt(rt, 5), capacity = HostParamInt(rt, 6), width = HostParamInt(rt, 7),
            visible = HostParamInt(rt, 8);
  LineBuffer first;
  LoadLine(rt, 1, first);
  void* block = host::HostAlloc(rt, sizeof(EditorContext));
  if (block == nullptr) {
    host::HostReturnInt(rt, 0);
    return;
  }
  EditorState& state = Editor(rt);
  // A context left open by a missing C_CLOSE is replaced, not leaked.
  if (EditorContext* old = state.context; old != nullptr) {
    old->~EditorContext();
    host::HostFree(old);
  }
  auto* ctx = new (block) EditorContext;
  ResetContext(*ctx, top, left, bottom, right, capacity, width, visible);
  ctx->generation = ++state.generations;
  state.context = ctx;
  first.display_len() = 1;
  first.cell_count() = 1;
  first.set_cell(1, {kEndOfText, 0});
  StoreLine(rt, *ctx, 1, first);
  host::HostReturnInt(rt, 1);
}

void NativeCClose(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return;
  Editor(rt).context = nullptr;
  ctx->~EditorContext();
  host::HostFree(ctx);
}

void NativeSetTWidt(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) ctx->text_width = static_cast<std::uint8_t>(host::HostParamInt(rt, 1) & 0xFF);
}

void NativeCSetColo(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return;
  std::int16_t* fields[] = {&ctx->colour_text,      &ctx->colour_other,     &ctx->colour_marked,
                            &ctx->colour_bold,      &ctx->colour_underline, &ctx->colour_bold_underline};
  for (int n = 1; n <= 6; ++n) *fields[n - 1] = host::HostParamInt(rt, n);
}

void NativeCSetErro(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) ctx->error_code = host::HostParamInt(rt, 1);
}

void NativeCSetText(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    ctx->line_count = static_cast<std::int16_t>(ctx->line_count + host::HostParamInt(rt, 1));
  }
}

void NativeCSetBloc(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) ctx->block_length = host::HostParamInt(rt, 1);
}

void NativeCSetOutb(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) ctx->redraw_to = host::HostParamInt(rt, 1);
}

void NativeCSetOutv(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) ctx->redraw_from = host::HostParamInt(rt, 1);
}

void NativeCSetForm(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return;
  const int source = host::HostParamInt(rt, 2), first = host::HostParamInt(rt, 3), last = host::HostParamInt(rt, 4);
  LineBuffer line;
  LoadLine(rt, source, line);
  const std::uint8_t alignment = line.alignment();
  for (int i = first; i <= last; ++i) {
    if (!LoadLine(rt, i, line)) continue;  // no such element: nothing to store
    line.alignment() = alignment;
    StoreLine(rt, *ctx, i, line);
  }
}

void NativeCSetTab(host::Runtime& rt) {
  if (EditorContext* ctx = ContextOrMinusOne(rt)) {
    host::HostReturnInt(rt, static_cast<std::int16_t>(SetTab(rt, *ctx, host::HostParamInt(rt, 2), host::HostParamInt(rt, 3))));
  }
}

void NativeCwGetTab(host::Runtime& rt) {
  EditorContext* ctx = ContextOrMinusOne(rt);
  if (ctx == nullptr) return;
  const int index = host::HostParamInt(rt, 1);
  int result = -1;
  if (index == 0) result = ctx->tab_width;
  else if (index >= 1 && index <= kTabStopSlots) result = ctx->tab_stops[index - 1];
  host::HostReturnInt(rt, static_cast<std::int16_t>(result));
}

void NativeCwInsMod(host::Runtime& rt) {
  if (EditorContext* ctx = ContextOrMinusOne(rt)) {
    ctx->insert_mode = ctx->insert_mode == 0 ? 1 : 0;
    host::HostReturnInt(rt, ctx->insert_mode);
  }
}

void NativeCGetGlob(host::Runtime& rt) {
  if (EditorContext* ctx = ContextOrMinusOne(rt)) {
    host::HostReturnInt(rt, static_cast<std::int16_t>(GlobalValue(*ctx, host::HostParamInt(rt, 1))));
  }
}

void NativeCGetKey(host::Runtime& rt) {
  EditorContext* ctx = ContextOrMinusOne(rt);
  if (ctx == nullptr) return;
  const int what = host::HostParamInt(rt, 2);
  const TextCell cell = PeekCell(rt, ctx->cursor_line, ctx->cursor_col);
  if (what == 10) host::HostReturnInt(rt, cell.ch);
  else if (what == 12) host::HostReturnInt(rt, ctx->overwritten_char);
  else host::HostReturnInt(rt, cell.attr);
}

void NativeCGetBopa(host::Runtime& rt) {
  if (ContextOrMinusOne(rt) != nullptr) {
    host::HostReturnInt(rt, static_cast<std::int16_t>(ParagraphStart(rt, host::HostParamInt(rt, 2))));
  }
}

void NativeCGetEopa(host::Runtime& rt) {
  if (EditorContext* ctx = ContextOrMinusOne(rt)) {
    host::HostReturnInt(rt, static_cast<std::int16_t>(ParagraphEnd(rt, *ctx, host::HostParamInt(rt, 2))));
  }
}

void NativeCGetLoC(host::Runtime& rt) {
  if (ContextOrMinusOne(rt) == nullptr) return;
  const int line_number = host::HostParamInt(rt, 2);
  LineBuffer line;
  LoadLine(rt, line_number, line);
  host::HostReturnInt(rt, static_cast<std::int16_t>(DocumentFileSize(line, line_number)));
}

void NativeCGetLoA(host::Runtime& rt) {
  EditorContext* ctx = ContextOrMinusOne(rt);
  if (ctx == nullptr) return;
  const int line_number = host::HostParamInt(rt, 2);
  LineBuffer line;
  LoadLine(rt, line_number, line);
  host::HostReturnInt(rt, static_cast<std::int16_t>(PlainTextSize(*ctx, line, line_number)));
}

void NativeCGetLova(host::Runtime& rt) {
  const char* text = host::HostParamText(rt, 1);
  const std::size_t size = host::HostParamTextLength(rt, 1);
  const std::size_t length = text != nullptr ? std::find(text, text + size, '\0') - text : 0;
  host::HostReturnLong(rt, static_cast<std::int32_t>(length));
}

void NativeCGetLovc(host::Runtime& rt) {
  const char* text = host::HostParamText(rt, 1);
  const std::size_t size = host::HostParamTextLength(rt, 1);
  const long total = text != nullptr ? RecordsLength(reinterpret_cast<const std::uint8_t*>(text), size) : 0;
  host::HostReturnLong(rt, static_cast<std::int32_t>(total));
}

}  // namespace bureau::editor
