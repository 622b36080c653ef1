// Paragraph layout: FitLine and the carry-buffer functions.
#include "editor/layout.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editor/cell_runs.h"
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

#if defined(__SSE2__)
// The characters of 16 cells from `chars`, whose characters lie kStride
// bytes apart (1: plain bytes; 2: cells, the attribute bytes between them).
template <std::size_t kStride>
__m128i LoadChars(const std::uint8_t* chars) {
  if constexpr (kStride == 1) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
  } else {
    return CharsOf16Cells(chars);
  }
}

// The set bits of a 16-bit mask (without a call: the processors this is
// built for need not have a count instruction).
int Count16(unsigned m) {
  m = m - ((m >> 1) & 0x5555u);
  m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
  m = (m + (m >> 4)) & 0x0F0Fu;
  return static_cast<int>((m + (m >> 8)) & 0x1Fu);
}

// One bit per character of `c` that equals `ch`.
unsigned Matches(__m128i c, std::uint8_t ch) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(ch)))));
}
#endif

// The rule for the common run, one without a tab before its first paragraph
// end, where no cell widens: the line ends after the first paragraph end,
// else after the last space or hyphen, else takes all n cells. Reads the
// characters of n cells, kStride bytes apart, 16 at a time. False, nothing
// set, when a tab comes first: FitRun decides then.
template <std::size_t kStride>
bool FitWithoutTabs(const std::uint8_t* chars, int n, int& kept, int& spaces) {
  int last_break = 0;  // from 1; 0 for none yet
  int count = 0;
  int i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i c = LoadChars<kStride>(chars + kStride * static_cast<std::size_t>(i));
    const unsigned stops = Matches(c, kTab) | Matches(c, kHardReturn) | Matches(c, kEndOfText);
    const unsigned space = Matches(c, kSpace);
    if (stops != 0) {
      const int first = std::countr_zero(stops);
      if (chars[kStride * static_cast<std::size_t>(i + first)] == kTab) return false;
      kept = i + first + 1;
      spaces = count + Count16(space & ((2u << first) - 1));
      return true;
    }
    count += Count16(space);
    const unsigned breaks = space | Matches(c, kHyphen);
    if (breaks != 0) last_break = i + std::bit_width(breaks);
  }
#endif
  for (; i < n; ++i) {
    const std::uint8_t ch = chars[kStride * static_cast<std::size_t>(i)];
    if (ch == kTab) return false;
    if (IsParagraphEnd(ch)) {
      kept = i + 1;
      spaces = count;
      return true;
    }
    if (ch == kSpace) ++count;
    if (ch == kSpace || ch == kHyphen) last_break = i + 1;
  }
  kept = last_break > 0 ? last_break : n;
  spaces = count;
  return true;
}

// FitLine over the characters at `chars`, kStride bytes apart.
template <std::size_t kStride>
std::uint8_t FitChars(const EditorContext& ctx, const std::uint8_t* chars, std::uint8_t& count,
                      std::uint8_t& display_width, std::uint8_t alignment) {
  int kept = 0;
  int spaces = 0;
  if (FitWithoutTabs<kStride>(chars, std::min<int>(count, LayoutWidth(ctx)), kept, spaces)) {
    count = static_cast<std::uint8_t>(kept);
    display_width = static_cast<std::uint8_t>(kept);
    return static_cast<std::uint8_t>(spaces);
  }
  const auto ch_at = [chars](int i) { return chars[kStride * static_cast<std::size_t>(i - 1)]; };
  return FitRun(ctx, ch_at, count, display_width, alignment);
}

}  // namespace

int LayoutWidth(const EditorContext& ctx) {
  return std::clamp<int>(ctx.text_width, 1, kMaxTextWidth);
}

std::uint8_t FitLine(const EditorContext& ctx, const TextCell* first, std::uint8_t& count,
                     std::uint8_t& display_width, std::uint8_t alignment) {
  static_assert(sizeof(TextCell) == 2 && offsetof(TextCell, ch) == 0);
  return FitChars<2>(ctx, reinterpret_cast<const std::uint8_t*>(first), count, display_width, alignment);
}

std::uint8_t FitLine(const EditorContext& ctx, const std::uint8_t* chars, std::uint8_t& count,
                     std::uint8_t& display_width, std::uint8_t alignment) {
  return FitChars<1>(ctx, chars, count, display_width, alignment);
}

std::uint8_t FitLine(const EditorContext& ctx, const LineBuffer& line, int first_cell,
                     std::uint8_t& count, std::uint8_t& display_width, std::uint8_t alignment) {
  count = static_cast<std::uint8_t>(std::clamp(kMaxCells - first_cell + 1, 0, int{count}));
  if (count == 0) {
    display_width = 0;
    return 0;
  }
  return FitChars<2>(ctx, line.bytes.data() + CellOffset(first_cell), count, display_width, alignment);
}

void FitLineInPlace(const EditorContext& ctx, LineBuffer& line, std::uint8_t alignment) {
  std::uint8_t count = line.cell_count();
  std::uint8_t width = 0;
  const std::uint8_t spaces = FitLine(ctx, line, 1, count, width, alignment);
  line.cell_count() = count;
  line.display_len() = width;
  line.gap_count() = spaces;
}

// ------------------------------------------------------------ the carry

namespace {

// Cells waiting in the carry; index 1 is the first.
TextCell* CarryCells(EditorContext& ctx) { return &ctx.carry_cells[1]; }

// Appends cells from..to of `line` to the carry. The caller has checked
// that they fit.
void CarryAppend(EditorContext& ctx, const LineBuffer& line, int from, int to) {
  for (int k = from; k <= to; ++k) ctx.carry_cells[++ctx.carry_count] = line.cell(k);
}

// Brings a carry count that no layout step could have left back into the
// buffer's range, so that no step reads or writes outside it.
void ClampCarry(EditorContext& ctx) {
  ctx.carry_count = static_cast<std::int16_t>(std::clamp<int>(ctx.carry_count, 0, kCarryLimit));
}

// Room left in the carry.
int CarryRoom(const EditorContext& ctx) { return kCarryLimit - ctx.carry_count; }

// Removes the first `n` carry cells; the rest move to the front.
void CarryDrop(EditorContext& ctx, int n) {
  TextCell* cells = CarryCells(ctx);
  std::copy(cells + n, cells + ctx.carry_count, cells);
  ctx.carry_count = static_cast<std::int16_t>(ctx.carry_count - n);
}

// True when the last waiting cell ends a paragraph (an empty carry does not).
bool CarryEndsParagraph(const EditorContext& ctx) {
  return ctx.carry_count >= 1 && IsParagraphEnd(ctx.carry_cells[ctx.carry_count].ch);
}

// Breaks the front of the carry into `line` under `alignment`: the line takes
// the cells FitLine keeps (with its counts), and they leave the carry.
void TakeLineFromCarry(EditorContext& ctx, LineBuffer& line, std::uint8_t alignment) {
  std::uint8_t count = static_cast<std::uint8_t>(std::min<int>(ctx.carry_count, LayoutWidth(ctx)));
  std::uint8_t width = 0;
  line.gap_count() = FitLine(ctx, CarryCells(ctx), count, width, alignment);
  line.cell_count() = count;
  line.display_len() = width;
  for (int k = 1; k <= count; ++k) line.set_cell(k, ctx.carry_cells[k]);
  CarryDrop(ctx, count);
}

}  // namespace

// ------------------------------------------------------------- counting

int CountLayoutLines(EditorContext& ctx, const LineStore& lines, int first, int last) {
  if (last < first) return 0;
  const int width = LayoutWidth(ctx);
  TextCell* buffer = CarryCells(ctx);
  LineBuffer line;
  lines.Load(first, line);
  std::uint8_t alignment = line.alignment();
  int total = 0;
  int produced = 0;
  int i = first;
  bool finished = false;
  while (true) {
    // Reading. A change of alignment ends what waits: text of one alignment
    // never shares a line with text of another.
    bool alignment_changed = false;
    while (total <= 2 * kMaxTextWidth) {
      if (!lines.Load(i, line)) {
        finished = true;
        break;
      }
      if (line.alignment() != alignment) {
        alignment_changed = true;
        break;
      }
      if (total + line.cell_count() > kCarryLimit) break;
      for (int k = 1; k <= line.cell_count(); ++k) buffer[total++] = line.cell(k);
      if (i == last) {
        finished = true;
        break;
      }
      ++i;
    }
    // Breaking.
    int start = 0;
    while (total > 0) {
      const bool all_waiting = finished || alignment_changed || IsParagraphEnd(buffer[start + total - 1].ch);
      if (total < width && !all_waiting) break;  // the rest waits for more lines
      std::uint8_t count = static_cast<std::uint8_t>(std::min(total, width));
      std::uint8_t display = 0;
      FitLine(ctx, buffer + start, count, display, alignment);
      ++produced;
      start += count;
      total -= count;
    }
    std::copy(buffer + start, buffer + start + total, buffer);
    if (finished) break;
    alignment = line.alignment();
  }
  return produced - (last - first + 1);
}

// --------------------------------------------------------- laying out

namespace {

// A line written above cursor_line that carries the cursor mark (text moved
// up to it) lowers cursor_line to it: C_FIND_CUR searches from cursor_line
// on and would otherwise never find the mark.
void FollowCursorMark(EditorContext& ctx, const LineBuffer& line, int k) {
  if (k >= ctx.cursor_line) return;
  for (int c = 1; c <= line.cell_count(); ++c) {
    if (line.attr(c) == kCursorMark) {
      ctx.cursor_line = static_cast<std::int16_t>(k);
      return;
    }
  }
}

}  // namespace

int FormText(EditorContext& ctx, LineStore& lines, int k) {
  if (k < 1) return 0;  // line 0 would be the array itself
  ClampCarry(ctx);
  const int width = LayoutWidth(ctx);
  LineBuffer line;
  lines.Load(k, line);
  if (line.cell_count() > 0) {
    // A caller that follows the results never lets the carry overflow here;
    // one that does not gets its cells cut rather than written past the
    // buffer.
    const int take = std::min<int>(line.cell_count(), CarryRoom(ctx));
    CarryAppend(ctx, line, 1, take);
    ctx.carry_alignment = line.alignment();
  } else {
    line.alignment() = ctx.carry_alignment;
  }
  const int total = ctx.carry_count;
  const bool ends_paragraph = CarryEndsParagraph(ctx);
  std::uint8_t count = static_cast<std::uint8_t>(std::min(total, width));
  std::uint8_t display = 0;
  FitLine(ctx, CarryCells(ctx), count, display, line.alignment());
  if ((display - count) + total < width && !ends_paragraph) return -1;  // not a line's worth yet
  TakeLineFromCarry(ctx, line, line.alignment());
  lines.Store(k, line, LineStringSize(ctx));
  FollowCursorMark(ctx, line, k);
  return ends_paragraph || ctx.carry_count > kMaxTextWidth ? 1 : 0;
}

int FormStart(EditorContext& ctx, LineStore& lines) {
  const int cursor = ctx.cursor_line;
  if (cursor <= 1) return 0;
  LineBuffer previous;
  LineBuffer current;
  lines.Load(cursor - 1, previous);
  lines.Load(cursor, current);
  const int moved = std::min<int>(ctx.cursor_col, current.cell_count());
  const int old_count = previous.cell_count();
  // Cells 1 to cursor_col (the typed character and the text in front of it)
  // move up only when there is room for all of them behind the line before.
  if (moved < 1 || previous.display_len() + moved > LayoutWidth(ctx) || old_count + moved > kMaxCells) return 0;
  for (int c = 1; c <= moved; ++c) previous.set_cell(old_count + c, current.cell(c));
  const int joined = old_count + moved;
  previous.cell_count() = static_cast<std::uint8_t>(joined);
  FitLineInPlace(ctx, previous, previous.alignment());
  if (previous.cell_count() == old_count) return 0;
  // Whatever of the joined cells the previous line did not keep leads the
  // carry, so that no cell is lost when only part of them could stay.
  ctx.carry_count = 0;
  CarryAppend(ctx, previous, previous.cell_count() + 1, joined);
  CarryAppend(ctx, current, moved + 1, current.cell_count());
  ctx.carry_alignment = current.alignment();
  lines.Store(cursor - 1, previous, LineStringSize(ctx));
  --ctx.redraw_from;
  // The cursor's own cell may have moved up with them; the search for the
  // cursor mark starts at cursor_line, so it must start a line earlier.
  ctx.cursor_line = static_cast<std::int16_t>(cursor - 1);
  return -cursor;
}

int FormFirst(EditorContext& ctx, LineStore& lines) {
  const int cursor = ctx.cursor_line;
  if (cursor < 1) return 0;
  ctx.redraw_from = static_cast<std::int16_t>(cursor);
  LineBuffer line;
  lines.Load(cursor, line);
  const int old_count = line.cell_count();
  const int old_display = line.display_len();
  FitLineInPlace(ctx, line, line.alignment());
  lines.Store(cursor, line, LineStringSize(ctx));
  if (line.cell_count() < old_count) {
    ctx.carry_count = 0;
    ctx.carry_alignment = line.alignment();
    CarryAppend(ctx, line, line.cell_count() + 1, old_count);
    return cursor + 1;
  }
  if (line.display_len() < old_display) {
    // Narrower than when it was laid out: text from below may fit now.
    ctx.carry_count = 0;
    ctx.carry_alignment = line.alignment();
    CarryAppend(ctx, line, 1, line.cell_count());
    return -cursor;
  }
  ctx.redraw_to = static_cast<std::int16_t>(cursor);
  return 0;
}

int FormNext(EditorContext& ctx, LineStore& lines, int k) {
  if (k < 1) return 0;
  ClampCarry(ctx);
  if (CarryEndsParagraph(ctx)) return 1;
  LineBuffer line;
  lines.Load(k, line);
  // Unreachable on laid-out text; should the line not fit behind the carry,
  // the carry is placed in lines of its own first, as for a paragraph end.
  if (line.cell_count() > CarryRoom(ctx)) return 1;
  CarryAppend(ctx, line, 1, line.cell_count());
  ctx.carry_alignment = line.alignment();
  TakeLineFromCarry(ctx, line, line.alignment());
  lines.Store(k, line, LineStringSize(ctx));
  if (ctx.carry_count > 0) return -2;
  ctx.redraw_to = static_cast<std::int16_t>(k);
  return 0;
}

int FormLast(EditorContext& ctx, LineStore& lines, int k) {
  if (k < 1) return 0;
  ClampCarry(ctx);
  LineBuffer line;
  lines.Load(k, line);
  // The line continues the paragraph of the line before it; when that line
  // ends a paragraph, the carry is a paragraph of its own and keeps the
  // alignment of the line it came from.
  std::uint8_t alignment = ctx.carry_alignment;
  if (k > 1 && !IsParagraphEnd(lines.LastChar(k - 1))) {
    LineBuffer previous;
    lines.Load(k - 1, previous);
    alignment = previous.alignment();
  }
  line.alignment() = alignment;
  TakeLineFromCarry(ctx, line, alignment);
  lines.Store(k, line, LineStringSize(ctx));
  ctx.redraw_to = ctx.line_count;
  return ctx.carry_count > 0 ? 1 : 0;
}

// ------------------------------------------------------- native functions

namespace {

// The result of a layout routine, for the natives.
void ReturnInt(host::Runtime& rt, int value) { host::HostReturnInt(rt, static_cast<std::int16_t>(value)); }

}  // namespace

void NativeFormLot(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    ReturnInt(rt, CountLayoutLines(*ctx, HostLineStore(rt), host::HostParamInt(rt, 2), host::HostParamInt(rt, 3)));
  }
}

void NativeFormText(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    ReturnInt(rt, FormText(*ctx, lines, host::HostParamInt(rt, 2)));
  }
}

void NativeFormStart(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    ReturnInt(rt, FormStart(*ctx, lines));
  }
}

void NativeFormFirst(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    ReturnInt(rt, FormFirst(*ctx, lines));
  }
}

void NativeFormNext(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    ReturnInt(rt, FormNext(*ctx, lines, host::HostParamInt(rt, 2)));
  }
}

// Sets no result when the carry became the line whole; 1 when cells still
// wait for a further line.
void NativeFormLast(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    HostLineStore lines(rt);
    if (FormLast(*ctx, lines, host::HostParamInt(rt, 2)) != 0) host::HostReturnInt(rt, 1);
  }
}

}  // namespace bureau::editor
