// Rendering stored lines into rows of display cells and writing them to video
// memory; the cursor and its movements.
#include "editor/render.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "host/host.h"
#include "platform/interrupts.h"
#include "platform/text_screen.h"

namespace bureau::editor {
namespace {


constexpr int kVideoInterrupt = 0x10;
constexpr std::uint16_t kGetVideoMode = 0x0F00;
constexpr std::uint8_t kMonoMode = 7;

bool IsLeadOrFill(const TextCell& c) { return c.ch == 0 || c.ch == kFillChar; }

// The number of lead cells at the start of a row.
int LeadCells(const RowBuffer& row) {
  int lead = 0;
  while (lead < kMaxCells && row[lead].ch == 0) ++lead;
  return lead;
}

// From row cell j, one cell right and then over fill cells; adds the fill
// cells passed to `fill`. Never leaves the buffer.
int NextShownCell(const RowBuffer& row, int j, int& fill) {
  if (j + 1 < kMaxCells) ++j;
  while (j + 1 < kMaxCells && row[j].ch == kFillChar) {
    ++j;
    ++fill;
  }
  return j;
}

// A line number for a 16-bit field. A window near the highest line number
// would otherwise wrap its last line round to a negative one and draw nothing.
std::int16_t LineField(int line) {
  return static_cast<std::int16_t>(std::min<int>(line, std::numeric_limits<std::int16_t>::max()));
}

// The redraw range that covers the whole window.
void RedrawWindow(EditorContext& ctx) {
  ctx.redraw_from = ctx.top_line;
  ctx.redraw_to = LineField(ctx.top_line + std::min(ctx.window_height, ctx.line_count) - 1);
}

// Scrolls horizontally when the cursor cell, display columns first .. last,
// is not fully in the window.
void ScrollToCursor(EditorContext& ctx, int first, int last) {
  const int width = ctx.window_width;
  if (!(ctx.scroll_col + width < last || ctx.scroll_col >= first)) return;
  int scroll = 0;
  if (width < first) {
    // Steps of half the window; a window narrower than 2 columns steps by 1
    // so that the stepping always ends.
    const int step = std::max(1, width / 2);
    scroll = (first - width + step - 1) / step * step;
  }
  if (scroll + width > ctx.text_width) scroll = std::max(0, ctx.text_width - width);
  ctx.scroll_col = static_cast<std::int16_t>(scroll);
  RedrawWindow(ctx);
}

}  // namespace

std::uint16_t VideoSegment(host::Runtime& rt) { return Editor(rt).video_segment; }

void SelectVideoBase(platform::Machine& machine, EditorState& state) {
  platform::InterruptRegisters regs;
  regs.ax = kGetVideoMode;
  const bool ok = platform::CallInterrupt(machine, kVideoInterrupt, regs) == 0;
  state.video_segment = ok && regs.al() == kMonoMode ? kVideoSegmentMono : kVideoSegmentColour;
}

int TabFill(const EditorContext& ctx, int column, std::uint8_t alignment) {
  if (alignment != kAlignLeft) return ctx.tab_width - 1;
  for (std::uint8_t stop : ctx.tab_stops) {
    if (stop == 0) break;  // free slots come last
    if (stop > column) return stop - column - 1;
  }
  return 0;
}

void RenderLine(const EditorContext& ctx, const LineBuffer& line, RowBuffer& row) {
  const int width = ctx.text_width;
  const int display_len = line.display_len();
  const int n = line.cell_count();
  const std::uint8_t alignment = line.alignment();
  const std::uint8_t last = line.last_ch();
  int pos = 0;  // row cells written
  int col = 0;  // columns counted
  int limit = display_len;
  auto put = [&](TextCell c) {
    if (pos < kMaxCells) row[pos++] = c;
  };
  auto put_fill = [&](int count, std::uint8_t attr) {
    for (int i = 0; i < count; ++i) put({kFillChar, attr});
    col += count;
  };

  // Justification: the first `wide` spaces get `gap` fill cells, the later
  // ones gap - 1.
  bool justify = false;
  int gap = 0, wide = 0;
  if (!IsParagraphEnd(last) && alignment == kAlignJustified) {
    if (line.gap_count() >= 2) {
      const int gaps = line.gap_count() - (last == kSpace ? 1 : 0);  // >= 1
      const int extra = width - display_len;
      gap = (extra + gaps - 1) / gaps;
      wide = extra - (gap - 1) * gaps;
      limit = width;
      justify = true;
    }
  } else {
    int lead = 0;
    if (alignment == kAlignCentred) lead = (width - display_len) / 2;
    else if (alignment == kAlignRight) lead = width - display_len;
    for (int i = 0; i < lead; ++i) put({0, 0});
    if (lead > 0) col += lead;
    limit = display_len + lead;
  }

  int spaces = 0;
  for (int k = 1; k <= n && col < limit; ++k) {
    const TextCell c = line.cell(k);
    ++col;  // col is now the cell's own display column
    if (c.ch > kSpace) {
      put(c);
    } else if (c.ch == kSpace) {
      put({ctx.show_space, c.attr});
      if (justify) {
        const int fill = ++spaces <= wide ? gap : gap - 1;
        if (fill >= 1) put_fill(fill, c.attr);
      }
    } else if (c.ch == kEndOfText) {
      put({ctx.show_end, c.attr});
    } else if (c.ch == kHardReturn) {
      put({ctx.show_return, c.attr});
    } else if (c.ch == kTab) {
      put({ctx.show_tab, c.attr});
      const int fill = TabFill(ctx, col, alignment);
      if (fill >= 1) put_fill(fill, c.attr);
    }
    // Other control characters show nothing but keep their column.
  }
  // Lead cells complete the row to text_width + 1 cells and blank the rest
  // of the buffer; a lead cell is all zero bytes.
  static_assert(sizeof(TextCell) == 2 && std::is_trivially_copyable_v<TextCell>);
  std::memset(static_cast<void*>(row.data() + pos), 0, static_cast<std::size_t>(kMaxCells - pos) * sizeof(TextCell));
}

std::uint8_t CellColour(const EditorContext& ctx, std::uint8_t attr) {
  std::int16_t colour = ctx.colour_other;
  if (attr == 0) colour = ctx.colour_text;
  else if ((attr & 3) == 3) colour = ctx.colour_bold_underline;
  else if (attr & kAttrBold) colour = ctx.colour_bold;
  else if (attr & kAttrUnderline) colour = ctx.colour_underline;
  else if (attr & kAttrHighlight) colour = ctx.colour_marked;
  return static_cast<std::uint8_t>(colour & 0xFF);
}

void PutCells(platform::TextScreen& screen, const EditorContext& ctx, int row, int col, std::span<TextCell> cells) {
  if (row < 0 || row >= screen.rows()) return;
  std::uint8_t* video = screen.video();
  const int stride = screen.cols();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    TextCell& cell = cells[i];
    cell.attr = CellColour(ctx, cell.attr);
    const long x = col + static_cast<long>(i);
    if (x < 0 || x >= stride) continue;
    const std::size_t at = (static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x)) * 2;
    video[at] = cell.ch;
    video[at + 1] = cell.attr;
  }
}

void PutWindowRow(platform::TextScreen& screen, const EditorContext& ctx, int screen_row, RowBuffer& row) {
  const int first = std::clamp<int>(ctx.scroll_col, 0, kMaxCells);
  const int count = std::clamp<int>(ctx.window_width, 0, kMaxCells - first);
  PutCells(screen, ctx, screen_row, ctx.window_left, std::span<TextCell>(row.data() + first, count));
}

void LoadShownLine(const EditorContext& ctx, const LineStore& lines, int line, LineBuffer& out) {
  lines.Load(line > ctx.line_capacity ? ctx.line_capacity + 1 : line, out);
}

void PrepareCursorRow(EditorContext& ctx, const LineBuffer& line) {
  RowBuffer& row = ctx.cursor_row_buffer;
  RenderLine(ctx, line, row);
  int lead = LeadCells(row);
  int j = std::min(lead, kMaxCells - 1);  // the row cell of cell 1
  for (int k = 1; k < ctx.cursor_col; ++k) j = NextShownCell(row, j, lead);
  ctx.cursor_screen_col = static_cast<std::int16_t>(lead + ctx.cursor_col);
  row[j].attr = kAttrHighlight;
  int span = lead;
  while (j + 1 < kMaxCells && row[j + 1].ch == kFillChar) {
    row[++j].attr = kAttrHighlight;
    ++span;
  }
  ScrollToCursor(ctx, lead + ctx.cursor_col, span + ctx.cursor_col);
}

void CursorLeft(EditorContext& ctx, const LineStore& lines) {
  if (ctx.cursor_col > 1) {
    --ctx.cursor_col;
  } else if (ctx.cursor_line > 1) {
    --ctx.cursor_line;
    ctx.cursor_col = static_cast<std::int16_t>(std::max<int>(1, lines.CellCount(ctx.cursor_line)));
  }
}

void CursorRight(EditorContext& ctx, const LineStore& lines) {
  if (ctx.cursor_col < lines.CellCount(ctx.cursor_line)) {
    ++ctx.cursor_col;
  } else if (ctx.cursor_line < ctx.line_count) {
    ++ctx.cursor_line;
    ctx.cursor_col = 1;
  }
}

void CursorVertical(EditorContext& ctx, const LineStore& lines, int direction) {
  if (direction == 8 && ctx.cursor_line < ctx.line_count) ++ctx.cursor_line;
  else if (direction == 7 && ctx.cursor_line > 1) --ctx.cursor_line;
  else return;
  LineBuffer line;
  lines.Load(ctx.cursor_line, line);
  RowBuffer& row = ctx.row_buffer;
  RenderLine(ctx, line, row);
  const int n = line.cell_count();
  int extra = LeadCells(row);
  int j = std::min(extra, kMaxCells - 1);
  int c = 1;
  if (n > 1) {
    // extra counts everything in front of cell c + 1: c + extra is the last
    // display column cell c covers.
    while (true) {
      j = NextShownCell(row, j, extra);
      if (ctx.cursor_screen_col <= c + extra) break;
      if (++c == n) break;
    }
  }
  ctx.cursor_col = static_cast<std::int16_t>(ctx.cursor_col > c + extra ? n : c);
  if (ctx.cursor_col < 1) ctx.cursor_col = 1;
}

void ShowText(platform::TextScreen& screen, EditorContext& ctx, const LineStore& lines, RowDecorator decorate) {
  if (ctx.redraw_to - ctx.top_line + 1 > ctx.window_height) {
    ctx.redraw_to = static_cast<std::int16_t>(ctx.top_line + ctx.window_height - 1);
  }
  if (ctx.top_line > ctx.redraw_from) ctx.redraw_from = ctx.top_line;
  LineBuffer cursor_text;
  lines.Load(ctx.cursor_line, cursor_text);
  PrepareCursorRow(ctx, cursor_text);
  LineBuffer line;
  const int rows = screen.rows();
  for (int i = ctx.redraw_from; i <= ctx.redraw_to; ++i) {
    const int screen_row = ctx.window_top + i - ctx.top_line;
    if (screen_row < 0 || screen_row >= rows) continue;  // nothing to draw there
    RowBuffer* row = &ctx.cursor_row_buffer;  // rendered with the cursor already
    int cell_count = cursor_text.cell_count();
    if (i != ctx.cursor_line) {
      LoadShownLine(ctx, lines, i, line);
      RenderLine(ctx, line, ctx.row_buffer);
      row = &ctx.row_buffer;
      cell_count = line.cell_count();
    }
    if (decorate != nullptr) decorate(ctx, i, cell_count, *row);
    PutWindowRow(screen, ctx, screen_row, *row);
  }
}

void CheckCursor(EditorContext& ctx) {
  if (ctx.top_line > ctx.cursor_line) {
    ctx.top_line = ctx.cursor_line;
    ctx.redraw_from = ctx.cursor_line;
    ctx.redraw_to = LineField(ctx.cursor_line + ctx.window_height - 1);
  } else if (ctx.top_line + ctx.window_height - 1 < ctx.cursor_line) {
    ctx.top_line = static_cast<std::int16_t>(ctx.cursor_line - ctx.window_height + 1);
    ctx.redraw_from = ctx.top_line;
    ctx.redraw_to = ctx.cursor_line;
  }
}

void HideCursor(platform::TextScreen& screen, EditorContext& ctx, const LineStore& lines) {
  const int offset = ctx.cursor_line - ctx.top_line;
  if (offset < 0 || offset >= ctx.window_height) return;  // not in the window
  LineBuffer line;
  LoadShownLine(ctx, lines, ctx.cursor_line, line);
  RenderLine(ctx, line, ctx.row_buffer);
  PutWindowRow(screen, ctx, ctx.window_top + offset, ctx.row_buffer);
}

void MoveCursor(EditorContext& ctx, const LineStore& lines, int code) {
  // A line without cells puts the cursor on column 1.
  auto last_cell = [&lines](int line) { return static_cast<std::int16_t>(std::max<int>(1, lines.CellCount(line))); };
  switch (code) {
    case 1: ctx.cursor_line = 1; ctx.cursor_col = 1; break;
    case 2: ctx.cursor_line = ctx.line_count; ctx.cursor_col = last_cell(ctx.cursor_line); break;
    case 3: ctx.cursor_col = 1; break;
    case 4: ctx.cursor_col = last_cell(ctx.cursor_line); break;
    case 5: CursorLeft(ctx, lines); break;
    case 6: CursorRight(ctx, lines); break;
    case 7:
    case 8: CursorVertical(ctx, lines, code); break;
    case 9:
      ctx.cursor_line = static_cast<std::int16_t>(std::max(1, ctx.top_line - ctx.window_height + 1));
      ctx.cursor_col = 1;
      break;
    case 10:
      ctx.cursor_line = static_cast<std::int16_t>(
          std::min<int>(ctx.line_count, ctx.top_line + 2 * (ctx.window_height - 1)));
      ctx.cursor_col = last_cell(ctx.cursor_line);
      break;
    default: break;
  }
  ctx.redraw_from = ctx.redraw_to = ctx.cursor_line;
}

void SetCursor(EditorContext& ctx, const LineStore& lines, int row_offset, int col_offset) {
  const int r = std::clamp(row_offset, 0, std::max(0, ctx.window_height - 1));
  const int line = ctx.line_count - ctx.top_line <= r ? ctx.line_count : ctx.top_line + r;
  const int c = std::clamp(col_offset, 0, std::max(0, ctx.window_width - 1)) + ctx.scroll_col;
  LineBuffer text;
  lines.Load(line, text);
  RowBuffer& row = ctx.row_buffer;
  RenderLine(ctx, text, row);
  const int n = text.cell_count();
  int k = 1, j = 0;
  bool done = n <= 1;
  while (!done) {
    while (!done && j < kMaxCells && IsLeadOrFill(row[j])) {
      if (++j > c) {
        --k;  // the position belongs to the cell in front of the lead or fill
        done = true;
      }
    }
    if (done || j >= kMaxCells || j >= c) break;
    ++j;
    if (++k == n) break;
  }
  ctx.cursor_col = static_cast<std::int16_t>(std::max(k, 1));
  ctx.cursor_line = static_cast<std::int16_t>(line);
  ctx.redraw_from = ctx.redraw_to = ctx.cursor_line;
}

void FindCursor(EditorContext& ctx, LineStore& lines) {
  if (ctx.cursor_line > ctx.line_count) ctx.cursor_line = ctx.line_count;
  if (ctx.cursor_line < 1) ctx.cursor_line = 1;
  for (int i = ctx.cursor_line; i <= ctx.line_count; ++i) {
    const int k = lines.View(i).FindAttr(kCursorMark);
    if (k == 0) continue;
    LineBuffer line;
    lines.Load(i, line);
    line.attr(k) = ctx.cursor_attr;
    // A line wider than a lowered text width (a ruler change marks the
    // cursor before the layout) keeps all its cells.
    lines.Store(i, line, WholeLineSize(ctx, line));
    ctx.cursor_line = static_cast<std::int16_t>(i);
    ctx.cursor_col = static_cast<std::int16_t>(k);
    return;
  }
}

// ------------------------------------------------------------ native functions

void NativeCScreen(host::Runtime& rt) { SelectVideoBase(rt.machine(), Editor(rt)); }

void NativeCShowTex(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) ShowText(rt.screen(), *ctx, HostLineStore(rt));
}

void NativeCCheckCu(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) CheckCursor(*ctx);
}

void NativeCHideCur(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) HideCursor(rt.screen(), *ctx, HostLineStore(rt));
}

void NativeCMoveCur(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) MoveCursor(*ctx, HostLineStore(rt), host::HostParamInt(rt, 2));
}

void NativeCSetCurs(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    SetCursor(*ctx, HostLineStore(rt), host::HostParamInt(rt, 2), host::HostParamInt(rt, 3));
  }
}

void NativeCFindCur(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    FindCursor(*ctx, lines);
  }
}

}  // namespace bureau::editor
