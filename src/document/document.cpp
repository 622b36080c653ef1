// The editing cycle over the natives.
#include "document/document.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "document/codepage.h"
#include "document/files.h"
#include "document/history.h"
#include "document/layout_driver.h"
#include "document/transfers.h"
#include "editor/line_store.h"
#include "host/call_frame.h"
#include "host/function_table.h"

namespace bureau::document {
namespace {

// Open reads this many bytes before it decides between a document file and plain text. A file
// shorter than this counts as plain text, whatever its first bytes are.
constexpr std::size_t kHeader = 44;

// What ends a word for WordLeft and WordRight. The paragraph end (13), the end-of-text mark (4)
// and a zero count too, so a word move halts on them even where no blank or punctuation follows
// the word.
bool IsDelimiter(std::uint8_t ch) {
  return ch == ' ' || ch == '\t' || ch == 13 || ch == 4 || ch == 0 || std::strchr(",;.:!?", ch) != nullptr;
}

// Reads the first bytes of another source again before the rest of it.
class PrefixedSource final : public ByteSource {
 public:
  // Keeps its own copy of the prefix but just a reference to the rest, so the rest must outlive
  // this object.
  PrefixedSource(std::string prefix, ByteSource& rest) : prefix_(std::move(prefix)), rest_(rest) {}
  std::size_t Read(char* out, std::size_t count) override {
    // One read does not cross from the prefix into the rest. With a 44-byte prefix, a read of
    // 4,096 bytes returns 44 and the next one goes to the rest, so a short read does not mean the
    // end of the input.
    if (at_ < prefix_.size()) {
      const std::size_t n = std::min(count, prefix_.size() - at_);
      std::memcpy(out, prefix_.data() + at_, n);
      at_ += n;
      return n;
    }
    return rest_.Read(out, count);
  }
  std::string error() const override { return rest_.error(); }

 private:
  std::string prefix_;
  std::size_t at_ = 0;
  ByteSource& rest_;
};

// A document file starts with two bytes of value 1 and has at least a whole header; anything else
// goes through Import.
bool IsDocumentHeader(std::string_view head) {
  return head.size() >= kHeader && head[0] == 1 && head[1] == 1;
}

// Stands for the document's line array among a native's arguments.
struct LinesTag {};
constexpr LinesTag kLines;

}  // namespace

// One parameter of a native call: a number, a value by reference, or the
// line array.
struct Document::Arg {
  // The constructors are implicit so that a call can list its parameters in braces, as in {kLines,
  // 1, col}. Run looks at `lines` first, then at `ref`, and takes `n` when neither is set.
  Arg(int number) : n(number) {}          // NOLINT: numbers pass as they are
  Arg(host::Value* value) : ref(value) {}  // NOLINT
  Arg(LinesTag) : lines(true) {}           // NOLINT
  int n = 0;
  host::Value* ref = nullptr;
  bool lines = false;
};

// An operation that changes the text: a step of the history over the lines
// first..last, closed when the scope ends.
class Document::StepScope {
 public:
  // Must be built before the first native that changes the lines or moves the cursor, since the
  // state handed to Begin is the one in front of the change. The range has to cover the lines that
  // the layout may touch as well, which is what Reach works out.
  StepScope(Document& doc, int first, int last, bool typing = false) : doc_(doc) {
    doc_.history_->Begin(doc_.Items(), first, last, doc_.State(), typing);
  }
  // Runs on every way out of the operation, early failures included, so a step that was begun is
  // also ended. The change is read after End, because NoteChange needs the extent of the step just
  // closed to mark the lines for Draw.
  ~StepScope() {
    doc_.history_->End(doc_.Items(), doc_.State());
    doc_.NoteChange(doc_.history_->last_change());
  }
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  Document& doc_;
};

Document::Document(host::Runtime& rt, const DocumentOptions& options)
    : rt_(rt), options_(options), history_(std::make_unique<History>(kHistoryBytes, kHistorySteps)) {
  for (const auto& [name, slot] : std::initializer_list<std::pair<const char*, host::NativeFunction*>>{
           {"C_INSERT", &natives_.insert},     {"C_OVERSTRI", &natives_.overstrike},
           {"C_FIND_CUR", &natives_.find_cur},
           {"C_MOVE_CUR", &natives_.move_cur}, {"C_MARK", &natives_.mark},
           {"C_DELETE", &natives_.del},        {"C_COPY_BLO", &natives_.copy_blo},
           {"C_SET_BLOC", &natives_.set_bloc}, {"C_NEW_ATTR", &natives_.new_attr},
           {"C_GET_BOPA", &natives_.get_bopa}, {"C_GET_EOPA", &natives_.get_eopa},
           {"C_NEW_FORF", &natives_.new_forf}, {"C_NEW_FORN", &natives_.new_forn},
           {"C_SET_TAB", &natives_.set_tab},
           {"SET_T_WIDT", &natives_.set_width}, {"CW_INS_MOD", &natives_.ins_mod},
           {"C_FIND_TEX", &natives_.find_tex}, {"C_CHECK_CU", &natives_.check_cu},
           {"C_SET_OUTV", &natives_.set_outv}, {"C_SET_OUTB", &natives_.set_outb},
           {"C_SHOW_TEX", &natives_.show_tex}, {"C_SHOW_MAR", &natives_.show_mar},
           {"C_SET_COLO", &natives_.set_colo}, {"C_SCREEN", &natives_.screen}}) {
    // A name the table lacks leaves a null slot. Run answers 0 for it without calling anything, so
    // the operation simply has no effect.
    const host::NativeEntry* entry = rt_.functions().Find(name);
    *slot = entry != nullptr ? entry->function : nullptr;
  }
  // The session does not exist yet. This call may come so early because its parameter list is
  // empty: Run touches the session just for a line-array argument.
  Run(natives_.screen, {});
  const int width = options_.ruler ? options_.ruler->text_width : options_.text_width;
  session_ = std::make_unique<EditorSession>(
      rt_, width, options_.capacity,
      EditorSession::Window{options_.top, options_.left, options_.bottom, options_.right});
  // After a failure there is no layout driver and StartNew has not run, so the editing methods
  // must not be called on such an object.
  ok_ = session_->ok();
  if (!ok_) {
    error_ = session_->error();
    return;
  }
  layout_ = std::make_unique<LayoutDriver>(rt_, session_->lines());
  StartNew();
}

// Defaulted here, where the headers of the classes held by smart pointer are included: destroying
// them needs their complete types.
Document::~Document() = default;

host::Value& Document::lines() { return session_->lines(); }

host::ValueList& Document::Items() { return session_->lines().array()->items; }

// The cursor, the block bounds, the widths and the line count live in this shared state, and the
// natives change it. A reference to it shows the new values after a Run; a method that needs the
// old position copies the numbers out first, as Delete does. An editor must exist, as the pointer
// is not tested.
editor::EditorContext& Document::context() const { return *editor::CurrentEditor(rt_); }

// Calls one native with the parameters in the order listed. C_INSERT and C_OVERSTRI take the
// character before the lines, whereas C_MARK and C_DELETE take the lines first. The result is cut
// to a whole number; 0 also stands for a missing native and for a result that is no number, so
// callers test for 1 or -1.
int Document::Run(host::NativeFunction function, std::initializer_list<Arg> args) {
  if (function == nullptr) return 0;
  // The frame is shared by all calls and would otherwise still hold the parameters of the previous
  // one.
  frame_.Clear();
  for (const Arg& a : args) {
    if (a.lines) frame_.AddReference(&session_->lines());
    else if (a.ref != nullptr) frame_.AddReference(a.ref);
    else frame_.AddInteger(a.n);
  }
  const host::Value& result = host::CallNativeInPlace(rt_, function, frame_);
  return result.IsNumber() ? static_cast<int>(result.number().AsReal()) : 0;
}

// Gathers what an undo has to put back besides the lines themselves. The two block flags come from
// this class, as the natives' context is not asked for them. The insert mode is left out, so
// undoing a step does not switch it.
DocumentState Document::State() const {
  const editor::EditorContext& ctx = context();
  DocumentState s;
  s.cursor_line = ctx.cursor_line;
  s.cursor_col = ctx.cursor_col;
  s.top_line = ctx.top_line;
  s.block_start_line = ctx.block_start_line;
  s.block_start_col = ctx.block_start_col;
  s.block_end_line = ctx.block_end_line;
  s.block_end_col = ctx.block_end_col;
  s.block_shown = block_shown_;
  s.marking = marking_;
  s.text_width = ctx.text_width;
  s.tab_width = ctx.tab_width;
  s.tab_stops = ctx.tab_stops;
  s.line_count = ctx.line_count;
  return s;
}

void Document::Restore(const DocumentState& s) {
  editor::EditorContext& ctx = context();
  ctx.line_count = static_cast<std::int16_t>(s.line_count);
  ctx.cursor_line = static_cast<std::int16_t>(std::min(s.cursor_line, s.line_count));
  ctx.cursor_col = static_cast<std::int16_t>(s.cursor_col);
  ctx.top_line = static_cast<std::int16_t>(std::min(s.top_line, s.line_count));
  ctx.block_start_line = static_cast<std::int16_t>(s.block_start_line);
  ctx.block_start_col = static_cast<std::int16_t>(s.block_start_col);
  ctx.block_end_line = static_cast<std::int16_t>(s.block_end_line);
  ctx.block_end_col = static_cast<std::int16_t>(s.block_end_col);
  ctx.text_width = static_cast<std::uint8_t>(s.text_width);
  ctx.tab_width = static_cast<std::uint8_t>(s.tab_width);
  ctx.tab_stops = s.tab_stops;
  block_shown_ = s.block_shown;
  marking_ = s.marking;
  // A start line of 0 is the sign for no block, which block() tests as well.
  if (!block_shown_) ctx.block_start_line = ctx.block_start_col = 0;
}

// ------------------------------------------------------------ lines

editor::LineView Document::View(int line) const {
  // Lines count from 1 and elements from 0. The bound here is the size of the array, not the line
  // count; a line outside it, or an element that is no text, gives an empty view, so callers can
  // ask for neighbouring lines without checking first.
  const auto& items = session_->lines().array()->items;
  if (line < 1 || static_cast<std::size_t>(line) > items.size() || !items[line - 1].IsText()) return {};
  return editor::LineView(std::string_view(items[line - 1].text()));
}

bool Document::EndsParagraph(int line) const {
  const editor::LineView view = View(line);
  // The cell count is tested first because an empty line has no last character; such a line does
  // not end a paragraph.
  return view.cell_count() > 0 && editor::IsParagraphEnd(view.last_ch());
}

int Document::ParagraphStartOf(int line) const {
  while (line > 1 && !EndsParagraph(line - 1)) --line;
  return line;
}

int Document::ParagraphEndOf(int line) const {
  const int count = line_count();
  while (line < count && !EndsParagraph(line)) ++line;
  return std::min(line, count);
}

std::pair<int, int> Document::Reach(int first, int last) const {
  // A change inside a paragraph lays out that paragraph, and a deleted
  // paragraph end joins it with the next one; the layout may refill the
  // line in front of it.
  const int count = line_count();
  // The text must have at least one line here, since std::clamp needs its bounds in order.
  first = std::clamp(first, 1, count);
  last = std::clamp(last, first, count);
  const int lo = std::max(1, ParagraphStartOf(first) - 1);
  int hi = ParagraphEndOf(last);
  if (hi < count) hi = ParagraphEndOf(hi + 1);
  return {lo, hi};
}

int Document::line_count() const { return context().line_count; }

std::string Document::LineText(int line) const {
  // View accepts any element of the array, so the line count is checked here to keep elements
  // behind the end of the text out of the result.
  if (line < 1 || line > line_count()) return {};
  const editor::LineView view = View(line);
  std::string text;
  // Takes the characters alone, counted from 1, and leaves out the attributes; LineBytes gives the
  // element as it is stored.
  for (int k = 1; k <= view.cell_count(); ++k) text += static_cast<char>(view.ch(k));
  return text;
}

std::string Document::LineBytes(int line) const {
  const auto& items = session_->lines().array()->items;
  if (line < 1 || static_cast<std::size_t>(line) > items.size() || !items[line - 1].IsText()) return {};
  return items[line - 1].text();
}

std::uint8_t Document::CharAtCursor() const {
  const editor::EditorContext& ctx = context();
  return View(ctx.cursor_line).ch(ctx.cursor_col);
}

// ------------------------------------------------------------ typing

void Document::FindCursor() { Run(natives_.find_cur, {kLines}); }

bool Document::TypeOne(std::uint8_t ch) {
  // Two lines are kept spare: with a capacity of 100, typing stops once the text has 98 lines.
  if (line_count() >= session_capacity() - 2) {
    error_ = "the document is full";
    return false;
  }
  if (context().insert_mode == 1) {
    Run(natives_.insert, {ch, kLines});
    layout_->AfterTyping();
  } else if (Run(natives_.overstrike, {ch, kLines}) == -1) {
    // The result -1 says the character was not written over, so it is inserted instead and the
    // text is laid out as for an insertion.
    Run(natives_.insert, {ch, kLines});  // a paragraph end is never overwritten
    layout_->AfterTyping();
  } else {
    layout_->AfterOverstrike();
  }
  // The layout may have moved the text to another line, so the cursor is looked up again before
  // the next character goes in.
  FindCursor();
  return true;
}

bool Document::Type(std::uint8_t ch) {
  DropBlock();
  // A typed character changes its own paragraph only (a paragraph end
  // typed splits it): the layout neither pulls text over a paragraph end
  // nor pushes it past one.
  const int cursor = context().cursor_line;
  // The last argument is true for any character but a paragraph end, a tab or a space; it tells
  // the history that this step is plain typing.
  StepScope step(*this, ParagraphStartOf(cursor), ParagraphEndOf(cursor), ch != 13 && ch != 9 && ch != ' ');
  return TypeOne(ch);
}

bool Document::TypeText(std::string_view cp437) {
  DropBlock();
  if (cp437.empty()) return true;
  const int cursor = context().cursor_line;
  // A typed text runs to the end of the paragraphs it makes; its paragraph
  // ends split the one it is typed into, so the reach stays the same.
  const auto [lo, hi] = Reach(cursor, cursor);
  StepScope step(*this, lo, hi);
  for (const char c : cp437) {
    // When the document fills up, the characters already typed stay, and the scope closes them as
    // one step.
    if (!TypeOne(static_cast<std::uint8_t>(c))) return false;
  }
  return true;
}

// Both ends belong to the range, so Delete passes the same position twice for one character. The
// caller must have opened a StepScope and dropped the block.
bool Document::DeleteRange(int l1, int c1, int l2, int c2) {
  if (Run(natives_.del, {kLines, l1, c1, l2, c2}) != 1) return false;
  for (int line = l1 + 1; line < l2; ++line) layout_->RemoveLine(l1 + 1);
  layout_->AfterDeletion(l1);
  FindCursor();
  return true;
}

bool Document::Delete() {
  if (block_shown_) return DeleteBlock();
  const editor::EditorContext& ctx = context();
  const int line = ctx.cursor_line, col = ctx.cursor_col;
  // The end-of-text mark must stay. The test comes before the scope so that a refused deletion
  // leaves no step in the history.
  if (CharAtCursor() == 4) return false;
  const auto [lo, hi] = Reach(line, line);
  StepScope step(*this, lo, hi);
  return DeleteRange(line, col, line, col);
}

bool Document::Backspace() {
  DropBlock();
  const editor::EditorContext& ctx = context();
  if (ctx.cursor_line == 1 && ctx.cursor_col == 1) return false;
  const int line = ctx.cursor_line;
  // From column 1 the move to the left can end on the line above, so the reach starts there. It
  // has to be fixed before the cursor moves.
  const auto [lo, hi] = Reach(line - 1 >= 1 ? line - 1 : line, line);
  // Opened before the cursor moves, so the state kept for the undo has the cursor where the user
  // left it.
  StepScope step(*this, lo, hi);
  Run(natives_.move_cur, {kLines, static_cast<int>(CursorMove::kLeft)});
  const int l = context().cursor_line, c = context().cursor_col;
  if (CharAtCursor() == 4) return false;
  return DeleteRange(l, c, l, c);
}

void Document::ToggleInsertMode() { Run(natives_.ins_mod, {}); }

// ------------------------------------------------------------ cursor

void Document::Move(CursorMove move) {
  // While marking, the four arrows extend the block. Any other move falls through to DropBlock,
  // which ends the marking as well.
  if (marking_) {
    switch (move) {
      case CursorMove::kLeft: Run(natives_.mark, {kLines, 2}); return;
      case CursorMove::kRight: Run(natives_.mark, {kLines, 3}); return;
      case CursorMove::kUp: Run(natives_.mark, {kLines, 4}); return;
      case CursorMove::kDown: Run(natives_.mark, {kLines, 5}); return;
      default: break;
    }
  }
  DropBlock();
  if (move == CursorMove::kWordLeft) return WordLeft();
  if (move == CursorMove::kWordRight) return WordRight();
  Run(natives_.move_cur, {kLines, static_cast<int>(move)});
}

// Moves without touching the block flags, unlike Move. The word moves, the search and the start of
// a block build on it.
void Document::Step(CursorMove move) { Run(natives_.move_cur, {kLines, static_cast<int>(move)}); }

void Document::WordRight() {
  // Bounds both loops in case the cursor stops moving. On the first letter of "word, next" the
  // first loop halts at the comma and the second passes the comma and the blank, ending on the
  // "n".
  int guard = 0;
  while (!IsDelimiter(CharAtCursor()) && guard++ < 1000) Step(CursorMove::kRight);
  while (IsDelimiter(CharAtCursor()) && CharAtCursor() != 4 && guard++ < 2000) Step(CursorMove::kRight);
}

void Document::WordLeft() {
  const auto at_start = [this] { return context().cursor_line == 1 && context().cursor_col == 1; };
  int guard = 0;
  // Leaves the current character first, so that a cursor on the start of a word goes to the word
  // before. In "one two six", from column 9: to 8, over the blank to 7, on to the blank at 4, then
  // one step right to 5.
  Step(CursorMove::kLeft);
  while (IsDelimiter(CharAtCursor()) && !at_start() && guard++ < 1000) Step(CursorMove::kLeft);
  while (!at_start() && guard++ < 2000) {
    Step(CursorMove::kLeft);
    if (IsDelimiter(CharAtCursor())) {
      Step(CursorMove::kRight);
      break;
    }
  }
}

// ------------------------------------------------------------ blocks

void Document::DropBlock() {
  // Once the flags are off, block() answers with the cursor's own cell, so a caller that needs the
  // range must read it before this call.
  if (block_shown_) Run(natives_.mark, {kLines, 23});
  block_shown_ = marking_ = false;
}

void Document::ExtendBlock(CursorMove arrow) {
  int step = 0;
  switch (arrow) {
    case CursorMove::kLeft: step = 2; break;
    case CursorMove::kRight: step = 3; break;
    case CursorMove::kUp: step = 4; break;
    case CursorMove::kDown: step = 5; break;
    default: return;
  }
  if (!block_shown_) {
    // Leftwards the block begins on the character in front of the cursor.
    if (step == 2) Step(CursorMove::kLeft);
    // The first arrow starts the block. Left and right are done with that; up and down send their
    // own step as well.
    Run(natives_.mark, {kLines, 1});
    block_shown_ = true;
    if (step == 4 || step == 5) Run(natives_.mark, {kLines, step});
    return;
  }
  Run(natives_.mark, {kLines, step});
}

bool Document::SelectUnit(BlockUnit unit) {
  // The unit's value is itself the request to C_MARK. Any answer but 1 leaves no block shown.
  block_shown_ = Run(natives_.mark, {kLines, static_cast<int>(unit)}) == 1;
  return block_shown_;
}

void Document::ToggleMarking() {
  if (marking_) {
    // Ends the marking but leaves the block on show, ready to be copied, cut or changed.
    marking_ = false;
    return;
  }
  if (!block_shown_) {
    Run(natives_.mark, {kLines, 1});
    block_shown_ = true;
  }
  marking_ = true;
}

BlockRange Document::block() const {
  const editor::EditorContext& ctx = context();
  // Without a block the range is the single cell under the cursor, first and last position being
  // equal.
  if (!block_shown_ || ctx.block_start_line == 0) {
    return {ctx.cursor_line, ctx.cursor_col, ctx.cursor_line, ctx.cursor_col};
  }
  return {ctx.block_start_line, ctx.block_start_col, ctx.block_end_line, ctx.block_end_col};
}

std::string Document::CopyBlock() {
  if (!block_shown_) return {};
  const BlockRange b = block();
  std::size_t cells = 0;
  // Counts whole lines, so the buffer holds at least what the block takes. Two lines of 60 and 40
  // cells give 200 bytes, as each cell is two bytes.
  for (int line = b.first_line; line <= b.last_line; ++line) cells += static_cast<std::size_t>(View(line).cell_count());
  host::Value copy = host::Value::Text(std::string(2 * cells, '\0'));
  Run(natives_.copy_blo, {kLines, &copy, b.first_line, b.first_col, b.last_line, b.last_col});
  // After the copy the context tells how many cells it took; the buffer is cut to that. A length
  // of 50 cells leaves 100 bytes, and a negative one counts as 0.
  const std::size_t length = static_cast<std::size_t>(std::max<int>(context().block_length, 0));
  std::string out = copy.text();
  out.resize(std::min(out.size(), 2 * length));
  return out;
}

std::string Document::CutBlock() {
  // The block goes even when it holds no cell to copy (the end-of-text
  // mark alone), as after any cut.
  std::string cells = CopyBlock();
  DeleteBlock();
  return cells;
}

bool Document::DeleteBlock() {
  if (!block_shown_) return false;
  const BlockRange b = block();
  DropBlock();
  const auto [lo, hi] = Reach(b.first_line, b.last_line);
  StepScope step(*this, lo, hi);
  return DeleteRange(b.first_line, b.first_col, b.last_line, b.last_col);
}

bool Document::InsertCells(int line, int col, std::string_view cells) {
  const std::size_t width = context().text_width;
  // Two bytes make a cell; an odd byte at the end is left out.
  const std::size_t length = cells.size() / 2;
  // The block lies between zero cells: two text widths in front, one width and one cell behind. At
  // a width of 60, ten cells make 240 + 20 + 122 = 382 bytes. The length given to C_SET_BLOC
  // counts the block's own cells alone.
  std::string transfer(4 * width, '\0');
  transfer.append(cells.substr(0, 2 * length));
  transfer.append(2 * width + 2, '\0');
  host::Value stream = host::Value::Text(std::move(transfer));
  Run(natives_.set_bloc, {static_cast<int>(length)});
  return layout_->InsertBlock(line, col, stream) >= 0;
}

bool Document::Paste(std::string_view cells) {
  if (cells.size() < 2) {
    error_ = "nothing to paste";
    return false;
  }
  // Estimates the room with lines just half full. At a width of 60, 300 cells count as 10 lines,
  // and 4 are added; from 80 lines the capacity must then exceed 94. The minimum of 1 keeps the
  // division valid.
  const int width = std::max<int>(context().text_width / 2, 1);
  if (line_count() + static_cast<int>(cells.size() / 2) / width + 4 >= session_capacity()) {
    error_ = "the document is full";
    return false;
  }
  DropBlock();
  const editor::EditorContext& ctx = context();
  const int line = ctx.cursor_line, col = ctx.cursor_col;
  // The insertion refills the line before the cursor line too, and lays
  // out from there, even when that line ends the paragraph before.
  const auto [lo, hi] = Reach(line > 1 ? line - 1 : line, line);
  StepScope step(*this, lo, hi);
  if (!InsertCells(line, col, cells)) return false;
  FindCursor();
  return true;
}

// Two uses in one: a bit other than 0 is switched on or off, while bit 0 writes `value` as the
// whole attribute.
bool Document::ChangeAttributes(int bit, int value) {
  if (!block_shown_) {
    error_ = "no block is marked";
    return false;
  }
  const BlockRange b = block();
  // A toggle follows the block's first character: on when it lacks the bit.
  const bool on = bit != 0 && (View(b.first_line).attr(b.first_col) & bit) == 0;
  // Attributes do not move text, so the block's own lines are enough and Reach is not needed.
  StepScope step(*this, b.first_line, b.last_line);
  for (int line = b.first_line; line <= b.last_line; ++line) {
    const int count = View(line).cell_count();
    const int first = line == b.first_line ? b.first_col : 1;
    const int last = std::min(line == b.last_line ? b.last_col : count, count);
    for (int k = first; k <= last;) {
      // Works on runs of cells with equal attributes, so the other bits of each run survive.
      // Attributes 0 0 1 1 with bit 2 switched on take two calls: cells 1-2 become 2 and cells 3-4
      // become 3. Runs that already have the wanted value are skipped.
      const int attr = View(line).attr(k);
      int stop = k;
      while (stop < last && View(line).attr(stop + 1) == attr) ++stop;
      const int next = bit == 0 ? value : (on ? (attr | bit) : (attr & ~bit));
      if (next != attr) Run(natives_.new_attr, {kLines, next, line, k, stop});
      k = stop + 1;
    }
  }
  return true;
}

bool Document::ToggleAttribute(int bit) { return ChangeAttributes(bit, 0); }

bool Document::SetAttribute(int value) {
  if (value < 0 || value > 127) {
    error_ = "an attribute is a number from 0 to 127";
    return false;
  }
  return ChangeAttributes(0, value);
}

void Document::Align(Alignment alignment) {
  const editor::EditorContext& ctx = context();
  int first_line = ctx.cursor_line, last_line = ctx.cursor_line;
  if (block_shown_) {
    const BlockRange b = block();
    first_line = b.first_line;
    last_line = b.last_line;
  }
  // The lines are first widened to the range these two natives give, and Reach then widens that
  // for the history. ChangeFormat gets the range without the extra lines.
  const int first = Run(natives_.get_bopa, {kLines, first_line});
  const int last = Run(natives_.get_eopa, {kLines, last_line});
  const auto [lo, hi] = Reach(first, last);
  StepScope step(*this, lo, hi);
  layout_->ChangeFormat(first, last, static_cast<int>(alignment));
  FindCursor();
}

// ------------------------------------------------------------ ruler

Ruler Document::ruler() const {
  const editor::EditorContext& ctx = context();
  Ruler r;
  r.text_width = ctx.text_width;
  r.tab_width = ctx.tab_width;
  for (const std::uint8_t stop : ctx.tab_stops) {
    // A zero marks an unused place in the tab table.
    if (stop > 0) r.stops.push_back(stop);
  }
  return r;
}

// Operation -1 takes a stop away, 1 adds one, and 0 makes `column` the tab width.
int Document::SetTab(int operation, int column) {
  // A ruler change marks the cursor's cell and lets the search for the mark
  // start at line 1; the mark is found at once, before the next change would
  // mark the cell at the cursor column of line 1.
  const int result = Run(natives_.set_tab, {kLines, operation, column});
  FindCursor();
  return result;
}

// Does not open a step and does not lay out the text: SetRuler does both around it, and StartNew
// needs neither. A text width outside 10-160 or a tab width outside 1-40 is passed over and the
// old value stays.
void Document::ApplyRuler(const Ruler& ruler) {
  // The ruler takes only columns inside the text width: the old stops go
  // while the old width holds, the new ones come under the new width.
  for (const int stop : this->ruler().stops) SetTab(-1, stop);
  if (ruler.text_width >= 10 && ruler.text_width <= 160 && ruler.text_width != context().text_width) {
    Run(natives_.set_width, {ruler.text_width});
  }
  if (ruler.tab_width >= 1 && ruler.tab_width <= 40) SetTab(0, ruler.tab_width);
  for (const int stop : ruler.stops) SetTab(1, stop);
}

void Document::SetRuler(const Ruler& ruler) {
  // A new width can move every line, so the step covers the whole text.
  StepScope step(*this, 1, line_count());
  ApplyRuler(ruler);
  Run(natives_.new_forf, {kLines});
  layout_->LayOutRange(1, line_count());
  FindCursor();
}

// ------------------------------------------------------------ search

bool Document::Find(std::string_view pattern, const FindOptions& options, bool again) {
  DropBlock();
  if (pattern.empty()) {
    error_ = "nothing to search for";
    return false;
  }
  // The search native takes -1 for forwards and 1 for backwards. The mode adds 1 for matching case
  // and 2 for whole words, so both together give 3.
  const int direction = options.backwards ? 1 : -1;
  const int mode = (options.match_case ? 1 : 0) + (options.whole_words ? 2 : 0);
  if (again && options.backwards && context().cursor_line == 1 && context().cursor_col == 1) {
    // At the start of the text there is nothing in front to step onto: the
    // match under the cursor would be found again.
    error_ = "not found";
    return false;
  }
  // Steps off the present match, which would otherwise be found again. When nothing turns up, the
  // opposite step follows.
  if (again) Step(options.backwards ? CursorMove::kLeft : CursorMove::kRight);
  host::Value text = host::Value::Text(pattern);
  if (Run(natives_.find_tex, {kLines, &text, direction, mode}) == 1) {
    // The match becomes the shown block; ReplaceMatch takes its range from there.
    block_shown_ = true;
    return true;
  }
  if (again) Step(options.backwards ? CursorMove::kRight : CursorMove::kLeft);
  error_ = "not found";
  return false;
}

bool Document::ReplaceMatch(std::string_view text, const FindOptions& options) {
  if (!block_shown_) return false;
  const BlockRange b = block();
  DropBlock();
  const auto [lo, hi] = Reach(b.first_line, b.last_line);
  {
    // Deletion and insertion form one step. The inner braces close it before the cursor walks
    // back, so the state handed to End has the cursor behind the new text.
    StepScope step(*this, lo, hi);
    DeleteRange(b.first_line, b.first_col, b.last_line, b.last_col);
    // The new text goes in whole, inserted also in overstrike mode: it
    // takes the place of the match, not of what follows it.
    for (const char c : text) {
      if (line_count() >= session_capacity() - 2) break;
      Run(natives_.insert, {static_cast<std::uint8_t>(c), kLines});
      layout_->AfterTyping();
      FindCursor();
    }
  }
  // Backwards the search goes on in front of the new text, which may hold
  // the pattern itself.
  if (options.backwards) {
    for (std::size_t k = 0; k < text.size(); ++k) Step(CursorMove::kLeft);
  }
  // Tells where the cursor now is, not whether something was replaced. Backwards it is on the
  // start of the new text and a further search must first step off it; forwards it is already
  // behind the text.
  return options.backwards;
}

// ------------------------------------------------------------ files

int Document::session_capacity() const { return context().line_capacity; }

void Document::StartNew() {
  full_redraw_ = true;
  // A fresh line array: every element an empty text, read as a blank line.
  auto& items = Items();
  for (auto& item : items) {
    if (item.IsText()) item.text().clear();
    else item = host::Value::Text(std::string());
  }
  // Puts the capacity back to the option's value, which ConvertTextToDocument may have changed,
  // and sets the same starting width as the constructor.
  session_->Reopen(options_.capacity,
                   options_.ruler ? options_.ruler->text_width : options_.text_width);
  layout_ = std::make_unique<LayoutDriver>(rt_, session_->lines());
  if (colours_) SetColours(*colours_);
  if (options_.ruler) {
    Run(natives_.new_forn, {kLines, 1, 1});  // left-aligned with tab stops
    ApplyRuler(*options_.ruler);
  }
  block_shown_ = marking_ = false;
  opened_as_text_ = false;
  replacements_ = 0;
  history_->Clear();
  // The position of the empty history counts as saved, so modified() answers false for a fresh
  // document.
  saved_position_ = history_->position();
}

void Document::New() {
  StartNew();
  path_.clear();
}

// Closes every load. A failed one leaves an empty document without a name instead of a half-read
// text; the reason is copied first so that it survives the reset.
bool Document::Loaded(bool ok) {
  history_->Clear();
  saved_position_ = history_->position();
  if (!ok) {
    const std::string why = error_;
    New();
    error_ = why;
  }
  return ok;
}

bool Document::Load(ByteSource& in) {
  StartNew();
  return Loaded(LoadDocument(rt_, session_->lines(), in, error_));
}

bool Document::Import(ByteSource& in, const ImportOptions& options) {
  StartNew();
  replacements_ = 0;
  if (options.encoding == ImportOptions::Encoding::kCp437) {
    LineEndSource text(in, true);
    return Loaded(ImportText(rt_, session_->lines(), text, error_));
  }
  if (options.encoding == ImportOptions::Encoding::kUtf8) {
    Utf8Source utf8(in, options.transliterate);
    LineEndSource text(utf8, false);
    const bool ok = ImportText(rt_, session_->lines(), text, error_);
    // The count is complete only after the import has drawn the whole text through the decoder.
    replacements_ = utf8.replacements();
    return Loaded(ok);
  }
  // Detecting the encoding takes the whole text: plain text is read at
  // once (a document file, the large kind, never is), but no more of it
  // than the lines could hold: a line has fewer than 256 characters, each at
  // most three bytes of UTF-8, and a line end. A larger file is refused
  // before it fills the memory.
  const std::size_t limit = (static_cast<std::size_t>(session_capacity()) + 1) * 1024;
  std::string bytes;
  char chunk[4096];
  for (std::size_t got; bytes.size() <= limit && (got = in.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
  if (!in.error().empty()) {
    error_ = in.error();
    return Loaded(false);
  }
  if (bytes.size() > limit) {
    error_ = "the text needs more lines than the editor holds";
    return Loaded(false);
  }
  // A text without bytes above 127 reads the same in both encodings and is taken as code page 437.
  const bool high = std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
  ImportOptions chosen = options;
  // Valid UTF-8 is what transliteration takes without a complaint.
  Cp437Encoder check(true);
  std::string scratch;
  // A lone byte 0x82 cannot start a UTF-8 sequence, so its text is code page 437; the pair 0xC3
  // 0xA9 is valid and makes the text UTF-8. The scratch output is not used: the second call
  // converts again.
  const bool utf8 = high && check.Feed(bytes, scratch) && check.Finish();
  chosen.encoding = utf8 ? ImportOptions::Encoding::kUtf8 : ImportOptions::Encoding::kCp437;
  StringSource source(bytes);
  // Goes one level deep at most, because the encoding is settled by now.
  return Import(source, chosen);
}

bool Document::Open(const std::string& path, const ImportOptions& options) {
  InputFile input;
  std::string why;
  if (!input.Open(path, why)) {
    New();
    error_ = why;
    return false;
  }
  std::string head(kHeader, '\0');
  std::size_t have = 0;
  // A read may return fewer bytes than asked for, so it is repeated until the header is full or
  // the input ends.
  while (have < kHeader) {
    const std::size_t got = input.source().Read(head.data() + have, kHeader - have);
    if (got == 0) break;
    have += got;
  }
  head.resize(have);
  if (!input.source().error().empty()) {
    New();
    error_ = input.source().error();
    return false;
  }
  // The bytes taken for the test are handed out again in front of the rest, so the loader sees the
  // file from its start without the input having to rewind.
  PrefixedSource source(head, input.source());
  const bool text = !IsDocumentHeader(head);
  const bool ok = text ? Import(source, options) : Load(source);
  if (!ok) {
    path_.clear();
    return false;
  }
  path_ = path;
  // Set after loading, because StartNew has put it back to false.
  opened_as_text_ = text;
  return true;
}

bool Document::Write(ByteSink& out) { return SaveDocument(rt_, session_->lines(), out, error_); }

bool Document::Save() {
  if (path_.empty()) {
    error_ = "the document has no name";
    return false;
  }
  // Writes a document file also when the text was opened as plain text; Export is the way to plain
  // text.
  return SaveAs(path_);
}

bool Document::SaveAs(const std::string& path) { return SaveAs(path, Sync::kEach); }

bool Document::SaveAs(const std::string& path, Sync sync) {
  std::string error;
  if (!WriteFile(path, Partial::kTakenBack, [&](ByteSink& out, std::string& why) {
        const bool ok = Write(out);
        why = error_;
        return ok;
      }, error, sync)) {
    error_ = error;
    return false;
  }
  // The name and the saved position change only after the file was written, so a failed save
  // leaves the document modified and under its old name.
  path_ = path;
  opened_as_text_ = false;
  saved_position_ = history_->position();
  history_->EndRun();
  return true;
}

bool Document::Export(ByteSink& out, const ExportOptions& options) {
  const bool lf = options.lf.value_or(options.utf8);
  Utf8Sink utf8(out);
  // Text runs from the line-end stage through the UTF-8 stage, if chosen, to the output. Without
  // an explicit choice UTF-8 gets line feeds and code page 437 gets carriage return and line feed.
  LineEndSink lines(options.utf8 ? static_cast<ByteSink&>(utf8) : out, lf ? LineEnd::kLf : LineEnd::kCrLf,
                    options.paragraphs ? SoftLineEnds(rt_, session_->lines()) : std::vector<bool>{});
  const bool ok = ExportText(rt_, session_->lines(), lines, error_) && lines.Finish();
  if (!ok && error_.empty()) error_ = "cannot write the output";
  return ok;
}

bool Document::ExportTo(const std::string& path, const ExportOptions& options) {
  std::string error;
  if (!WriteFile(path, Partial::kTakenBack, [&](ByteSink& out, std::string& why) {
        const bool ok = Export(out, options);
        why = error_;
        return ok;
      }, error)) {
    error_ = error;
    return false;
  }
  return true;
}

bool Document::Print(ByteSink& out, const PrintSetup& setup, int first, int last) {
  const int count = line_count();
  // A last line of 0 or less means the end of the text, so 1 and 0 print everything.
  if (last <= 0) last = count;
  if (first < 1 || last < first || last > count) {
    error_ = "the document has lines 1 to " + std::to_string(count);
    return false;
  }
  return PrintLines(rt_, session_->lines(), setup, first, last, out, error_);
}

bool Document::PrintTo(const std::string& path, const PrintSetup& setup, int first, int last) {
  std::string error;
  // Asks to keep partial output, where SaveAs and ExportTo ask for it to be taken back.
  if (!WriteFile(path, Partial::kKept, [&](ByteSink& out, std::string& why) {
        const bool ok = Print(out, setup, first, last);
        why = error_;
        return ok;
      }, error)) {
    error_ = error;
    return false;
  }
  return true;
}

bool Document::ConvertTextToDocument(ByteSource& in, ByteSink& out, const ImportOptions& options) {
  StartNew();
  replacements_ = 0;
  const bool utf8 = options.encoding == ImportOptions::Encoding::kUtf8;
  Utf8Source decoded(in, options.transliterate);
  LineEndSource text(utf8 ? static_cast<ByteSource&>(decoded) : in, !utf8);
  bool grown = false;
  // Gives more room once: the first call reopens the session with 4,098 lines and reports whether
  // that worked, any later call answers false.
  auto grow = [&] { return !std::exchange(grown, true) && session_->Reopen(kChunkLines); };
  const bool ok = ImportTextAsDocument(rt_, session_->lines(), text, out, kMaxDocumentLines, error_, grow);
  replacements_ = decoded.replacements();
  return Loaded(ok) && ok;
}

bool Document::ConvertDocumentToText(ByteSource& in, ByteSink& out, const ExportOptions& options) {
  StartNew();
  const bool lf = options.lf.value_or(options.utf8);
  Utf8Sink utf8(out);
  LineEndSink lines(options.utf8 ? static_cast<ByteSink&>(utf8) : out, lf ? LineEnd::kLf : LineEnd::kCrLf);
  // The joined line ends are worked out from the lines held when the loader calls back, and added
  // to those the sink already has.
  auto soft = [&](host::Value& doc) { lines.AddJoined(SoftLineEnds(rt_, doc)); };
  bool ok = LoadDocumentAsText(rt_, session_->lines(), in, lines, kMaxDocumentLines, error_,
                               options.paragraphs ? std::function<void(host::Value&)>(soft) : nullptr) &&
            lines.Finish();
  if (!ok && error_.empty()) error_ = "cannot write the output";
  // Called with true even after a failure: it then just clears the history, and the error text
  // stays for the caller.
  Loaded(true);
  return ok;
}

// ------------------------------------------------------------ screen

void Document::SetColours(const Colours& c) {
  // Remembered because StartNew sends the colours again after it reopens the session.
  colours_ = c;
  full_redraw_ = true;
  Run(natives_.set_colo, {c.text, c.other, c.marked, c.bold, c.underline, c.both});
}

void Document::NoteChange(const History::Change& change) {
  if (change.before == 0 && change.after == 0) return;
  // Lines that moved up or down show on other rows: everything below goes.
  const int last = change.before == change.after ? change.first + change.after - 1 : session_capacity();
  dirty_from_ = dirty_from_ == 0 ? change.first : std::min(dirty_from_, change.first);
  dirty_to_ = std::max(dirty_to_, last);
}

void Document::Invalidate() { full_redraw_ = true; }

void Document::Draw() {
  // Comes before the comparison below, which needs the top line as it stands after this check.
  Run(natives_.check_cu, {});
  const editor::EditorContext& ctx = context();
  // The window is drawn whole after a scroll, a new document, an undo, and
  // while a block is shown or was; else the lines that changed and the rows
  // the cursor left and entered.
  const bool whole = full_redraw_ || block_shown_ || drawn_block_ || ctx.top_line != drawn_top_;
  int from = 1, to = session_capacity();
  if (!whole) {
    from = std::min<int>(ctx.cursor_line, drawn_cursor_);
    to = std::max<int>(ctx.cursor_line, drawn_cursor_);
    if (dirty_from_ != 0) {
      from = std::min(from, dirty_from_);
      to = std::max(to, dirty_to_);
    }
  }
  Run(natives_.set_outv, {from});
  Run(natives_.set_outb, {to});
  // Taken before drawing; the context shows afterwards whether the native scrolled sideways.
  const int scroll = ctx.scroll_col;
  Run(block_shown_ ? natives_.show_mar : natives_.show_tex, {kLines});
  // A sideways scroll redraws the rows of the text alone: the rows below
  // its end wait for the next draw, which draws them all.
  full_redraw_ = ctx.scroll_col != scroll;
  dirty_from_ = dirty_to_ = 0;
  drawn_top_ = ctx.top_line;
  drawn_cursor_ = ctx.cursor_line;
  drawn_block_ = block_shown_;
}

// ------------------------------------------------------------ state

bool Document::modified() const { return history_->position() != saved_position_; }

Status Document::status() const {
  const editor::EditorContext& ctx = context();
  Status s;
  s.line = ctx.cursor_line;
  s.column = ctx.cursor_col;
  s.line_count = ctx.line_count;
  s.text_width = ctx.text_width;
  s.attribute = View(ctx.cursor_line).attr(ctx.cursor_col);
  s.insert_mode = ctx.insert_mode == 1;
  s.modified = modified();
  s.block = block_shown_;
  s.marking = marking_;
  s.can_undo = history_->can_undo();
  s.can_redo = history_->can_redo();
  return s;
}

// ------------------------------------------------------------ undo

bool Document::can_undo() const { return history_->can_undo(); }
bool Document::can_redo() const { return history_->can_redo(); }

bool Document::Undo() {
  DocumentState state;
  // The history puts the lines back and fills in the state, which Restore then applies; with
  // nothing to undo, the document stays as it is.
  if (!history_->Undo(Items(), state)) return false;
  Restore(state);
  full_redraw_ = true;
  return true;
}

bool Document::Redo() {
  DocumentState state;
  if (!history_->Redo(Items(), state)) return false;
  Restore(state);
  // No change is noted for Draw on this path, so the whole window is drawn.
  full_redraw_ = true;
  return true;
}

}  // namespace bureau::document
