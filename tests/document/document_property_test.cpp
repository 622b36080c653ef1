// The Document against a script's editor: random editing sessions run through
// a Document on one runtime and, on a second runtime, through the natives
// called by name in their protocol, as the shipped editor script calls them
// (the layout's caller side from LayoutDriver, the rest by hand). The
// Document adds its own bookkeeping (reach, history, block state) around the
// same calls; none of it may change a result. After every operation both
// sides must hold the same lines, cursor, block and ruler, and, every few
// operations, draw the same screen.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout_driver.h"
#include "document/random_edits.h"
#include "editor/context.h"
#include "editor/line_store.h"
#include "host/caller.h"
#include "host/runtime.h"
#include "natives/natives.h"

namespace bureau::document {
namespace {

using namespace edits;

// Replays one random operation stream on two editors and stops at the first step where they part.
// Each operation is made from the Document's state alone, goes through Apply to both sides, and
// ScriptEditor turns it into native calls, layout steps and a final C_FIND_CUR. Differences then
// compares the two contexts and line arrays, and Screen the video memory after a draw.
// ScriptEditor keeps the block flags and clipboard itself, so its methods must read the block's
// bounds before dropping it. The last test uses a Document alone and checks that ruler changes
// lose no text.
int AsInt(const std::optional<host::Value>& v) {
  return v && v->IsNumber() ? static_cast<int>(v->number().AsReal()) : 0;
}

// Counts 4, the end-of-text mark, and 0, which a lost cell reads as, among the delimiters;
// WordRight therefore has to test for 4 separately to stop there.
bool IsDelimiter(std::uint8_t ch) {
  return ch == ' ' || ch == '\t' || ch == 13 || ch == 4 || ch == 0 || std::string_view(",;.:!?").find(char(ch)) !=
                                                                          std::string_view::npos;
}

// The editor script's side: the natives by name, the line array its own,
// the block flags and the clipboard in its hands.
class ScriptEditor {
 public:
  ScriptEditor(host::Runtime& rt, const DocumentOptions& o) : rt_(rt), call_(rt), capacity_(o.capacity) {
    lines = host::Value::NewArray(static_cast<std::size_t>(o.capacity) + 1);
    for (auto& item : lines.array()->items) item = host::Value::Text(std::string());
    call_.Call("C_SCREEN");
    // A ruler's width takes the place of the option's.
    const int width = o.ruler ? o.ruler->text_width : o.text_width;
    ok_ = AsInt(call_.Call("C_INIT", &lines, o.top, o.left, o.bottom, o.right, o.capacity, width, 0)) == 1;
    layout_.emplace(rt, lines);
    // Nothing has been typed yet, so Settings is told to leave out the layout.
    if (o.ruler) {
      call_.Call("C_NEW_FORN", &lines, 1, 1);
      Settings(*o.ruler, false);
    }
  }
  ~ScriptEditor() { call_.Call("C_CLOSE"); }
  // The destructor closes the editor on the runtime, so a copy would close it a second time.
  ScriptEditor(const ScriptEditor&) = delete;
  ScriptEditor& operator=(const ScriptEditor&) = delete;

  bool ok() const { return ok_; }
  editor::EditorContext& ctx() { return *editor::CurrentEditor(rt_); }

  // ------------------------------------------------------------ reading
  int Glob(int code) { return AsInt(call_.Call("C_GET_GLOB", code)); }
  // By their uses here, codes 1 and 2 are the cursor's line and column, 3 is 1 in insert mode, 4
  // is the line count, 5 the text width and 8 the number of cells last copied.
  int LineCount() { return Glob(4); }
  // Lines count from 1 and array elements from 0. A line outside the array, or an element that is
  // no text, gives an empty view. Callers take a new View after each native call, since a call may
  // rewrite the element.
  editor::LineView View(int line) {
    const auto& items = lines.array()->items;
    if (line < 1 || line > static_cast<int>(items.size()) || !items[line - 1].IsText()) return {};
    return editor::LineView(std::string_view(items[line - 1].text()));
  }
  std::uint8_t CharAtCursor() { return View(Glob(1)).ch(Glob(2)); }
  void FindCur() { call_.Call("C_FIND_CUR", &lines); }
  void Step(int code) { call_.Call("C_MOVE_CUR", &lines, code); }

  // ------------------------------------------------------------ typing
  void Typing(std::uint8_t ch) {
    DropBlock();
    // With a capacity of 30, keys are ignored from 28 lines on, but the block has been dropped by
    // then.
    if (LineCount() >= capacity_ - 2) return;
    if (Glob(3) == 1) {
      call_.Call("C_INSERT", int(ch), &lines);
      layout_->AfterTyping();
    } else if (AsInt(call_.Call("C_OVERSTRI", int(ch), &lines)) == -1) {
      call_.Call("C_INSERT", int(ch), &lines);  // a paragraph end is never overwritten
      layout_->AfterTyping();
    } else {
      // Overwriting a break can join two words across a line end, so the text needs laying out
      // here too, with the deletion step from the cursor's line.
      layout_->AfterDeletion(Glob(1));
    }
    // Layout may have carried the cursor's cell to another line, so the cursor is settled only
    // after it.
    FindCur();
  }

  // Typing text in, as a replacement does: always inserted, and (unlike
  // the old script, which typed on past the capacity) only while the
  // document has room.
  void TypeIn(std::string_view text) {
    for (const char c : text) {
      // Tested before each character because each one may add a line; a long text can stop
      // part-way.
      if (LineCount() >= capacity_ - 2) return;
      call_.Call("C_INSERT", int(static_cast<std::uint8_t>(c)), &lines);
      layout_->AfterTyping();
      FindCur();
    }
  }

  // Both ends belong to the range. A range holding just the end-of-text mark deletes nothing, and
  // the cursor is then left alone.
  bool DeleteBlockAt(int l1, int c1, int l2, int c2) {
    if (layout_->DeleteBlock(l1, c1, l2, c2) != 1) return false;
    FindCur();
    return true;
  }

  void DeleteChar() {
    if (block) return DeleteMarked();
    // The end-of-text mark must stay the last cell.
    if (CharAtCursor() == 4) return;
    const int line = Glob(1), col = Glob(2);
    DeleteBlockAt(line, col, line, col);
  }

  // The block goes first, or DeleteChar would delete the marked text instead of one character.
  // Stepping back from column 1 reaches the line above, so a paragraph end can be deleted this
  // way; at the very start there is nothing to delete.
  void Backspace() {
    DropBlock();
    if (Glob(1) == 1 && Glob(2) == 1) return;
    Step(5);
    DeleteChar();
  }

  // ------------------------------------------------------------ cursor
  void Move(int code) {
    if (marking) {
      // While marking, cursor codes 5 to 8 become C_MARK steps 2 to 5 and stretch the block. Any
      // other code gives 0 and falls through to the plain move, which ends marking and drops the
      // block.
      const int step = code == 5 ? 2 : code == 6 ? 3 : code == 7 ? 4 : code == 8 ? 5 : 0;
      if (step != 0) {
        call_.Call("C_MARK", &lines, step);
        return;
      }
    }
    DropBlock();
    Step(code);
  }

  // Leaves the current word, then passes the delimiters behind it: in "ab, cd" the cursor goes
  // from column 1 to 3, then to 5. The guard bounds both loops in case the cursor stops moving.
  void WordRight() {
    DropBlock();
    int guard = 0;
    while (!IsDelimiter(CharAtCursor()) && guard++ < 1000) Step(6);
    while (IsDelimiter(CharAtCursor()) && CharAtCursor() != 4 && guard++ < 2000) Step(6);
  }

  // Steps back over delimiters, then to the front of the word before them: in "ab, cd" column 6
  // leads to 5, and 5 leads to 1.
  void WordLeft() {
    DropBlock();
    const auto at_start = [this] { return Glob(1) == 1 && Glob(2) == 1; };
    int guard = 0;
    Step(5);
    while (IsDelimiter(CharAtCursor()) && !at_start() && guard++ < 1000) Step(5);
    // The word's start is known only once the cell in front of it has been reached, hence the one
    // step forward again. The first word may have no delimiter in front, so the start of the text
    // ends the loop as well.
    while (!at_start() && guard++ < 2000) {
      Step(5);
      if (IsDelimiter(CharAtCursor())) {
        Step(6);
        break;
      }
    }
  }

  // ------------------------------------------------------------ blocks
  void DropBlock() {
    // C_MARK is called only if a block is shown, so a plain cursor move costs no extra call.
    if (block) call_.Call("C_MARK", &lines, 23);
    block = marking = false;
  }

  // Without a block, step 2 first moves the cursor back so that the mark starts on the cell to its
  // left. The new mark alone completes steps 2 and 3; steps 4 and 5 must still be applied to it.
  void Extend(int step) {
    if (!block) {
      if (step == 2) Step(5);
      call_.Call("C_MARK", &lines, 1);
      block = true;
      if (step == 4 || step == 5) call_.Call("C_MARK", &lines, step);
      return;
    }
    call_.Call("C_MARK", &lines, step);
  }

  // A result other than 1 means nothing was selected, and clears the flag even if a block was
  // shown before.
  void SelectUnit(int mode) { block = AsInt(call_.Call("C_MARK", &lines, mode)) == 1; }

  // Switching marking off leaves the block shown; switching it on goes on from a block already
  // there.
  void ToggleMarking() {
    if (marking) {
      marking = false;
      return;
    }
    if (!block) {
      call_.Call("C_MARK", &lines, 1);
      block = true;
    }
    marking = true;
  }

  // The native writes start line, start column, end line and end column through the four pointers;
  // both ends are inside the block.
  std::array<int, 4> Bounds() {
    host::Value a = host::Value::Integer(0), b = a, c = a, d = a;
    call_.Call("CW_MARK_PO", &a, &b, &c, &d);
    return {AsInt(a), AsInt(b), AsInt(c), AsInt(d)};
  }

  // C_COPY_BLO fills a text that must already be large enough, so it is sized for all cells of the
  // lines touched, at two bytes a cell. Lines of 10 and 6 cells give 32 bytes; if 5 cells were
  // copied, the first 10 bytes are kept.
  std::string Copy(const std::array<int, 4>& r) {
    std::size_t cells = 0;
    for (int line = r[0]; line <= r[2]; ++line) cells += static_cast<std::size_t>(View(line).cell_count());
    host::Value copy = host::Value::Text(std::string(2 * cells, '\0'));
    call_.Call("C_COPY_BLO", &lines, &copy, r[0], r[1], r[2], r[3]);
    return copy.text().substr(0, 2 * static_cast<std::size_t>(std::max(Glob(8), 0)));
  }

  void CopyToClip(bool cut) {
    if (!block) return;
    const auto r = Bounds();
    clip = Copy(r);
    // A plain copy leaves the block shown; a cut deletes by the bounds read before the drop.
    if (cut) {
      DropBlock();
      DeleteBlockAt(r[0], r[1], r[2], r[3]);
    }
  }

  void Paste() {
    if (clip.empty()) return;
    const int width = std::max(Glob(5) / 2, 1);
    // Estimates the new lines as if each were only half full, plus 4 to spare. At width 10 and
    // capacity 30, 60 cells count as 12 lines, so pasting is refused from 14 lines on, with the
    // block still shown.
    if (LineCount() + static_cast<int>(clip.size() / 2) / width + 4 >= capacity_) return;
    DropBlock();
    const int line = Glob(1), col = Glob(2), w = Glob(5);
    // The clip sits between stretches of zero bytes: at width 10, 40 in front and 22 behind.
    std::string transfer(4 * static_cast<std::size_t>(w), '\0');
    transfer += clip;
    transfer.append(2 * static_cast<std::size_t>(w) + 2, '\0');
    host::Value stream = host::Value::Text(std::move(transfer));
    // The text's own length includes the padding, so the number of cells has to be passed
    // separately.
    call_.Call("C_SET_BLOC", static_cast<int>(clip.size() / 2));
    if (layout_->InsertBlock(line, col, stream) < 0) return;
    FindCur();
  }

  void DeleteMarked() {
    const auto r = Bounds();
    DropBlock();
    DeleteBlockAt(r[0], r[1], r[2], r[3]);
  }

  // bit 0: every character gets `value`.
  void ChangeAttributes(int bit, int value) {
    if (!block) return;
    const auto r = Bounds();
    // The block's first cell decides for all: if it lacks the bit, the bit is set throughout,
    // otherwise it is cleared. With bit 2, attributes 1 and 3 both become 3.
    const bool on = (View(r[0]).attr(r[1]) & bit) == 0;
    for (int line = r[0]; line <= r[2]; ++line) {
      const int count = View(line).cell_count();
      const int first = line == r[0] ? r[1] : 1;
      const int last = std::min(line == r[2] ? r[3] : count, count);
      // One call writes a single attribute to a range, so each run of equal attributes is changed
      // on its own and keeps its other bits. Setting bit 2 on 0, 0, 1 takes two calls: 2 for the
      // first two cells, 3 for the third.
      for (int k = first; k <= last;) {
        const int attr = View(line).attr(k);
        int stop = k;
        while (stop < last && View(line).attr(stop + 1) == attr) ++stop;
        const int next = bit == 0 ? value : on ? (attr | bit) : (attr & ~bit);
        if (next != attr) call_.Call("C_NEW_ATTR", &lines, next, line, k, stop);
        k = stop + 1;
      }
    }
  }

  void Align(int alignment) {
    int first_line = Glob(1), last_line = first_line;
    if (block) {
      const auto r = Bounds();
      first_line = r[0];
      last_line = r[2];
    }
    // Alignment belongs to whole paragraphs, so the range grows to the first line of the first and
    // the last line of the last.
    const int first = AsInt(call_.Call("C_GET_BOPA", &lines, first_line));
    const int last = AsInt(call_.Call("C_GET_EOPA", &lines, last_line));
    call_.Call("C_NEW_FORF", &lines);
    for (int line = first; line <= last; ++line) call_.Call("C_NEW_FORN", &lines, alignment, line);
    layout_->LayOutRange(first, last);
    FindCur();
  }

  // ------------------------------------------------------------ ruler
  int SetTab(int operation, int column) {
    const int result = AsInt(call_.Call("C_SET_TAB", &lines, operation, column));
    FindCur();
    return result;
  }

  void Settings(const Ruler& ruler, bool lay_out = true) {
    // Counts down so that removing a stop cannot shift one still to be read.
    for (int i = 40; i >= 1; --i) {
      const int stop = AsInt(call_.Call("CW_GET_TAB", i));
      if (stop > 0) SetTab(-1, stop);
    }
    // A width outside 10 to 160, or one already set, is passed over; the tab width and stops still
    // apply.
    if (ruler.text_width >= 10 && ruler.text_width <= 160 && ruler.text_width != Glob(5)) {
      call_.Call("SET_T_WIDT", ruler.text_width);
    }
    if (ruler.tab_width >= 1 && ruler.tab_width <= 40) SetTab(0, ruler.tab_width);
    for (const int stop : ruler.stops) SetTab(1, stop);
    if (!lay_out) return;
    call_.Call("C_NEW_FORF", &lines);
    // Width and tabs bear on every line, so the whole document is laid out.
    layout_->LayOutRange(1, LineCount());
    FindCur();
  }

  // ------------------------------------------------------------ search
  bool Find(const std::string& pattern, const FindOptions& o, bool again) {
    // Both options together give mode 3.
    const int mode = (o.match_case ? 1 : 0) + (o.whole_words ? 2 : 0);
    const int direction = o.backwards ? 1 : -1;
    DropBlock();
    // A repeated search first steps off the last hit, or it would find it again; backwards from
    // the very start there is no cell to step to.
    if (again && o.backwards && Glob(1) == 1 && Glob(2) == 1) return false;
    if (again) Step(o.backwards ? 5 : 6);
    if (AsInt(call_.Call("C_FIND_TEX", &lines, std::string_view(pattern), direction, mode)) == 1) {
      block = true;
      return true;
    }
    if (again) Step(o.backwards ? 6 : 5);
    return false;
  }

  // Needs a successful Find just before, since the marked hit is what gets deleted.
  void Replace(const std::string& text, const FindOptions& o) {
    DeleteMarked();
    TypeIn(text);
    // Steps back over the new text so that the next backward search begins in front of it.
    if (o.backwards) {
      for (std::size_t k = 0; k < text.size(); ++k) Step(5);
    }
  }

  // ------------------------------------------------------------ screen
  void SetColours(const Colours& c) {
    call_.Call("C_SET_COLO", c.text, c.other, c.marked, c.bold, c.underline, c.both);
  }
  void Redraw() {
    call_.Call("C_CHECK_CU");
    call_.Call("C_SET_OUTV", 1);
    call_.Call("C_SET_OUTB", capacity_);
    call_.Call(block ? "C_SHOW_MAR" : "C_SHOW_TEX", &lines);
  }
  void ToggleInsertMode() { call_.Call("CW_INS_MOD"); }

  // Passed to the natives by pointer, as they rewrite its elements, and read directly by
  // Differences.
  host::Value lines;
  bool block = false, marking = false;
  std::string clip;

 private:
  host::Runtime& rt_;
  host::Caller call_;
  int capacity_;
  bool ok_ = false;
  // Optional because it can be built only in the constructor body, after the array is filled and
  // C_INIT has run.
  std::optional<LayoutDriver> layout_;
};

// Runs `op` as the editor script does.
void Apply(ScriptEditor& s, const Op& op) {
  switch (op.kind) {
    case Kind::kType: s.Typing(static_cast<std::uint8_t>(op.n)); break;
    case Kind::kTypeText:
      // Goes through Typing, so overwrite mode applies here, unlike in TypeIn.
      for (const char c : op.text) s.Typing(static_cast<std::uint8_t>(c));
      break;
    case Kind::kBackspace: s.Backspace(); break;
    case Kind::kDelete: s.DeleteChar(); break;
    case Kind::kMove: s.Move(op.n); break;
    case Kind::kWordLeft: s.WordLeft(); break;
    case Kind::kWordRight: s.WordRight(); break;
    case Kind::kExtend: s.Extend(op.n); break;
    case Kind::kSelect: s.SelectUnit(op.n); break;
    case Kind::kToggleMarking: s.ToggleMarking(); break;
    case Kind::kDropBlock: s.DropBlock(); break;
    case Kind::kCopy: s.CopyToClip(false); break;
    case Kind::kCut: s.CopyToClip(true); break;
    case Kind::kPaste: s.Paste(); break;
    case Kind::kDeleteBlock:
      if (s.block) s.DeleteMarked();
      break;
    case Kind::kToggleAttribute: s.ChangeAttributes(op.n, 0); break;
    case Kind::kSetAttribute: s.ChangeAttributes(0, op.n); break;
    case Kind::kAlign: s.Align(op.n); break;
    case Kind::kRuler: s.Settings(op.ruler); break;
    case Kind::kFind: s.Find(op.text, op.find, op.again); break;
    case Kind::kReplace:
      if (s.Find(op.text, op.find, op.again)) s.Replace(op.with, op.find);
      break;
    case Kind::kInsertMode: s.ToggleInsertMode(); break;
    case Kind::kDraw: s.Redraw(); break;
  }
}

// What must agree between the two sides; empty when everything does.
std::string Differences(Document& doc, ScriptEditor& s) {
  std::ostringstream out;
  const editor::EditorContext& a = doc.context();
  const editor::EditorContext& b = s.ctx();
  const auto field = [&out](const char* name, int x, int y) {
    if (x != y) out << name << " " << x << " / script " << y << "; ";
  };
  field("line count", a.line_count, b.line_count);
  field("cursor line", a.cursor_line, b.cursor_line);
  field("cursor col", a.cursor_col, b.cursor_col);
  field("cursor attr", a.cursor_attr, b.cursor_attr);
  field("top line", a.top_line, b.top_line);
  field("block start line", a.block_start_line, b.block_start_line);
  field("block start col", a.block_start_col, b.block_start_col);
  field("block end line", a.block_end_line, b.block_end_line);
  field("block end col", a.block_end_col, b.block_end_col);
  field("block shown", doc.has_block(), s.block);
  field("marking", doc.status().marking, s.marking);
  field("insert mode", a.insert_mode, b.insert_mode);
  field("text width", a.text_width, b.text_width);
  field("tab width", a.tab_width, b.tab_width);
  if (a.tab_stops != b.tab_stops) out << "tab stops differ; ";
  // Checked on the Document's side only: cells still carried after an operation would be missing
  // from the lines.
  if (a.carry_count != 0) out << "carry left with " << a.carry_count << " cells; ";
  // What the natives owe any caller: no cell lost (a lost cell reads as 0),
  // no cursor mark left behind, the end-of-text mark last.
  for (int line = 1; line <= a.line_count; ++line) {
    const std::string bytes = doc.LineBytes(line);
    const editor::LineView v{std::string_view(bytes)};
    if (v.cell_count() == 0) out << "line " << line << " without cells; ";
    for (int k = 1; k <= v.cell_count(); ++k) {
      if (v.ch(k) == 0) out << "cell " << line << "," << k << " lost; ";
      if (v.attr(k) == editor::kCursorMark) out << "cursor mark left at " << line << "," << k << "; ";
      // True for a mark in the wrong place as well as for a last cell that is not the mark.
      if ((v.ch(k) == 4) != (line == a.line_count && k == v.cell_count())) out << "end mark at " << line << "," << k << "; ";
    }
  }
  const auto& items = s.lines.array()->items;
  for (int line = 1; line <= std::min<int>(a.line_count, b.line_count); ++line) {
    // Compares the stored bytes, so two lines can differ here although the texts printed are the
    // same.
    if (doc.LineBytes(line) != items[static_cast<std::size_t>(line) - 1].text()) {
      out << "line " << line << " '" << Show(doc.LineText(line)) << "' / script '";
      const editor::LineView v = s.View(line);
      std::string t;
      for (int k = 1; k <= v.cell_count(); ++k) t += static_cast<char>(v.ch(k));
      out << Show(t) << "'; ";
    }
  }
  return out.str();
}

std::string Screen(host::Runtime& rt) {
  const auto& screen = rt.screen();
  return std::string(reinterpret_cast<const char*>(screen.video()), screen.video_bytes());
}

TEST(DocumentAgainstScript, RandomSessionsMakeTheSameDocumentAndScreen) {
  const Colours colours{.text = 0x17, .other = 0x1A, .marked = 0x71, .bold = 0x1F, .underline = 0x13, .both = 0x1B};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    OpMaker maker(seed);
    DocumentOptions options;
    options.capacity = 400;
    options.text_width = std::vector<int>{10, 17, 30, 65}[seed % 4];
    if (seed % 5 == 0) {
      options.capacity = 30;  // now and then a document that fills up
      options.text_width = 10;
    }
    if (seed % 3 == 0) {
      options.right = 39;  // a narrow window scrolls sideways
      options.bottom = 12;
    }
    // Comes after the width is settled: seed 10 gets capacity 30, width 10 and a ruler of width
    // 10.
    if (seed % 2 == 0) options.ruler = Ruler{.text_width = options.text_width, .tab_width = 8, .stops = {8, 16, 24, 40}};

    host::Runtime doc_rt(natives::AllNatives()), script_rt(natives::AllNatives());
    std::optional<Document> doc;
    doc.emplace(doc_rt, options);
    ScriptEditor script(script_rt, options);
    ASSERT_TRUE(doc->ok() && script.ok()) << doc->error();
    if (seed % 2 == 1) {
      doc->SetColours(colours);
      script.SetColours(colours);
    }
    std::string clip;
    std::string log;
    for (int step = 1; step <= 300; ++step) {
      // Made from the Document only, which is enough because the previous step proved both sides
      // equal.
      const Op op = maker.Next(CellsOf(*doc));
      log += std::to_string(step) + ": " + Describe(op) + "\n";
      Apply(*doc, op, clip);
      Apply(script, op);
      const std::string problem = Differences(*doc, script) + (clip != script.clip ? "clipboards differ; " : "");
      ASSERT_EQ(problem, "") << "seed " << seed << " step " << step << " (" << Describe(op) << ")\n"
                             << Picture(*doc) << "last operations:\n"
                             << log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
      if (op.kind == Kind::kDraw || step % 25 == 0) {
        doc->Draw();
        script.Redraw();
        ASSERT_EQ(Screen(doc_rt), Screen(script_rt)) << "seed " << seed << " step " << step << ": screens differ\nlast operations:\n"
                                                   << log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
      }
    }
    doc.reset();
  }
}

// A ruler change marks the cursor while the lines are still as wide as the
// old width; taking the mark out again must keep every cell of its line.
TEST(DocumentRuler, ALowerWidthKeepsEveryCharacter) {
  host::Runtime rt(natives::AllNatives());
  DocumentOptions options;
  options.ruler = Ruler{.text_width = 40, .tab_width = 8, .stops = {8, 16}};
  Document doc(rt, options);
  const std::string text = "Sehr geehrte Damen und Herren, anbei\tdie Rechnung.";
  doc.TypeText(text);
  doc.Move(CursorMove::kTextStart);
  doc.Move(CursorMove::kLineEnd);  // the cursor at the end of a line of 37 cells
  // Makes sure the cursor stands beyond the narrower widths set below, 13 and 10.
  ASSERT_GT(doc.status().column, 30);
  for (const Ruler& ruler : {Ruler{13, 11, {}}, Ruler{10, 4, {3, 6}}, Ruler{60, 8, {8}}}) {
    doc.SetRuler(ruler);
    std::string all;
    // Joined without separators, so lines may break anywhere but no character may go missing or
    // appear twice.
    for (int line = 1; line <= doc.line_count(); ++line) all += doc.LineText(line);
    EXPECT_EQ(all, text + "\x04") << "width " << ruler.text_width;
  }
}

}  // namespace
}  // namespace bureau::document
