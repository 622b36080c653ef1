// The whole editing cycle against a simple model: random documents, long
// random sequences of typing, block operations, attribute and format
// changes, each followed by the caller's layout steps and C_FIND_CUR. After
// every step the document must hold the model's text, be laid out, and show
// the cursor where the model has it.
#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "document/layout_driver.h"
#include "editor/layout.h"
#include "support/document.h"

namespace bureau::editor {
namespace {

using testing::AsInt;
using testing::CallFn;
using testing::ReadLine;

constexpr int kCapacity = 600;
constexpr std::size_t kMaxModelCells = 400;  // keeps the documents, and the test, small

class EditingCycleTest : public testing::EditorFixture {
 protected:
  // ------------------------------------------------------------ documents

  // One paragraph's cells and alignment.
  struct Paragraph {
    std::vector<TextCell> cells;
    std::uint8_t alignment = kAlignLeft;
  };

  // A random document: paragraphs of words (hyphens inside, tabs in front
  // now and then, one attribute a word), each with its own alignment, the
  // last ended by the end-of-text mark and the others by a hard line end.
  // Some words are longer than two lines.
  std::vector<Paragraph> MakeParagraphs(int width) {
    std::vector<Paragraph> paragraphs;
    const int count = Pick(1, 5);
    for (int p = 0; p < count; ++p) {
      Paragraph para;
      para.alignment = static_cast<std::uint8_t>(Pick(1, 4));
      const int words = Pick(0, 12);
      for (int w = 0; w < words; ++w) {
        const std::uint8_t attr = static_cast<std::uint8_t>(Chance(30) ? Pick(1, 6) : 0);
        if (Chance(10)) para.cells.push_back({kTab, attr});
        const int letters = Pick(1, Chance(10) ? 2 * width + 3 : 8);
        for (int i = 0; i < letters; ++i) {
          para.cells.push_back({static_cast<std::uint8_t>(i > 0 && Chance(8) ? kHyphen : 'a' + Pick(0, 25)), attr});
        }
        if (w + 1 < words) para.cells.push_back({kSpace, attr});
      }
      para.cells.push_back({p + 1 < count ? kHardReturn : kEndOfText, 0});
      paragraphs.push_back(para);
    }
    return paragraphs;
  }

  // Opens a random document, each paragraph cut into lines of text_width
  // cells, with random tab stops and tab width, and lays it out.
  // With `empty_tail` the elements after the text are empty texts, as the
  // shipped editor makes its array (the natives size a line when they first
  // write it), instead of blank lines of the stored length.
  void OpenRandomDocument(int width, bool empty_tail) {
    const std::vector<Paragraph> paragraphs = MakeParagraphs(width);
    std::vector<testing::LineSpec> lines;
    model_.clear();
    for (const Paragraph& para : paragraphs) {
      for (std::size_t at = 0; at < para.cells.size(); at += width) {
        const std::size_t n = std::min<std::size_t>(width, para.cells.size() - at);
        std::string text;
        std::vector<std::uint8_t> attrs;
        for (std::size_t i = at; i < at + n; ++i) {
          text += static_cast<char>(para.cells[i].ch);
          attrs.push_back(para.cells[i].attr);
        }
        lines.emplace_back(text, attrs, para.alignment);
      }
      model_.insert(model_.end(), para.cells.begin(), para.cells.end());
    }
    OpenDocument(lines, {.capacity = kCapacity, .width = width});
    if (empty_tail) {
      auto& items = doc.array()->items;
      for (std::size_t i = lines.size(); i < items.size(); ++i) items[i] = host::Value::Text("");
    }
    ctx().tab_width = static_cast<std::uint8_t>(Pick(1, 8));
    int stop = 0;
    for (auto& slot : ctx().tab_stops) {
      stop += Pick(2, 9);
      slot = stop < 255 && Chance(90) ? static_cast<std::uint8_t>(stop) : 0;
      if (slot == 0) break;
    }
    driver_ = std::make_unique<document::LayoutDriver>(bureau::testing::TestRuntime(), doc);
    driver_->LayOutRange(1, ctx().line_count);
    cursor_ = 0;
    Place(cursor_);
    Find();
  }

  // -------------------------------------------------------------- helpers

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  std::vector<LineBuffer> Lines() {
    std::vector<LineBuffer> lines;
    for (int i = 1; i <= ctx().line_count; ++i) lines.push_back(ReadLine(doc, i));
    return lines;
  }

  // The line and column of a text offset (from 0).
  std::pair<int, int> PositionOf(int offset) {
    int line = 1;
    for (const LineBuffer& b : Lines()) {
      if (offset < b.cell_count()) return {line, offset + 1};
      offset -= b.cell_count();
      ++line;
    }
    return {line, 1};
  }

  int OffsetOf(int line, int col) {
    int offset = 0;
    for (int i = 1; i < line; ++i) offset += ReadLine(doc, i).cell_count();
    return offset + col - 1;
  }

  void Place(int offset) {
    const auto [line, col] = PositionOf(offset);
    ctx().cursor_line = static_cast<std::int16_t>(line);
    ctx().cursor_col = static_cast<std::int16_t>(col);
  }

  void Find() { CallFn("C_FIND_CUR", {doc}); }

  // A block [a, b] of text offsets, mostly short.
  std::pair<int, int> RandomBlock() {
    const int size = static_cast<int>(model_.size());
    const int a = Pick(0, size - 1);
    const int length = Chance(80) ? Pick(1, 12) : Pick(1, size);
    return {a, std::min(a + length - 1, size - 1)};
  }

  std::uint8_t RandomChar(bool hard_returns) {
    const int r = Pick(1, 100);
    if (r <= 15) return kSpace;
    if (r <= 20) return kHyphen;
    if (r <= 24) return kTab;
    if (hard_returns && r <= 29) return kHardReturn;
    if (r <= 31) return 0x84;  // a
    return static_cast<std::uint8_t>('a' + Pick(0, 25));
  }

  // ----------------------------------------------------------- operations

  void Type() {
    if (Chance(50)) Place(cursor_ = Pick(0, static_cast<int>(model_.size()) - 1));
    const std::uint8_t ch = RandomChar(true);
    step_ << "insert " << int(ch) << " at " << cursor_;
    CallFn("C_INSERT", {int(ch), doc});
    model_.insert(model_.begin() + cursor_, TextCell{ch, model_[cursor_].attr});
    ++cursor_;
    driver_->AfterTyping();
    Find();
  }

  void Overstrike() {
    if (Chance(50)) Place(cursor_ = Pick(0, static_cast<int>(model_.size()) - 1));
    const std::uint8_t ch = RandomChar(false);
    step_ << "overstrike " << int(ch) << " at " << cursor_;
    const int result = int(AsInt(CallFn("C_OVERSTRI", {int(ch), doc})));
    if (IsParagraphEnd(model_[cursor_].ch)) {
      expect_result(result, -1);
      Find();
      return;
    }
    expect_result(result, 1);
    model_[cursor_].ch = ch;
    model_[cursor_ + 1].attr = model_[cursor_].attr;  // a run keeps the attribute where it began
    ++cursor_;
    driver_->AfterOverstrike();
    Find();
  }

  void Delete() {
    const auto [a, b] = RandomBlock();
    step_ << "delete " << a << ".." << b;
    const auto [l1, c1] = PositionOf(a);
    const auto [l2, c2] = PositionOf(b);
    const int end = std::min(b, static_cast<int>(model_.size()) - 2);
    expect_result(driver_->DeleteBlock(l1, c1, l2, c2), a <= end ? 1 : 0);
    if (a <= end) {
      model_.erase(model_.begin() + a, model_.begin() + end + 1);
      cursor_ = a;
    }
    Find();
  }

  // Copies [a, b]; with `move` deletes it before the insertion point is
  // chosen.
  void CopyOrMove(bool move) {
    const auto [a, b] = RandomBlock();
    const auto [l1, c1] = PositionOf(a);
    const auto [l2, c2] = PositionOf(b);
    host::Value transfer = driver_->CopyBlock(l1, c1, l2, c2);
    const int end = std::min(b, static_cast<int>(model_.size()) - 2);
    const std::vector<TextCell> block(model_.begin() + a, model_.begin() + std::max(end + 1, a));
    expect_result(ctx().block_length, static_cast<int>(block.size()));
    if (move && !block.empty()) {
      driver_->DeleteBlock(l1, c1, l2, c2);
      model_.erase(model_.begin() + a, model_.begin() + end + 1);
      Find();
    }
    if (model_.size() + block.size() > kMaxModelCells) {
      if (move && !block.empty()) cursor_ = a;
      step_ << (move ? "move (deleted only) " : "copy (nothing) ") << a << ".." << b;
      return;
    }
    const int p = Pick(0, static_cast<int>(model_.size()) - 1);
    step_ << (move ? "move " : "copy ") << a << ".." << b << " to " << p;
    const auto [line, col] = PositionOf(p);
    expect_result(driver_->InsertBlock(line, col, transfer) >= 0, true);
    model_.insert(model_.begin() + p, block.begin(), block.end());
    cursor_ = p + static_cast<int>(block.size());
    Find();
  }

  void InsertTypedText() {
    const int width = LayoutWidth(ctx());
    Place(cursor_ = Pick(0, static_cast<int>(model_.size()) - 1));
    std::string text;
    for (int i = Pick(0, std::min(width, 6)); i > 0; --i) text += static_cast<char>(RandomChar(false));
    step_ << "insert text '" << text << "' at " << cursor_;
    const std::uint8_t attr = ctx().cursor_attr;
    const auto [line, col] = PositionOf(cursor_);
    expect_result(driver_->InsertText(line, col, text) >= 0, true);
    for (std::size_t i = 0; i < text.size(); ++i) {
      model_.insert(model_.begin() + cursor_ + i, TextCell{static_cast<std::uint8_t>(text[i]), attr});
    }
    Place(cursor_);  // the caller puts the cursor at the start of the new text
  }

  void NewAttribute() {
    const int line = Pick(1, ctx().line_count);
    const int n = ReadLine(doc, line).cell_count();
    const int first = Pick(1, n);
    const int last = Pick(first, n);
    const int attr = Pick(0, 7);
    step_ << "attribute " << attr << " line " << line << " " << first << ".." << last;
    CallFn("C_NEW_ATTR", {doc, attr, line, first, last});
    const int base = OffsetOf(line, 1);
    for (int k = first; k <= last; ++k) model_[base + k - 1].attr = static_cast<std::uint8_t>(attr);
    Find();
  }

  void NewFormat() {
    int first = Pick(1, ctx().line_count);
    while (first > 1 && !IsParagraphEnd(ReadLine(doc, first - 1).last_ch())) --first;
    int last = first;
    for (int paragraphs = Pick(1, 2); last <= ctx().line_count; ++last) {
      if (IsParagraphEnd(ReadLine(doc, last).last_ch()) && --paragraphs == 0) break;
    }
    last = std::min<int>(last, ctx().line_count);
    const int alignment = Pick(1, 4);
    step_ << "format " << alignment << " lines " << first << ".." << last;
    const int before = ctx().line_count;
    const int counted = driver_->ChangeFormat(first, last, alignment);
    expect_result(ctx().line_count - before, counted);
    Find();
  }

  void expect_result(int got, int want) {
    if (got != want) failure_ << "result " << got << ", expected " << want << "; ";
  }

  // --------------------------------------------------------------- checks

  // Everything the step must leave true; empty when it holds.
  std::string Check() {
    std::ostringstream out;
    out << failure_.str();
    const std::vector<LineBuffer> lines = Lines();
    const int width = LayoutWidth(ctx());
    std::vector<TextCell> text;
    int line_no = 0;
    for (const LineBuffer& b : lines) {
      ++line_no;
      const int n = b.cell_count();
      if (n == 0) out << "line " << line_no << " has no cells; ";
      for (int k = 1; k <= n; ++k) {
        text.push_back(b.cell(k));
        if (b.attr(k) == kCursorMark) out << "mark left at " << line_no << "," << k << "; ";
        if (b.ch(k) == kEndOfText && (line_no != ctx().line_count || k != n)) out << "end mark inside; ";
      }
      if (n > width) out << "line " << line_no << " holds " << n << " cells; ";
      const bool lone_tab = n == 1 && b.ch(1) == kTab;
      if (b.display_len() > width && !lone_tab) out << "line " << line_no << " is too wide; ";
      // The line's own numbers are what the rule gives its cells.
      std::uint8_t count = b.cell_count();
      std::uint8_t display = 0;
      const std::uint8_t gaps = FitLine(ctx(), b, 1, count, display, b.alignment());
      if (count != n || display != b.display_len() || gaps != b.gap_count()) {
        out << "line " << line_no << " numbers " << n << "/" << int(b.display_len()) << "/" << int(b.gap_count())
            << ", its cells give " << int(count) << "/" << int(display) << "/" << int(gaps) << "; ";
      }
      if (line_no < static_cast<int>(lines.size()) && n > 0 && !IsParagraphEnd(b.last_ch())) {
        CheckContinuation(out, b, lines[line_no], line_no, width);
      }
    }
    if (lines.empty() || lines.back().last_ch() != kEndOfText) out << "no end mark last; ";
    if (ReadLine(doc, ctx().line_count + 1).cell_count() != 0) out << "element after the text not blank; ";
    if (text != model_) out << "text differs from the model:\n  doc   " << Picture(text) << "\n  model " << Picture(model_) << "\n";
    const int at = OffsetOf(ctx().cursor_line, ctx().cursor_col);
    if (at != cursor_) out << "cursor at " << at << " (" << ctx().cursor_line << "," << ctx().cursor_col << "), model " << cursor_ << "; ";
    return out.str();
  }

  // A soft line ends with a break character (or is a word cut hard), and
  // the first word of the next line does not fit behind it.
  void CheckContinuation(std::ostringstream& out, const LineBuffer& line, const LineBuffer& next, int line_no,
                         int width) {
    const int n = line.cell_count();
    bool has_break = false;
    for (int k = 1; k <= n; ++k) has_break = has_break || IsBreakChar(line.ch(k));
    if (!has_break) {
      if (n < width && next.ch(1) != kTab) out << "line " << line_no << " is a word cut short; ";
      return;
    }
    if (!IsBreakChar(line.last_ch())) out << "soft line " << line_no << " ends inside a word; ";
    std::vector<TextCell> joined;
    for (int k = 1; k <= n; ++k) joined.push_back(line.cell(k));
    for (int k = 1; k <= next.cell_count(); ++k) joined.push_back(next.cell(k));
    std::uint8_t count = static_cast<std::uint8_t>(std::min<std::size_t>(joined.size(), width));
    std::uint8_t display = 0;
    FitLine(ctx(), joined.data(), count, display, line.alignment());
    if (count != n) out << "the first word of line " << line_no + 1 << " fits on line " << line_no << "; ";
  }

  static std::string Picture(const std::vector<TextCell>& cells) {
    std::string s;
    for (const TextCell& c : cells) {
      s += c.ch == kHardReturn ? '|' : c.ch == kTab ? '>' : c.ch == kEndOfText ? '$' : c.ch >= 128 ? '@' : char(c.ch);
      if (c.attr != 0) s += "^" + std::to_string(c.attr);
    }
    return s;
  }

  static std::string Layout(const std::vector<LineBuffer>& lines) {
    std::ostringstream out;
    int i = 0;
    for (const LineBuffer& b : lines) {
      std::vector<TextCell> cells;
      for (int k = 1; k <= b.cell_count(); ++k) cells.push_back(b.cell(k));
      out << "  " << ++i << " [" << int(b.alignment()) << "] " << Picture(cells) << "\n";
    }
    return out.str();
  }

  std::mt19937 rng_;
  std::vector<TextCell> model_;
  int cursor_ = 0;
  std::unique_ptr<document::LayoutDriver> driver_;
  std::ostringstream step_;
  std::ostringstream failure_;
};

TEST_F(EditingCycleTest, RandomEditsKeepTheDocumentLaidOutAndEqualToTheModel) {
  const std::vector<int> widths = {1, 2, 3, 5, 8, 12, 20, 33, 60, 80, 254};
  for (unsigned seed = 1; seed <= 32; ++seed) {
    rng_.seed(seed);
    const int width = widths[seed % widths.size()];
    OpenRandomDocument(width, seed % 2 == 1);
    std::string problem = Check();
    ASSERT_EQ(problem, "") << "seed " << seed << " width " << width << " after the first layout\n" << Layout(Lines());
    for (int step = 1; step <= 250; ++step) {
      step_.str("");
      failure_.str("");
      const std::vector<LineBuffer> before = Lines();
      const int op = Pick(1, 100);
      const bool room = model_.size() < kMaxModelCells;
      if (op <= 30 && room) Type();
      else if (op <= 45) Overstrike();
      else if (op <= 58) Delete();
      else if (op <= 68) CopyOrMove(false);
      else if (op <= 78) CopyOrMove(true);
      else if (op <= 86) NewAttribute();
      else if (op <= 94) NewFormat();
      else if (room) InsertTypedText();
      problem = Check();
      ASSERT_EQ(problem, "") << "seed " << seed << " width " << width << " step " << step << ": " << step_.str()
                             << "\nbefore:\n" << Layout(before) << "after:\n" << Layout(Lines());
    }
  }
}

// The caller's steps on their own, where the neighbourhood of the change is
// not enough.
class LayoutDriverTest : public testing::EditorFixture {
 protected:
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int i = 1; i <= ctx().line_count; ++i) texts.push_back(testing::LineText(doc, i));
    return texts;
  }
};

TEST_F(LayoutDriverTest, OverwritingTheBreakAtALineEndJoinsTheWords) {
  OpenDocument({"ab cd ", "ef gh\x04"}, {.width = 8});
  document::LayoutDriver driver(bureau::testing::TestRuntime(), doc);
  ctx().cursor_col = 6;
  ASSERT_EQ(AsInt(CallFn("C_OVERSTRI", {int('x'), doc})), 1);
  driver.AfterOverstrike();
  CallFn("C_FIND_CUR", {doc});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ab ", "cdxef ", "gh\x04"}));
  EXPECT_EQ(ctx().cursor_line, 2);
  EXPECT_EQ(ctx().cursor_col, 4);
}

TEST_F(LayoutDriverTest, DeletingReachesUpOverALineWithoutABreak) {
  // Justified lines, tab width 8: "abc" is cut in front of its tab, which
  // did not fit behind "xy ".
  OpenDocument({{"xy abc\t\x04", {}, kAlignJustified}}, {.width = 8});
  ctx().tab_width = 8;
  document::LayoutDriver driver(bureau::testing::TestRuntime(), doc);
  driver.LayOutRange(1, 1);
  ASSERT_EQ(Texts(), (std::vector<std::string>{"xy ", "abc", "\t", "\x04"}));
  EXPECT_EQ(driver.DeleteBlock(3, 1, 3, 1), 1);
  CallFn("C_FIND_CUR", {doc});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"xy abc\x04"}));
  EXPECT_EQ(ctx().cursor_line, 1);
  EXPECT_EQ(ctx().cursor_col, 7);
}

TEST_F(LayoutDriverTest, TypingBehindALineWithoutABreakReachesFurtherUp) {
  // Right-aligned lines, tab width 8: "x" is cut in front of its tab. A
  // hyphen typed in front of the tab ends the word "x-", which fits behind
  // "ab " two lines up.
  OpenDocument({{"ab x\t\x04", {}, kAlignRight}}, {.width = 5});
  ctx().tab_width = 8;
  document::LayoutDriver driver(bureau::testing::TestRuntime(), doc);
  driver.LayOutRange(1, 1);
  ASSERT_EQ(Texts(), (std::vector<std::string>{"ab ", "x", "\t", "\x04"}));
  ctx().cursor_line = 3;
  ctx().cursor_col = 1;
  CallFn("C_INSERT", {int('-'), doc});
  driver.AfterTyping();
  CallFn("C_FIND_CUR", {doc});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ab x-", "\t", "\x04"}));
  EXPECT_EQ(ctx().cursor_line, 2);
  EXPECT_EQ(ctx().cursor_col, 1);
}

}  // namespace
}  // namespace bureau::editor
