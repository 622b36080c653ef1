// Marking a block with the cursor or by paragraph, line, text and word; the
// block report; drawing lines with the block highlighted.
#include "editor/marking.h"

#include <algorithm>

#include "host/host.h"
#include "platform/text_screen.h"

namespace bureau::editor {
namespace {

constexpr std::int16_t kMaxLine = 32767;

std::int16_t Clamp16(int value) { return static_cast<std::int16_t>(std::clamp<int>(value, -32768, kMaxLine)); }

bool OnDelimiter(const EditorContext& ctx, const LineStore& lines) {
  return IsDelimiter(ctx, lines.Cell(ctx.cursor_line, ctx.cursor_col).ch);
}

bool AtTextStart(const EditorContext& ctx) { return ctx.cursor_line == 1 && ctx.cursor_col == 1; }

// One cursor step; false when the cursor could not move (the start or end of
// the text, or a position outside it that the step cannot leave). Every walk
// below ends on such a step, whatever the text holds.
bool StepLeft(EditorContext& ctx, const LineStore& lines) {
  const auto line = ctx.cursor_line, col = ctx.cursor_col;
  CursorLeft(ctx, lines);
  return line != ctx.cursor_line || col != ctx.cursor_col;
}

bool StepRight(EditorContext& ctx, const LineStore& lines) {
  const auto line = ctx.cursor_line, col = ctx.cursor_col;
  CursorRight(ctx, lines);
  return line != ctx.cursor_line || col != ctx.cursor_col;
}

void SetStart(EditorContext& ctx, int line, int col) {
  ctx.block_start_line = Clamp16(line);
  ctx.block_start_col = Clamp16(col);
}

void SetEnd(EditorContext& ctx, int line, int col) {
  ctx.block_end_line = Clamp16(line);
  ctx.block_end_col = Clamp16(col);
}

// From a word character, back to the first cell of its word.
void WalkToWordStart(EditorContext& ctx, const LineStore& lines) {
  while (!OnDelimiter(ctx, lines) && !AtTextStart(ctx) && StepLeft(ctx, lines)) {
  }
  if (OnDelimiter(ctx, lines)) StepRight(ctx, lines);
}

// The word starting at the cursor becomes the block; the cursor ends on the
// delimiter after it. A following space joins the block, any other delimiter
// does not. A text that ends without a delimiter ends the word on its last
// cell.
void SelectWordFromCursor(EditorContext& ctx, const LineStore& lines) {
  SetStart(ctx, ctx.cursor_line, ctx.cursor_col);
  bool moved = true;
  do {
    moved = StepRight(ctx, lines);
  } while (moved && !OnDelimiter(ctx, lines));
  if (!OnDelimiter(ctx, lines) || lines.Cell(ctx.cursor_line, ctx.cursor_col).ch == kSpace) {
    SetEnd(ctx, ctx.cursor_line, ctx.cursor_col);
  } else if (ctx.cursor_col > 1) {
    SetEnd(ctx, ctx.cursor_line, ctx.cursor_col - 1);
  } else {
    SetEnd(ctx, ctx.cursor_line - 1, std::max<int>(1, lines.CellCount(ctx.cursor_line - 1)));
  }
}

bool SelectWordAfter(EditorContext& ctx, const LineStore& lines) {
  if (OnDelimiter(ctx, lines)) {
    while (OnDelimiter(ctx, lines) && StepRight(ctx, lines)) {
    }
    if (OnDelimiter(ctx, lines)) return false;  // only delimiters up to the end
  } else {
    WalkToWordStart(ctx, lines);
  }
  SelectWordFromCursor(ctx, lines);
  return true;
}

bool SelectWordBefore(EditorContext& ctx, const LineStore& lines) {
  // Reaching line 1, column 1 fails before that cell is looked at.
  while (OnDelimiter(ctx, lines)) {
    if (!StepLeft(ctx, lines) || AtTextStart(ctx)) return false;
  }
  WalkToWordStart(ctx, lines);
  SelectWordFromCursor(ctx, lines);
  return true;
}

void SelectParagraph(EditorContext& ctx, const LineStore& lines) {
  SetStart(ctx, ParagraphStart(lines, ctx.cursor_line), 1);
  const int last = ParagraphEnd(ctx, lines, ctx.cursor_line);
  SetEnd(ctx, last, lines.CellCount(last));
}

// Puts the cursor on a block end, inside the text: block fields may be stale
// after editing or nonsense.
void CursorToBlockEnd(EditorContext& ctx, const LineStore& lines, int line, int col) {
  ctx.cursor_line = static_cast<std::int16_t>(std::clamp<int>(line, 1, std::max<int>(1, ctx.line_count)));
  ctx.cursor_col = static_cast<std::int16_t>(std::clamp<int>(col, 1, std::max<int>(1, lines.CellCount(ctx.cursor_line))));
}

int DropBlock(EditorContext& ctx, const LineStore& lines, int mode) {
  if (HasBlock(ctx) && mode == kMarkDropToStart) CursorToBlockEnd(ctx, lines, ctx.block_start_line, ctx.block_start_col);
  if (HasBlock(ctx) && mode == kMarkDropToEnd) CursorToBlockEnd(ctx, lines, ctx.block_end_line, ctx.block_end_col);
  ctx.block_start_line = 0;
  ctx.block_start_col = 0;
  ctx.marking_active = 0;
  return 0;
}

// The lines whose highlight can have changed, cut to the window.
void SetMarkRedraw(EditorContext& ctx, std::int16_t entry_line, int mode, int old_span) {
  int from = ctx.block_start_line;
  int to = ctx.block_end_line;
  if (mode <= kMarkDown && ctx.block_end_line - ctx.block_start_line < old_span) {
    // The lines just outside a shrunk block lose their highlight.
    if (ctx.block_start_line > 1) from = ctx.block_start_line - 1;
    if (ctx.block_end_line < ctx.line_count) to = ctx.block_end_line + 1;
  }
  // The entry line joins the range; a word may also reach past it (a word
  // hyphenated across lines), so the block's own lines stay in it.
  if (mode == kMarkWordAfter) from = std::min<int>(from, entry_line);
  if (mode == kMarkWordBefore) to = std::max<int>(to, entry_line);
  const int window_last = ctx.top_line + ctx.window_height - 1;
  if (ctx.block_start_line < ctx.top_line) from = ctx.top_line;
  if (window_last < ctx.block_end_line) to = window_last;
  ctx.redraw_from = Clamp16(from);
  ctx.redraw_to = Clamp16(to);
}

// The number of leading cells with character 0 (alignment lead).
int LeadCells(const RowBuffer& row) {
  int lead = 0;
  while (lead < kMaxCells && row[lead].ch == 0) ++lead;
  return lead;
}

// Row cell j shows a text cell; moves past it and the fill cells after it.
int PastCell(const RowBuffer& row, int j) {
  ++j;
  while (j < kMaxCells && row[j].ch == kFillChar) ++j;
  return j;
}

}  // namespace

bool IsDelimiter(const EditorContext& ctx, std::uint8_t ch) {
  const int count = std::min<int>(ctx.delimiter_count, kMaxDelimiters);
  return std::find(ctx.delimiters.begin(), ctx.delimiters.begin() + count, ch) != ctx.delimiters.begin() + count;
}

bool HasBlock(const EditorContext& ctx) { return ctx.block_start_line != 0 || ctx.block_start_col != 0; }

int MarkEntryLine(host::Runtime& rt) { return Editor(rt).mark_entry_line; }
int MarkEntryCol(host::Runtime& rt) { return Editor(rt).mark_entry_col; }

void ExtendBlockToCursor(EditorState& state) {
  EditorContext& ctx = *state.context;
  if (ctx.block_start_line == state.mark_entry_line && ctx.block_start_col == state.mark_entry_col) {
    SetStart(ctx, ctx.cursor_line, ctx.cursor_col);
  } else {
    SetEnd(ctx, ctx.cursor_line, ctx.cursor_col);
  }
  if (ctx.block_start_line > ctx.block_end_line ||
      (ctx.block_start_line == ctx.block_end_line && ctx.block_start_col > ctx.block_end_col)) {
    std::swap(ctx.block_start_line, ctx.block_end_line);
    std::swap(ctx.block_start_col, ctx.block_end_col);
  }
}

int Mark(EditorState& state, const LineStore& lines, int mode) {
  EditorContext& ctx = *state.context;
  ctx.marking_active = 1;
  const int old_span = ctx.block_end_line - ctx.block_start_line;
  state.mark_entry_line = ctx.cursor_line;
  state.mark_entry_col = ctx.cursor_col;
  switch (mode) {
    case kMarkBegin:
      SetStart(ctx, ctx.cursor_line, ctx.cursor_col);
      SetEnd(ctx, ctx.cursor_line, ctx.cursor_col);
      return 1;
    case kMarkLeft: CursorLeft(ctx, lines); ExtendBlockToCursor(state); break;
    case kMarkRight: CursorRight(ctx, lines); ExtendBlockToCursor(state); break;
    case kMarkUp: CursorVertical(ctx, lines, 7); ExtendBlockToCursor(state); break;
    case kMarkDown: CursorVertical(ctx, lines, 8); ExtendBlockToCursor(state); break;
    case kMarkParagraph: SelectParagraph(ctx, lines); break;
    case kMarkLine:
      SetStart(ctx, ctx.cursor_line, 1);
      SetEnd(ctx, ctx.cursor_line, lines.CellCount(ctx.cursor_line));
      break;
    case kMarkAll:
      SetStart(ctx, 1, 1);
      SetEnd(ctx, ctx.line_count, lines.CellCount(ctx.line_count));
      break;
    case kMarkWordAfter:
    case kMarkWordBefore:
      if (!(mode == kMarkWordAfter ? SelectWordAfter(ctx, lines) : SelectWordBefore(ctx, lines))) {
        ctx.cursor_line = state.mark_entry_line;
        ctx.cursor_col = state.mark_entry_col;
        return 0;
      }
      break;
    case kMarkDropToStart:
    case kMarkDropToEnd:
    case kMarkDrop: return DropBlock(ctx, lines, mode);
    default: break;  // only the redraw range
  }
  SetMarkRedraw(ctx, state.mark_entry_line, mode, old_span);
  return 1;
}

BlockRange MarkPosition(const EditorContext& ctx) {
  if (!HasBlock(ctx)) return {ctx.cursor_line, ctx.cursor_col, ctx.cursor_line, ctx.cursor_col};
  return {ctx.block_start_line, ctx.block_start_col, ctx.block_end_line, ctx.block_end_col};
}

void HighlightBlock(const EditorContext& ctx, int line, int cell_count, RowBuffer& row) {
  if (!HasBlock(ctx) || line < ctx.block_start_line || line > ctx.block_end_line) return;
  const int first = std::max(1, line == ctx.block_start_line ? static_cast<int>(ctx.block_start_col) : 1);
  const int last = std::min(cell_count, line == ctx.block_end_line ? static_cast<int>(ctx.block_end_col) : cell_count);
  int j = LeadCells(row);
  for (int col = 1; col < first && j < kMaxCells; ++col) j = PastCell(row, j);
  // The trailing lead ends the text: a hidden control character has no row
  // cell, and the highlight never spills into the blanks after the line.
  for (int col = first; col <= last && j < kMaxCells && row[j].ch != 0; ++col) {
    const int next = PastCell(row, j);
    for (; j < next; ++j) row[j].attr = kAttrHighlight;
  }
}

void ShowMarked(platform::TextScreen& screen, EditorContext& ctx, const LineStore& lines) {
  ShowText(screen, ctx, lines, HighlightBlock);
}

// ------------------------------------------------------------ native functions

void NativeCMark(host::Runtime& rt) {
  const bool open = CurrentEditor(rt) != nullptr;
  host::HostReturnInt(rt, open ? static_cast<std::int16_t>(Mark(Editor(rt), HostLineStore(rt), host::HostParamInt(rt, 2))) : -1);
}

void NativeCShowMar(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) ShowMarked(rt.screen(), *ctx, HostLineStore(rt));
}

void NativeCwMarkPo(host::Runtime& rt) {
  const EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return;
  const BlockRange block = MarkPosition(*ctx);
  host::HostStoreInt(rt, block.start_line, 1);
  host::HostStoreInt(rt, block.start_col, 2);
  host::HostStoreInt(rt, block.end_line, 3);
  host::HostStoreInt(rt, block.end_col, 4);
}

}  // namespace bureau::editor
