// The layout driver against a simple model: random documents are laid out
// and edited, and after every step the text, the layout of every line and
// the cursor mark are checked.
#include "document/layout_driver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/layout.h"
#include "editor/render.h"
#include "support/layout_fixture.h"
#include "support/native_call.h"

namespace bureau::document {
namespace {

using editor::EditorContext;
using editor::IsBreakChar;
using editor::IsParagraphEnd;
using editor::LineBuffer;
using editor::TextCell;
using testing::LineAt;
using testing::LineOf;
using testing::LayoutSetup;
using testing::TestEditor;

// Passed to the editor setup as the line capacity. The array is padded to one element more, and
// block insertion drops a blank element for each line it adds, so the array's size stays the same
// under this class's own edits.
constexpr int kCapacity = 700;

// A document in a line array, its model (the cells in order, real
// attributes) and the driver that lays it out.
class World {
 public:
  // The same seed and width replay the same document and edits, as every choice comes from rng_.
  // The driver starts on an empty array, which Generate fills through Items before anything is
  // laid out.
  World(std::uint32_t seed, int width) : rng_(seed), ed_(LayoutSetup(width, kCapacity)), driver_(bureau::testing::TestRuntime(), host::Value::NewArray(0)) {
    EditorContext& ctx = ed_.ctx;
    ctx.tab_width = static_cast<std::uint8_t>(1 + Rand(std::min(8, width)));
    // The stops ascend from column 2 at the earliest and stay within the width, because the check
    // comes before the store. At width 3 a first step of 5 gives 6, and no stop is set.
    int stop = 1;
    for (int s = 0; s < 6; ++s) {
      stop += 1 + Rand(12);
      if (stop > width) break;
      ctx.tab_stops[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(stop);
    }
    Generate();
  }

  EditorContext& ctx() { return ed_.ctx; }
  LayoutDriver& driver() { return driver_; }
  // Gives 0..n-1. n must be above zero, since it is the divisor.
  int Rand(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }

  // Builds a random text and stores it in lines of random length, not laid
  // out, then lays the whole document out.
  void Generate() {
    const int paragraphs = 1 + Rand(6);
    std::vector<std::uint8_t> alignment_of;  // per model cell
    for (int p = 0; p < paragraphs; ++p) {
      const auto alignment = static_cast<std::uint8_t>(1 + Rand(4));
      const int words = 1 + Rand(18);
      for (int w = 0; w < words; ++w) {
        // One word in twenty has 10 to 49 letters, so at narrow widths some words are longer than
        // a whole line and have to be broken inside.
        const int length = Rand(20) == 0 ? 10 + Rand(40) : 1 + Rand(9);
        const auto attr = static_cast<std::uint8_t>(Rand(3) == 0 ? Rand(4) : 0);
        for (int c = 0; c < length; ++c) model_.push_back({static_cast<std::uint8_t>('a' + Rand(26)), attr});
        if (w + 1 == words) break;
        const int sep = Rand(20);
        model_.push_back({static_cast<std::uint8_t>(sep < 14 ? ' ' : sep < 17 ? '-' : '\t'), 0});
        // When sep is 0 a second space follows the first, so runs of break characters occur too.
        if (sep == 0) model_.push_back({' ', 0});
      }
      // Only the last paragraph gets the end-of-text mark. It is therefore the model's last cell,
      // and the edits keep it there: they insert in front of a cell and do not delete this one.
      model_.push_back({static_cast<std::uint8_t>(p + 1 == paragraphs ? editor::kEndOfText : editor::kHardReturn), 0});
      // resize fills only the cells added for this paragraph; those of earlier paragraphs keep
      // their alignment.
      alignment_of.resize(model_.size(), alignment);
    }
    auto& items = Items();
    std::size_t at = 0;
    while (at < model_.size()) {
      // A piece has 1 to width + 1 cells, so it may be one cell too wide, end inside a word or run
      // across a paragraph end. The layout has to cope with all of these.
      const std::size_t n = std::min<std::size_t>(1 + Rand(ctx().text_width + 1), model_.size() - at);
      items.push_back(LineOf(ctx(), {model_.begin() + at, model_.begin() + at + n}, alignment_of[at]));
      at += n;
    }
    // Counts the text lines only, so it has to be set before the blank padding goes in and before
    // the layout, which takes it as its range.
    ctx().line_count = static_cast<std::int16_t>(items.size());
    while (items.size() < kCapacity + 1) items.push_back(host::Value::Text(std::string(editor::LineStringSize(ctx()), '\0')));
    driver_.LayOutRange(1, ctx().line_count);
  }

  host::ValueList& Items() { return driver_.lines().array()->items; }
  LineBuffer Line(int i) { return LineAt(driver_.lines(), i); }
  // Line hands out a LineBuffer by value, so a change to it reaches the driver's array only
  // through this call. Line numbers start at 1, array indexes at 0.
  void Put(int i, const LineBuffer& line) {
    Items()[static_cast<std::size_t>(i - 1)] =
        host::Value::Text(std::string(reinterpret_cast<const char*>(line.bytes.data()), editor::LineStringSize(ctx())));
  }

  // The line and column of model cell p.
  std::pair<int, int> Locate(int p) {
    for (int i = 1; i <= ctx().line_count; ++i) {
      const int n = Line(i).cell_count();
      if (p < n) return {i, p + 1};
      p -= n;
    }
    return {0, 0};
  }

  // Puts the cursor mark on cell (line, col) and remembers model cell p.
  void Mark(int line, int col, int p) {
    LineBuffer l = Line(line);
    // The mark overwrites the cell's attribute, so the real one is kept in the context until
    // FindCursor puts it back. There is room for one saved attribute, hence for one mark at a
    // time.
    ctx().cursor_attr = l.attr(col);
    l.attr(col) = editor::kCursorMark;
    Put(line, l);
    mark_ = p;
  }

  // ---- edits, each as an editing function leaves the text, then the driver

  void Type() {
    // p may be the end-of-text mark itself; the new cell then goes in front of it.
    const int p = Rand(static_cast<int>(model_.size()));
    const int kinds = Rand(10);
    const std::uint8_t ch = kinds < 6 ? static_cast<std::uint8_t>('a' + Rand(26))
                            : kinds == 6 ? ' ' : kinds == 7 ? '-' : kinds == 8 ? '\t' : editor::kHardReturn;
    const TextCell cell{ch, static_cast<std::uint8_t>(Rand(2))};
    const auto [line, col] = Locate(p);
    LineBuffer l = Line(line);
    // Moves cells from the right end down, so that none is overwritten before it has been copied.
    // Only the cell count is raised afterwards; the display length and space count are left for
    // the driver, and CheckDocument compares them with the cells.
    for (int k = l.cell_count(); k >= col; --k) l.set_cell(k + 1, l.cell(k));
    l.set_cell(col, cell);
    ++l.cell_count();
    Put(line, l);
    model_.insert(model_.begin() + p, cell);
    // The mark goes on the character that was pushed right, which is now model cell p + 1. It
    // exists on this line because col was an occupied column before the insertion.
    Mark(line, col + 1, p + 1);
    ctx().cursor_line = static_cast<std::int16_t>(line);
    ctx().cursor_col = static_cast<std::int16_t>(col);  // typing leaves it on the new character
    driver_.AfterTyping();
  }

  void Delete() {
    // With only the end-of-text mark left there is nothing to delete, and Rand(0) would divide by
    // zero. mark_ stays -1, so FindCursor then expects no mark.
    if (model_.size() < 2) return;
    const int p = Rand(static_cast<int>(model_.size()) - 1);  // never the end-of-text mark
    const auto [line, col] = Locate(p);
    LineBuffer l = Line(line);
    for (int k = col; k < l.cell_count(); ++k) l.set_cell(k, l.cell(k + 1));
    --l.cell_count();
    Put(line, l);
    model_.erase(model_.begin() + p);
    const auto [mark_line, mark_col] = Locate(p);
    Mark(mark_line, mark_col, p);
    // The shortened word may now fit on the line above and take the mark with it. FindCursor
    // rejects a mark above cursor_line, so the search has to start one line earlier.
    ctx().cursor_line = static_cast<std::int16_t>(std::max(line - 1, 1));
    driver_.AfterDeletion(line);
  }

  void InsertBlock() {
    const int p = Rand(static_cast<int>(model_.size()));
    const auto [line, col] = Locate(p);
    std::vector<TextCell> run;
    const int length = 1 + Rand(40);
    for (int c = 0; c < length; ++c) {
      const int k = Rand(8);
      // Inserted letters are capitals and generated ones lower case, so a misplaced block shows up
      // in the text comparison. Hard returns in the run split the paragraph.
      run.push_back({static_cast<std::uint8_t>(k == 0 ? ' ' : k == 1 ? editor::kHardReturn : 'A' + Rand(26)), 0});
    }
    const LineBuffer old = Line(line);
    std::vector<TextCell> cells;
    for (int k = 1; k < col; ++k) cells.push_back(old.cell(k));
    cells.insert(cells.end(), run.begin(), run.end());
    for (int k = col; k <= old.cell_count(); ++k) cells.push_back(old.cell(k));
    // The cells go into the line and new lines after it, unbroken.
    const std::size_t per_line = ctx().text_width + 1u;
    int extra = 0;
    for (std::size_t at = 0; at < cells.size(); at += per_line, ++extra) {
      const std::vector<TextCell> piece(cells.begin() + at, cells.begin() + std::min(cells.size(), at + per_line));
      host::Value v = LineOf(ctx(), piece, old.alignment());
      if (extra == 0) {
        Items()[static_cast<std::size_t>(line - 1)] = v;
      } else {
        Items().insert(Items().begin() + line - 1 + extra, v);
        // Drops a blank element from the end for the line just inserted, keeping the array's size.
        Items().pop_back();
      }
    }
    // The loop counted the pieces; the first one took the old line's place and adds no line.
    --extra;
    ctx().line_count = static_cast<std::int16_t>(ctx().line_count + extra);
    model_.insert(model_.begin() + p, run.begin(), run.end());
    // Cell q is the one that stood at p before the insertion. Locate stops at line_count, so the
    // count must already include the new lines.
    const int q = p + length;
    const auto [mark_line, mark_col] = Locate(q);
    Mark(mark_line, mark_col, q);
    ctx().cursor_line = static_cast<std::int16_t>(std::max(line - 1, 1));
    driver_.AfterBlockInsertion(line, line + extra);
  }

  // Returns the change in lines C_FORM_LOT predicted minus the change seen.
  int ChangeFormat() {
    const int paragraph_start = ParagraphStartLine(1 + Rand(ctx().line_count));
    int last = paragraph_start;
    while (!IsParagraphEnd(Line(last).last_ch())) ++last;
    // The cursor may be anywhere in the document, also outside the paragraph being changed. Mark
    // is not called here: the driver gets the position through cursor_line and cursor_col and sets
    // the mark itself.
    const int p = Rand(static_cast<int>(model_.size()));
    const auto [line, col] = Locate(p);
    ctx().cursor_line = static_cast<std::int16_t>(line);
    ctx().cursor_col = static_cast<std::int16_t>(col);
    mark_ = p;
    const int before = ctx().line_count;
    const auto alignment = static_cast<std::uint8_t>(1 + Rand(4));
    const int predicted = driver_.ChangeFormat(paragraph_start, last, alignment);
    // Every line of the paragraph, however it was broken, has the new format.
    for (int i = paragraph_start;; ++i) {
      // Stands apart from a real difference in lines, and being nonzero it fails the caller's
      // check.
      if (Line(i).alignment() != alignment) return 1000;
      if (IsParagraphEnd(Line(i).last_ch())) break;
    }
    return predicted - (ctx().line_count - before);
  }

  void SetAttribute() {
    const int line = 1 + Rand(ctx().line_count);
    const LineBuffer l = Line(line);
    const int first = 1 + Rand(l.cell_count());
    // Ranges from first - 2 to first + cell_count + 3, which covers empty ranges as well as ones
    // that run past the line's end. The model update below clips to the cells that exist.
    const int last = first - 2 + Rand(l.cell_count() + 6);
    const int attr = Rand(128);
    host::CallFrame frame;
    frame.AddReference(&driver_.lines());
    for (int n : {attr, line, first, last}) frame.AddValue(host::Value::Integer(n));
    host::CallNative(bureau::testing::TestRuntime(), testing::TestRuntime().functions().Find("C_NEW_ATTR")->function, frame);
    // Becomes the number of cells before the line, so its column k is model cell p + k - 1.
    int p = 0;
    for (int i = 1; i < line; ++i) p += Line(i).cell_count();
    for (int k = first; k <= std::min<int>(last, l.cell_count()); ++k) {
      model_[static_cast<std::size_t>(p + k - 1)].attr = static_cast<std::uint8_t>(attr);
    }
    mark_ = -1;
  }

  void NewWidth() {
    const int widths[] = {3, 6, 10, 17, 30, 44, 80, 150, 254};
    // The tab stops and tab width stay as the constructor chose them, so after a change to a
    // narrower width some stops may lie beyond it.
    ctx().text_width = static_cast<std::uint8_t>(widths[Rand(9)]);
    driver_.LayOutRange(1, ctx().line_count);
    mark_ = -1;
  }

  int ParagraphStartLine(int line) {
    while (line > 1 && !IsParagraphEnd(Line(line - 1).last_ch())) --line;
    return line;
  }

  // ---- checks

  // Finds the cursor mark as the cursor search does (from cursor_line on),
  // restores the attribute and checks that it sits on the model's cell.
  std::string FindCursor() {
    int marks = 0;
    int found = -1;
    int p = 0;
    for (int i = 1; i <= ctx().line_count; ++i) {
      LineBuffer l = Line(i);
      for (int k = 1; k <= l.cell_count(); ++k, ++p) {
        if (l.attr(k) != editor::kCursorMark) continue;
        ++marks;
        // The editor's cursor search starts at cursor_line and would miss a mark above it. The
        // lower bound of 1 covers a cursor_line of zero.
        if (i < std::max<int>(ctx().cursor_line, 1)) return "cursor mark above cursor_line";
        found = p;
        // Has to happen before CheckDocument, which compares attributes with the model, where the
        // mark does not appear.
        l.attr(k) = ctx().cursor_attr;
        Put(i, l);
      }
    }
    if (marks != (mark_ >= 0 ? 1 : 0)) return "cursor marks: " + std::to_string(marks);
    if (found != mark_) return "cursor mark moved to another character";
    mark_ = -1;
    return "";
  }

  // Every line laid out, the counts agree with the cells, the text equals
  // the model.
  std::string CheckDocument() {
    const EditorContext& c = ctx();
    const int width = editor::LayoutWidth(c);
    if (c.carry_count != 0) return "carry not empty";
    std::vector<TextCell> text;
    for (int i = 1; i <= c.line_count; ++i) {
      const LineBuffer l = Line(i);
      const std::string where = "line " + std::to_string(i) + ": ";
      const int n = l.cell_count();
      if (n == 0 || n > width) return where + "cell count " + std::to_string(n);
      int column = 0;
      int spaces = 0;
      bool has_break = false;
      for (int k = 1; k <= n; ++k) {
        const std::uint8_t ch = l.ch(k);
        ++column;
        // A cell takes one column and a tab adds its fill. For "ab\tcd ef" and the end mark with a
        // fill of 1, nine cells give a display length of 10.
        if (ch == editor::kTab) column += editor::TabFill(c, column, l.alignment());
        if (ch == editor::kSpace) ++spaces;
        if (IsBreakChar(ch)) has_break = true;
        if (k < n && IsParagraphEnd(ch)) return where + "paragraph end inside the line";
        text.push_back(l.cell(k));
      }
      if (column != l.display_len() || spaces != l.gap_count()) return where + "counts disagree with the cells";
      // A lone tab may exceed the width, since a single cell cannot be broken further.
      if (column > width && !(n == 1 && l.ch(1) == editor::kTab)) return where + "wider than the text";
      const std::uint8_t last = l.last_ch();
      if ((last == editor::kEndOfText) != (i == c.line_count)) return where + "end-of-text mark misplaced";
      // The last line has just been shown to end with the end-of-text mark, so it leaves here and
      // Line(i + 1) below stays within the text.
      if (IsParagraphEnd(last)) continue;
      // A line may end inside a word only if it holds no break character at all, that is, if the
      // word alone fills it.
      if (!IsBreakChar(last) && has_break) return where + "soft line ends inside a word";
      // The first word of the next line does not fit behind this one.
      const LineBuffer next = Line(i + 1);
      std::vector<TextCell> joined;
      for (int k = 1; k <= n; ++k) joined.push_back(l.cell(k));
      for (int k = 1; k <= next.cell_count(); ++k) {
        joined.push_back(next.cell(k));
        if (IsBreakChar(next.ch(k))) break;
      }
      // Two lines can hold up to 508 cells, more than the 8-bit count can carry; 255 is still
      // above the widest text used, 254. At width 10, "aaaa " joined with "xbbbb " makes 11 cells,
      // and FitLine must bring the count back to 5.
      auto count = static_cast<std::uint8_t>(std::min<std::size_t>(joined.size(), 255));
      std::uint8_t display = 0;
      editor::FitLine(c, joined.data(), count, display, l.alignment());
      if (count != n) return where + "the next line's first word would fit";
    }
    // Index line_count is the first element after the text. A line left behind when the text
    // shrank would be found here.
    for (std::size_t e = static_cast<std::size_t>(c.line_count); e < Items().size(); ++e) {
      if (editor::LineView(std::string_view(Items()[e].text())).cell_count() != 0) return "element past the text not blank";
    }
    // Equal lengths are needed before the loop may index both with the same k.
    if (text.size() != model_.size()) return "text length " + std::to_string(text.size()) + " != " + std::to_string(model_.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k].ch != model_[k].ch) return "text differs at cell " + std::to_string(k);
      if (text[k].attr != model_[k].attr) return "attribute differs at cell " + std::to_string(k);
    }
    return "";
  }

 private:
  // Members are initialised in this order, so the generator is ready before the constructor's body
  // draws from it, and the editor exists before the driver is built.
  std::mt19937 rng_;
  TestEditor ed_;
  LayoutDriver driver_;
  std::vector<TextCell> model_;
  int mark_ = -1;  // model cell that carries the cursor mark, -1 none
};

// The cell texts of lines 1..line_count.
std::vector<std::string> Texts(LayoutDriver& driver) {
  std::vector<std::string> out;
  for (int i = 1; i <= editor::CurrentEditor(bureau::testing::TestRuntime())->line_count; ++i) out.push_back(testing::TextAt(driver.lines(), i));
  return out;
}

TEST(LayoutDriver, TypingPushesOverflowIntoANewLastLine) {
  TestEditor ed(LayoutSetup(10));
  ed.ctx.line_count = 2;
  LayoutDriver driver(bureau::testing::TestRuntime(), testing::ArrayOf(ed.ctx, {"aaaa bbbb ", "cccc\x04"}));
  // "x" typed in front of "bbbb": cell 6 carries the cursor mark.
  auto& items = driver.lines().array()->items;
  items[0] = LineOf(ed.ctx, testing::CellsOf("aaaa xbbbb "));
  LineBuffer line = LineAt(driver.lines(), 1);
  // The length from before the "x" was typed; the line now has 11 cells, one more than the width.
  line.display_len() = 10;
  ed.ctx.cursor_attr = 0;
  line.attr(7) = editor::kCursorMark;
  items[0] = host::Value::Text(std::string(reinterpret_cast<const char*>(line.bytes.data()), editor::LineStringSize(ed.ctx)));
  ed.ctx.cursor_line = 1;
  ed.ctx.cursor_col = 7;
  driver.AfterTyping();
  // "xbbbb " and "cccc" with its end mark would need 11 columns, so the overflow cannot join the
  // second line and gets one of its own.
  EXPECT_EQ(Texts(driver), (std::vector<std::string>{"aaaa ", "xbbbb ", "cccc\x04"}));
  EXPECT_EQ(LineAt(driver.lines(), 2).attr(2), editor::kCursorMark);
  EXPECT_EQ(ed.ctx.carry_count, 0);
}

TEST(LayoutDriver, FormatChangeIsCountedLaidOutAndTakenBack) {
  TestEditor ed(LayoutSetup(20));
  // With the tab running to column 19 of 20, "cd " finds no room behind it, so the break between
  // the two lines is a correct layout under left alignment.
  ed.ctx.tab_stops[0] = 19;
  ed.ctx.tab_width = 2;
  ed.ctx.line_count = 2;
  // Under alignment 1 the tab runs to column 19; under 3 it fills one column.
  LayoutDriver driver(bureau::testing::TestRuntime(), testing::ArrayOf(ed.ctx, {"ab\t", "cd ef\x04"}));
  driver.LayOutRange(1, 2);
  ASSERT_EQ(Texts(driver), (std::vector<std::string>{"ab\t", "cd ef\x04"}));
  ed.ctx.cursor_line = 2;
  ed.ctx.cursor_col = 1;
  EXPECT_EQ(driver.ChangeFormat(1, 2, editor::kAlignJustified), -1);
  EXPECT_EQ(Texts(driver), (std::vector<std::string>{"ab\tcd ef\x04"}));
  EXPECT_EQ(LineAt(driver.lines(), 1).attr(4), editor::kCursorMark);
  EXPECT_EQ(ed.ctx.cursor_line, 1);
  EXPECT_EQ(LineAt(driver.lines(), 1).display_len(), 10);
  // Taking the change back restores the alignment; the layout follows.
  testing::CallFn("C_OLD_FORM", {testing::Arg::Ref(driver.lines()), 1, 1});
  EXPECT_EQ(LineAt(driver.lines(), 1).alignment(), editor::kAlignLeft);
  // The alignment is back but the text is still one line. Counting reports the one line to be
  // added without making it; the layout call after it does that.
  EXPECT_EQ(driver.CountNewLines(1, 1), 1);
  driver.LayOutRange(1, 1);
  EXPECT_EQ(Texts(driver), (std::vector<std::string>{"ab\t", "cd ef\x04"}));
}

TEST(LayoutDriver, RangeLayoutFollowsTheParagraphPastTheRange) {
  TestEditor ed(LayoutSetup(22));
  std::vector<std::string> lines(3);
  // Each word takes 11 columns with its separator, so four fill a line of 44 and two a line of 22.
  // The three lines become six, which is the count of 3 new lines below.
  for (int w = 0; w < 12; ++w) lines[w / 4] += std::string(10, static_cast<char>('a' + w)) + (w == 11 ? "\x04" : " ");
  ed.ctx.text_width = 44;
  ed.ctx.line_count = 3;
  LayoutDriver driver(bureau::testing::TestRuntime(), testing::ArrayOf(ed.ctx, lines));
  ed.ctx.text_width = 22;
  EXPECT_EQ(driver.CountNewLines(1, 3), 3);
  driver.LayOutRange(1, 1);
  const auto texts = Texts(driver);
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0], "aaaaaaaaaa bbbbbbbbbb ");
  EXPECT_EQ(texts[5], "kkkkkkkkkk llllllllll\x04");
}

TEST(LayoutDriver, TextWithoutItsEndMarkStaysInsideTheLineCount) {
  TestEditor ed(LayoutSetup(10));
  ed.ctx.line_count = 2;
  LayoutDriver driver(bureau::testing::TestRuntime(), testing::ArrayOf(ed.ctx, {"aa bb ", "cc dd"}));
  driver.LayOutRange(1, 2);
  // "cc " brings the first line to 9 columns and "dd" would make 11. The last line ends without a
  // paragraph end, and the layout must stop there with nothing left in the carry.
  EXPECT_EQ(Texts(driver), (std::vector<std::string>{"aa bb cc ", "dd"}));
  EXPECT_EQ(ed.ctx.carry_count, 0);
}

TEST(LayoutDriver, RandomEditsKeepTextAndLayout) {
  const int widths[] = {3, 5, 8, 12, 20, 33, 44, 60, 80, 120, 254};
  const char* names[] = {"type", "delete", "block", "format", "attribute", "width"};
  for (std::uint32_t seed = 1; seed <= 80; ++seed) {
    // The index runs over all 11 widths, so 80 seeds give each width seven or eight documents.
    World world(seed, widths[seed % 11]);
    SCOPED_TRACE("seed " + std::to_string(seed) + " width " + std::to_string(world.ctx().text_width));
    ASSERT_EQ(world.CheckDocument(), "") << "after the first layout";
    for (int step = 0; step < 60; ++step) {
      const int op = world.Rand(20);
      // Out of twenty draws, eight type, six delete, two insert a block, two change the format,
      // and one each sets attributes or the width.
      const int kind = op < 8 ? 0 : op < 14 ? 1 : op < 16 ? 2 : op < 18 ? 3 : op < 19 ? 4 : 5;
      SCOPED_TRACE("step " + std::to_string(step) + " " + names[kind]);
      int miscount = 0;
      switch (kind) {
        case 0: world.Type(); break;
        case 1: world.Delete(); break;
        case 2: world.InsertBlock(); break;
        case 3: miscount = world.ChangeFormat(); break;
        case 4: world.SetAttribute(); break;
        default: world.NewWidth(); break;
      }
      // Comes first because it takes the cursor mark out of the text; the document check would
      // otherwise report that cell's attribute as different.
      ASSERT_EQ(world.FindCursor(), "");
      ASSERT_EQ(world.CheckDocument(), "");
      ASSERT_EQ(miscount, 0) << "counted change in lines differs from the layout's (1000: alignment lost)";
    }
  }
}

}  // namespace
}  // namespace bureau::document
