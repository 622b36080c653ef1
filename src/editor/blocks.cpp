// Block copy, move and delete.
#include "editor/blocks.h"

#include <algorithm>
#include <array>

#include "editor/layout.h"
#include "host/host.h"

namespace bureau::editor {
namespace {

// Stores a work copy with room for all its cells: a line that holds more
// cells than the stored length gives room for (the text width was lowered
// and the text is not laid out yet) loses none of them.
void StoreWhole(const EditorContext& ctx, LineStore& lines, int line, const LineBuffer& work) {
  lines.Store(line, work, WholeLineSize(ctx, work));
}

// Makes cell k of the work copy carry the cursor mark. A cell that carries
// it already keeps cursor_attr as it is (it holds the cell's real attribute).
void MarkCell(EditorContext& ctx, LineBuffer& work, int k) {
  if (work.attr(k) == kCursorMark) return;
  ctx.cursor_attr = work.attr(k);
  work.attr(k) = kCursorMark;
}

// The index counts from 0 while LineBuffer cells count from 1. Nothing here checks the bounds, so
// each caller compares the index with half the byte count first.
TextCell CellAt(std::span<const std::uint8_t> bytes, std::size_t index) {
  return {bytes[2 * index], bytes[2 * index + 1]};
}

void PutCell(std::span<std::uint8_t> bytes, std::size_t index, TextCell cell) {
  bytes[2 * index] = cell.ch;
  bytes[2 * index + 1] = cell.attr;
}

// Moves cells from..count of `line` down so that cell `from` becomes cell
// `to` (to < from).
void ShiftCellsDown(LineBuffer& line, int from, int to) {
  // Going upwards is what makes the overlap work: with to < from, each cell is read before a later
  // step overwrites it. The cell count stays as it was, so the caller lowers it afterwards.
  for (int k = from; k <= line.cell_count(); ++k) line.set_cell(to + k - from, line.cell(k));
}

// A parameter that is no text gives an empty span, which the block functions take as a buffer with
// no room: CopyBlock copies nothing and BeginBlockInsertion refuses.
std::span<std::uint8_t> TextParam(host::Runtime& rt, int n) {
  char* text = host::HostParamText(rt, n);
  if (text == nullptr) return {};
  return {reinterpret_cast<std::uint8_t*>(text), host::HostParamTextLength(rt, n)};
}

}  // namespace

// ------------------------------------------------------------------ copy

int CopyBlock(EditorContext& ctx, const LineStore& lines, std::span<std::uint8_t> buffer, int l1, int c1, int l2, int c2) {
  const std::size_t room = buffer.size() / 2;
  std::size_t copied = 0;
  LineBuffer work;
  for (int i = std::max(l1, 1); i <= l2 && copied < room; ++i) {
    lines.Load(i, work);
    // Only the first and last lines are cut by columns; lines between go in whole. With c2 = 9 on
    // a last line of 5 cells ending in the end-of-text mark, last becomes 5 and then 4, so the
    // mark is never copied.
    const int first = i == l1 ? std::max(c1, 1) : 1;
    int last = i == l2 ? std::min<int>(c2, work.cell_count()) : work.cell_count();
    if (i == l2 && last >= 1 && work.ch(last) == kEndOfText) --last;
    for (int k = first; k <= last && copied < room; ++k) PutCell(buffer, copied++, work.cell(k));
  }
  // BeginBlockInsertion later reads this length to find where the block ends. The cap keeps it
  // within the 16-bit field.
  ctx.block_length = static_cast<std::int16_t>(std::min<std::size_t>(copied, INT16_MAX));
  return ctx.block_length;
}

// ---------------------------------------------------------------- insert

int BeginBlockInsertion(EditorState& state, LineStore& lines, std::span<std::uint8_t> buffer, int line, int col) {
  // Lays out one continuous run of cells in the buffer: previous line, cells before the cursor,
  // block, cells from the cursor on. FillFromStream then deals the run out line by line. The
  // caller must already have the block's cells at index 2 * text_width, with block_length set.
  // Returns the number of cells ahead of the block, so 0 is a success and -1 a refusal.
  EditorContext& ctx = *state.context;
  InsertionStream& stream = state.stream;
  // Generation 0 stands for no stream, so a refusal below does not leave an earlier insertion
  // running.
  stream.generation = 0;
  LineBuffer current;
  lines.Load(line, current);
  const int n = current.cell_count();
  if (line < 1 || col < 1 || col > n || ctx.block_length < 0) return -1;
  LineBuffer previous;
  if (line > 1) lines.Load(line - 1, previous);
  const int block_at = 2 * ctx.text_width;  // the cell index where the block begins
  const int tail = n - col + 1;
  const int before = col - 1 + previous.cell_count();
  const std::size_t needed = static_cast<std::size_t>(block_at) + ctx.block_length + tail;
  // The cells ahead of the block are packed backwards from block_at and must not reach below index
  // 0. With text_width 60, 50 previous cells, col 4 of 10 and a block of 20, the run covers
  // indexes 67 to 146 and needs room for 147 cells.
  if (before > block_at || needed > buffer.size() / 2) return -1;

  // Marking comes before the copying, so the mark travels through the stream with its cell and
  // ends up wherever the layout puts that cell.
  MarkCell(ctx, current, col);
  ctx.carry_alignment = current.alignment();
  const int tail_at = block_at + ctx.block_length;
  for (int k = col; k <= n; ++k) PutCell(buffer, tail_at + k - col, current.cell(k));
  const int head_at = block_at - (col - 1);
  for (int k = 1; k < col; ++k) PutCell(buffer, head_at + k - 1, current.cell(k));
  StoreWhole(ctx, lines, line, current);
  const int previous_at = head_at - previous.cell_count();
  for (int k = 1; k <= previous.cell_count(); ++k) PutCell(buffer, previous_at + k - 1, previous.cell(k));

  stream = {ctx.generation, 0, before, tail, before + tail, ctx.block_length + before + tail, previous_at};
  // The mark may move up with the first words of the stream.
  ctx.cursor_line = static_cast<std::int16_t>(std::max(line - 1, 1));
  return before;
}

// The generation must match the current context's, so a stream begun under a context of another
// generation is ignored.
bool InsertionInProgress(const EditorState& state) {
  const InsertionStream& stream = state.stream;
  return state.context != nullptr && stream.generation == state.context->generation && stream.pos < stream.length;
}

// Fills one line per call and returns 1 while cells remain, so the caller goes on with the next
// line until it gets 0.
int FillFromStream(EditorState& state, LineStore& lines, std::span<const std::uint8_t> buffer, int line) {
  if (!InsertionInProgress(state) || line < 1) return 0;
  EditorContext& ctx = *state.context;
  InsertionStream& stream = state.stream;
  LineBuffer work;
  lines.Load(line, work);
  // A line without cells has no alignment of its own to keep and takes the one carried from the
  // insertion line.
  if (work.cell_count() == 0) work.alignment() = ctx.carry_alignment;
  const int width = LayoutWidth(ctx);
  const std::size_t room = buffer.size() / 2;
  int n = 0;
  while (n < width && stream.pos < stream.length) {
    const std::size_t at = static_cast<std::size_t>(stream.origin) + stream.pos;
    if (at >= room) {
      stream.length = stream.pos;  // a shorter buffer than the one filled ends the stream
      break;
    }
    const TextCell cell = CellAt(buffer, at);
    work.set_cell(++n, cell);
    ++stream.pos;
    // The hard return is stored as the last cell of its line, and what follows it waits for the
    // next call.
    if (cell.ch == kHardReturn) break;
  }
  std::uint8_t count = static_cast<std::uint8_t>(n);
  std::uint8_t display = 0;
  work.gap_count() = FitLine(ctx, work, 1, count, display, ctx.carry_alignment);
  work.cell_count() = count;
  work.display_len() = display;
  // If 60 cells were taken and FitLine keeps 54, the position goes back by 6. This must precede
  // the test for the end, since a stream that seemed used up may have cells left again.
  stream.pos -= n - count;  // cells cut off start the next line
  StoreWhole(ctx, lines, line, work);
  if (stream.pos < stream.length) return 1;
  stream.generation = 0;
  return 0;
}

// ---------------------------------------------------------------- delete

int DeleteBlock(EditorContext& ctx, LineStore& lines, int l1, int c1, int l2, int c2) {
  // Rewrites only l1 and l2; lines strictly between them keep their text in the store, so a result
  // of 1 does not mean they are gone. 0 means nothing was changed.
  if (l1 < 1 || l2 < l1) return 0;
  LineBuffer a;
  LineBuffer b;
  lines.Load(l1, a);
  if (l2 != l1) lines.Load(l2, b);
  LineBuffer* end = l2 == l1 ? &a : &b;
  c1 = std::max(c1, 1);
  c2 = std::min<int>(c2, end->cell_count());
  if (c2 >= 1 && end->ch(c2) == kEndOfText) {
    // The end-of-text mark stays out of the block.
    if (l1 == l2 && c1 >= c2) return 0;
    if (c2 > 1) {
      --c2;
    } else {
      // The mark stands alone on the last line, so the block now ends with the line before. l2
      // cannot fall below l1, because a one-line block with c1 >= c2 has already returned.
      --l2;
      end = l2 == l1 ? &a : &b;
      if (l2 != l1) lines.Load(l2, b);
      c2 = end->cell_count();
    }
  }
  if (l1 == l2) {
    if (c1 > c2) return 0;
    const int n = a.cell_count();
    // With 10 cells, c1 = 3 and c2 = 5, cells 6 to 10 become 3 to 7 and the count 7. The count is
    // set last because the shift reads the old one.
    ShiftCellsDown(a, c2 + 1, c1);
    a.cell_count() = static_cast<std::uint8_t>(n - c2 + c1 - 1);
  } else {
    // Limiting c1 to one past the last cell keeps the new count, c1 - 1, from growing the line
    // over cells it never had.
    c1 = std::min<int>(c1, a.cell_count() + 1);
    c2 = std::max(c2, 0);
    a.cell_count() = static_cast<std::uint8_t>(c1 - 1);
    const int n = b.cell_count();
    ShiftCellsDown(b, c2 + 1, 1);
    b.cell_count() = static_cast<std::uint8_t>(n - c2);
  }
  bool mark_next = false;
  // The mark goes to the first cell after the deleted text: in l1 for a one-line block, else at
  // the start of l2. If neither has such a cell, line l2 + 1 gets it, once both work copies are
  // stored.
  if (a.cell_count() >= c1) {
    MarkCell(ctx, a, c1);
  } else if (l2 > l1 && b.cell_count() >= 1) {
    MarkCell(ctx, b, 1);
  } else {
    mark_next = true;
  }
  StoreWhole(ctx, lines, l1, a);
  if (l2 != l1) StoreWhole(ctx, lines, l2, b);
  if (mark_next) PlaceCursorMark(ctx, lines, l2 + 1, 1);
  ctx.cursor_line = static_cast<std::int16_t>(l1 - 1);
  return 1;
}

// ------------------------------------------------------ text into cells

std::size_t TextToCells(const EditorContext& ctx, std::span<const std::uint8_t> text,
                        std::span<std::uint8_t> out) {
  const std::size_t width = ctx.text_width;
  const bool cut = text.size() > width;
  const std::size_t n = std::min(text.size(), width);
  // At width 60, a text of 40 gives 41 cells and one of 70 gives 62: one closing cell after a text
  // that fits, two after one that was cut. A short output buffer loses cells from the end.
  const std::size_t total = std::min(cut ? width + 2 : n + 1, out.size() / 2);
  for (std::size_t i = 0; i < total; ++i) {
    PutCell(out, i, i < n ? TextCell{text[i], ctx.cursor_attr} : TextCell{});
  }
  return 2 * total;
}

// Line + 1 receives the overflow and loses its former cells, even when nothing overflows, so it
// must be free for use. Returns the number of cells moved there, or -1 for a bad position; col may
// be one past the last cell.
int InsertCells(EditorContext& ctx, LineStore& lines, std::span<const std::uint8_t> cells, int line, int col) {
  LineBuffer a;
  lines.Load(line, a);
  const int n = a.cell_count();
  if (line < 1 || col < 1 || col > n + 1) return -1;
  LineBuffer b;
  lines.Load(line + 1, b);
  b.alignment() = a.alignment();
  const int width = LayoutWidth(ctx);
  TextCell* scratch = ctx.carry_cells.data();  // 763 cells; at most 255 + 254 are used
  int total = 0;
  for (int k = 1; k < col; ++k) scratch[total++] = a.cell(k);
  for (std::size_t i = 0; i < cells.size() / 2 && i < static_cast<std::size_t>(width); ++i) {
    const TextCell cell = CellAt(cells, i);
    // An all-zero cell ends the inserted text before the buffer does.
    if (cell.ch == 0 && cell.attr == 0) break;
    scratch[total++] = cell;
  }
  for (int k = col; k <= n; ++k) scratch[total++] = a.cell(k);
  // At width 60, a line of 50 cells with 20 inserted makes 70: 60 stay and the last 10 go to the
  // next line.
  const int kept = std::min(total, width);
  const int over = std::min(total - kept, kMaxCells);
  for (int k = 1; k <= kept; ++k) a.set_cell(k, scratch[k - 1]);
  for (int k = 1; k <= over; ++k) b.set_cell(k, scratch[kept + k - 1]);
  a.cell_count() = static_cast<std::uint8_t>(kept);
  b.cell_count() = static_cast<std::uint8_t>(over);
  StoreWhole(ctx, lines, line, a);
  StoreWhole(ctx, lines, line + 1, b);
  return over;
}

// ------------------------------------------------------- native functions

void NativeCopyBlo(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) {
    // Written in place: the string keeps the length it came with.
    CopyBlock(*ctx, HostLineStore(rt), TextParam(rt, 2), host::HostParamInt(rt, 3), host::HostParamInt(rt, 4),
              host::HostParamInt(rt, 5), host::HostParamInt(rt, 6));
  }
}

void NativeMoveBF(host::Runtime& rt) {
  if (CurrentEditor(rt) == nullptr) return host::HostReturnInt(rt, -1);
  HostLineStore lines(rt);
  const int before = BeginBlockInsertion(Editor(rt), lines, TextParam(rt, 4), host::HostParamInt(rt, 2),
                                         host::HostParamInt(rt, 3));
  host::HostReturnInt(rt, static_cast<std::int16_t>(before));
}

// Returns 1 while lines remain and 0 at the end, but -1 without an editor, so a loop that tests
// for nonzero would not stop there.
void NativeMoveBN(host::Runtime& rt) {
  if (CurrentEditor(rt) == nullptr) return host::HostReturnInt(rt, -1);
  HostLineStore lines(rt);
  host::HostReturnInt(rt, static_cast<std::int16_t>(FillFromStream(Editor(rt), lines, TextParam(rt, 3), host::HostParamInt(rt, 2))));
}

void NativeDelete(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return host::HostReturnInt(rt, -1);
  HostLineStore lines(rt);
  host::HostReturnInt(rt, static_cast<std::int16_t>(DeleteBlock(*ctx, lines, host::HostParamInt(rt, 2), host::HostParamInt(rt, 3),
                                                                host::HostParamInt(rt, 4), host::HostParamInt(rt, 5))));
}

void NativeCopyIns(host::Runtime& rt) {
  const EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return;
  std::array<std::uint8_t, 2 * (kMaxCells + 3)> out{};
  const std::size_t bytes = TextToCells(*ctx, TextParam(rt, 1), out);
  host::HostStoreText(rt, out.data(), bytes, 2);
}

void NativeCopyExc(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return host::HostReturnInt(rt, -1);
  HostLineStore lines(rt);
  host::HostReturnInt(rt, static_cast<std::int16_t>(InsertCells(*ctx, lines, TextParam(rt, 2), host::HostParamInt(rt, 3),
                                                                host::HostParamInt(rt, 4))));
}

}  // namespace bureau::editor
