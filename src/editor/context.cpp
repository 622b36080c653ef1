// The editor context, opening and closing it, the routines on the context
// and the line store, and the native functions that create, configure and
// query the context.
#include <algorithm>
#include <cstring>
#include <new>

#include "editor/context.h"
#include "host/host.h"

namespace bureau::editor {

// CloseEditor returns at once when there is no context, so a state already closed by C_CLOSE is
// destroyed without a second free.
EditorState::~EditorState() { CloseEditor(*this); }

EditorState& Editor(host::Runtime& rt) { return rt.State<EditorState>(); }
EditorContext* CurrentEditor(host::Runtime& rt) { return Editor(rt).context; }

// Passing the width as an int selects the overload that works on a plain width, not this function
// again. A width of 80 gives (80 + 5) x 2 = 170 bytes.
std::size_t LineStringSize(const EditorContext& ctx) { return LineStringSize(int{ctx.text_width}); }

// Takes the larger of the normal length and the end of the line's last cell, capped at the buffer
// size. With the width lowered to 60 the normal length is 130 bytes, but a line still holding 80
// cells needs 8 + 160 = 168 and gets them.
std::size_t WholeLineSize(const EditorContext& ctx, const LineBuffer& line) {
  return std::max(LineStringSize(ctx), std::min(CellOffset(line.cell_count()) + 2, kLineBufferBytes));
}

void ResetContext(EditorContext& ctx, int top, int left, int bottom, int right, int capacity,
                  int text_width, int visible) {
  // Assigning a fresh context clears everything, including generation, so a caller that needs a
  // generation must set it after this call.
  ctx = EditorContext{};
  ctx.window_top = static_cast<std::int16_t>(top);
  ctx.window_left = static_cast<std::int16_t>(left);
  ctx.window_bottom = static_cast<std::int16_t>(bottom);
  ctx.window_right = static_cast<std::int16_t>(right);
  // Both edges belong to the window: left 0 and right 79 make a width of 80.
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
  // The list below fills the whole array, so the count equals its size; with a shorter list the
  // count would take in unused zero slots.
  ctx.delimiter_count = kMaxDelimiters;
  ctx.delimiters = {32, 44, 59, 46, 58, 33, 63, 13, 4, 9};
}

EditorContext* OpenEditor(host::Runtime& rt, EditorState& state, const EditorSettings& settings) {
  // The new block is obtained before the old context is closed, so that a failed allocation leaves
  // the open editor as it was.
  void* block = host::HostAlloc(rt, sizeof(EditorContext));
  if (block == nullptr) return nullptr;
  CloseEditor(state);
  auto* ctx = new (block) EditorContext;
  ResetContext(*ctx, settings.top, settings.left, settings.bottom, settings.right, settings.capacity,
               settings.text_width, settings.visible);
  // Must follow ResetContext, which sets generation back to 0. The counter lives in the state and
  // is not reset on closing, so each new context gets a number of its own.
  ctx->generation = ++state.generations;
  state.context = ctx;
  return ctx;
}

void CloseEditor(EditorState& state) {
  EditorContext* ctx = state.context;
  if (ctx == nullptr) return;
  // Only the context goes; the other fields of the state, such as transfer_line and the insertion
  // stream, keep their values.
  state.context = nullptr;
  // The context was built by placement new in a host block, so its destructor is called by hand
  // before the block is returned.
  ctx->~EditorContext();
  host::HostFree(ctx);
}

void StartDocument(const EditorContext& ctx, LineStore& lines) {
  LineBuffer first;
  // The line is loaded first so that header bytes not set below go back into the store unchanged.
  lines.Load(1, first);
  first.display_len() = 1;
  first.cell_count() = 1;
  first.set_cell(1, {kEndOfText, 0});
  lines.Store(1, first, LineStringSize(ctx));
}

bool PlaceCursorMark(EditorContext& ctx, LineStore& lines, int line, int k) {
  std::uint8_t* attr = lines.AttrInPlace(line, k);
  if (attr == nullptr) return false;
  // A second mark before C_FIND_CUR must not save the mark as the real
  // attribute: the cell would keep 255 for good.
  if (*attr != kCursorMark) {
    ctx.cursor_attr = *attr;
    *attr = kCursorMark;
  }
  return true;
}

void CopyAlignment(const EditorContext& ctx, LineStore& lines, int source, int first, int last) {
  LineBuffer line;
  lines.Load(source, line);
  // The alignment is saved before the loop because the same buffer is reused for each target line;
  // the range may therefore include the source line itself.
  const std::uint8_t alignment = line.alignment();
  for (int i = first; i <= last; ++i) {
    if (!lines.Load(i, line)) continue;  // no such element: nothing to store
    line.alignment() = alignment;
    lines.Store(i, line, LineStringSize(ctx));
  }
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
      // The copy runs from the end because source and target overlap by all but one slot; a
      // forward copy would repeat one stop through the rest of the ruler.
      std::copy_backward(stops.begin() + j, stops.end() - 1, stops.end());  // slot 40 is lost
      stops[j] = static_cast<std::uint8_t>(column);
      return result;
    }
  }
  return -1;  // a full ruler of smaller stops
}

}  // namespace

int SetTab(EditorContext& ctx, LineStore& lines, int operation, int column) {
  // text_width is a byte, so a column that passes here fits a tab slot without loss. Refusing 0
  // also matters to the ruler, where 0 marks a free slot.
  if (column < 1 || column > ctx.text_width) return -1;
  int result = -1;
  if (operation == -1) {
    result = RemoveTabStop(ctx, column);
  } else if (operation == 0) {
    if (ctx.tab_width != column) {
      // The result is the previous width; setting the width already in force counts as no change
      // and gives -1.
      result = ctx.tab_width;
      ctx.tab_width = static_cast<std::uint8_t>(column);
    }
  } else if (operation == 1) {
    result = AddTabStop(ctx, column);
  }
  if (result != -1) {
    // Every line may reflow: the cursor's character is found again from line 1.
    PlaceCursorMark(ctx, lines, ctx.cursor_line, ctx.cursor_col);
    ctx.cursor_line = 1;
  }
  return result;
}

// For code 9 a result of -1 is ambiguous, as the scripts may have stored -1 in error_code
// themselves.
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

int ParagraphStart(const LineStore& lines, int line) {
  for (int n = line - 1; n > 0; --n) {
    if (IsParagraphEnd(lines.LastChar(n))) return n + 1;
  }
  return 1;
}

// Unlike ParagraphStart this begins with `line` itself, which may be the end. The last line of the
// document ends its paragraph whatever its last character; a number beyond line_count comes back
// unchanged.
int ParagraphEnd(const EditorContext& ctx, const LineStore& lines, int line) {
  int n = line;
  while (n < ctx.line_count) {
    if (IsParagraphEnd(lines.LastChar(n))) return n;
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
  // A hard return is already counted among the cells, so it adds one byte where other line ends
  // add two; the last line adds none.
  if (line_number != ctx.line_count) size += line.last_ch() == kHardReturn ? 1 : 2;
  return size;
}

// Reads the run count and the cell count from each record's first two bytes and skips ahead by the
// size DocumentFileSize gives for them: 2 and 10 make 22. A zero run count ends the walk. Each
// step is at least 10 bytes, so the loop always advances.
long RecordsLength(const std::uint8_t* bytes, std::size_t size) {
  long total = 0;
  std::size_t at = 0;
  while (at < size && bytes[at] != 0) {
    // A lone last byte has no cell count after it; taking 0 avoids reading past the end.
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
  // The values are matched by position to the fields of EditorSettings, so the order of those
  // fields must stay in step with parameters 2 to 8.
  const EditorSettings settings{HostParamInt(rt, 2), HostParamInt(rt, 3), HostParamInt(rt, 4), HostParamInt(rt, 5),
                                HostParamInt(rt, 6), HostParamInt(rt, 7), HostParamInt(rt, 8)};
  const EditorContext* ctx = OpenEditor(rt, Editor(rt), settings);
  if (ctx == nullptr) {
    host::HostReturnInt(rt, 0);
    return;
  }
  HostLineStore lines(rt);
  StartDocument(*ctx, lines);
  host::HostReturnInt(rt, 1);
}

void NativeCClose(host::Runtime& rt) { CloseEditor(Editor(rt)); }

void NativeSetTWidt(host::Runtime& rt) {
  // Only the width changes here. Stored lines may hold more cells than it allows until they are
  // laid out again, the case WholeLineSize provides for.
  if (EditorContext* ctx = CurrentEditor(rt)) ctx->text_width = static_cast<std::uint8_t>(host::HostParamInt(rt, 1) & 0xFF);
}

void NativeCSetColo(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return;
  // The table follows the parameter order: parameter n sets entry n - 1.
  std::int16_t* fields[] = {&ctx->colour_text,      &ctx->colour_other,     &ctx->colour_marked,
                            &ctx->colour_bold,      &ctx->colour_underline, &ctx->colour_bold_underline};
  for (int n = 1; n <= 6; ++n) *fields[n - 1] = host::HostParamInt(rt, n);
}

void NativeCSetErro(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) ctx->error_code = host::HostParamInt(rt, 1);
}

void NativeCSetText(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    // The parameter is a difference, not a new total: 2 adds two lines to the count, -1 takes one
    // away.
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
  if (EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    CopyAlignment(*ctx, lines, host::HostParamInt(rt, 2), host::HostParamInt(rt, 3), host::HostParamInt(rt, 4));
  }
}

void NativeCSetTab(host::Runtime& rt) {
  if (EditorContext* ctx = ContextOrMinusOne(rt)) {
    HostLineStore lines(rt);
    host::HostReturnInt(rt, static_cast<std::int16_t>(SetTab(*ctx, lines, host::HostParamInt(rt, 2), host::HostParamInt(rt, 3))));
  }
}

void NativeCwGetTab(host::Runtime& rt) {
  EditorContext* ctx = ContextOrMinusOne(rt);
  if (ctx == nullptr) return;
  const int index = host::HostParamInt(rt, 1);
  int result = -1;
  // Index 0 asks for the fixed tab width, 1 to 40 for a ruler slot, where 0 means free; other
  // indexes give -1.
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
  const TextCell cell = HostLineStore(rt).Cell(ctx->cursor_line, ctx->cursor_col);
  if (what == 10) host::HostReturnInt(rt, cell.ch);
  else if (what == 12) host::HostReturnInt(rt, ctx->overwritten_char);
  else host::HostReturnInt(rt, cell.attr);
}

void NativeCGetBopa(host::Runtime& rt) {
  if (ContextOrMinusOne(rt) != nullptr) {
    host::HostReturnInt(rt, static_cast<std::int16_t>(ParagraphStart(HostLineStore(rt), host::HostParamInt(rt, 2))));
  }
}

void NativeCGetEopa(host::Runtime& rt) {
  if (EditorContext* ctx = ContextOrMinusOne(rt)) {
    host::HostReturnInt(rt, static_cast<std::int16_t>(ParagraphEnd(*ctx, HostLineStore(rt), host::HostParamInt(rt, 2))));
  }
}

void NativeCGetLoC(host::Runtime& rt) {
  if (ContextOrMinusOne(rt) == nullptr) return;
  const int line_number = host::HostParamInt(rt, 2);
  LineBuffer line;
  HostLineStore(rt).Load(line_number, line);
  host::HostReturnInt(rt, static_cast<std::int16_t>(DocumentFileSize(line, line_number)));
}

void NativeCGetLoA(host::Runtime& rt) {
  EditorContext* ctx = ContextOrMinusOne(rt);
  if (ctx == nullptr) return;
  const int line_number = host::HostParamInt(rt, 2);
  LineBuffer line;
  HostLineStore(rt).Load(line_number, line);
  host::HostReturnInt(rt, static_cast<std::int16_t>(PlainTextSize(*ctx, line, line_number)));
}

void NativeCGetLova(host::Runtime& rt) {
  const char* text = host::HostParamText(rt, 1);
  const std::size_t size = host::HostParamTextLength(rt, 1);
  // Counts up to the first zero byte, or the whole parameter when it has none. No editor context
  // is needed, and a null text gives 0.
  const std::size_t length = text != nullptr ? std::find(text, text + size, '\0') - text : 0;
  host::HostReturnLong(rt, static_cast<std::int32_t>(length));
}

void NativeCGetLovc(host::Runtime& rt) {
  const char* text = host::HostParamText(rt, 1);
  const std::size_t size = host::HostParamTextLength(rt, 1);
  // The bytes are read as unsigned so that counts above 127 do not turn negative.
  const long total = text != nullptr ? RecordsLength(reinterpret_cast<const std::uint8_t*>(text), size) : 0;
  host::HostReturnLong(rt, static_cast<std::int32_t>(total));
}

}  // namespace bureau::editor
