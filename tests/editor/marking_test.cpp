// Block marking: extending around the anchor, paragraph, line, text and word
// selection, dropping, the block report, the redraw range and drawing with
// the block highlighted.
#include "editor/marking.h"

#include <random>
#include <string>
#include <vector>

#include "support/document.h"

namespace bureau::editor {
namespace {

using testing::AsInt;
using testing::CallFn;
using testing::EditorFixture;
using testing::LineSpec;

// A block or a position as {line, col, line, col} / {line, col}, printed
// readably on failure.
using Fields = std::vector<int>;

class Marking : public EditorFixture {
 public:
  int MarkMode(int mode) { return static_cast<int>(AsInt(CallFn("C_MARK", {doc, mode}))); }
  void PutCursor(int line, int col) {
    ctx().cursor_line = static_cast<std::int16_t>(line);
    ctx().cursor_col = static_cast<std::int16_t>(col);
  }
  void PutBlock(const Fields& b) {
    ctx().block_start_line = static_cast<std::int16_t>(b[0]);
    ctx().block_start_col = static_cast<std::int16_t>(b[1]);
    ctx().block_end_line = static_cast<std::int16_t>(b[2]);
    ctx().block_end_col = static_cast<std::int16_t>(b[3]);
  }
  Fields Block() { return {ctx().block_start_line, ctx().block_start_col, ctx().block_end_line, ctx().block_end_col}; }
  Fields Cursor() { return {ctx().cursor_line, ctx().cursor_col}; }
  Fields Redraw() { return {ctx().redraw_from, ctx().redraw_to}; }
};

TEST(IsDelimiter, TheContextListUpToItsCount) {
  EditorContext ctx;
  ResetContext(ctx, 0, 0, 9, 39, 50, 40, 0);
  for (int ch = 0; ch < 256; ++ch) {
    const bool expected = std::string(" ,;.:!?\r\x04\t").find(static_cast<char>(ch)) != std::string::npos && ch != 0;
    EXPECT_EQ(IsDelimiter(ctx, static_cast<std::uint8_t>(ch)), expected) << ch;
  }
  ctx.delimiter_count = 1;  // only the space is left
  EXPECT_TRUE(IsDelimiter(ctx, ' '));
  EXPECT_FALSE(IsDelimiter(ctx, ','));
  ctx.delimiter_count = 200;  // nonsense: the list's 10 slots
  EXPECT_TRUE(IsDelimiter(ctx, '\t'));
  EXPECT_FALSE(IsDelimiter(ctx, 0));
}

// Each step: a mode, then the expected result, block and cursor.
struct Step {
  int mode;
  int result;
  Fields block;
  Fields cursor;
};

void RunSteps(Marking& m, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1) + ", mode " + std::to_string(steps[i].mode));
    EXPECT_EQ(m.MarkMode(steps[i].mode), steps[i].result);
    EXPECT_EQ(m.Block(), steps[i].block);
    EXPECT_EQ(m.Cursor(), steps[i].cursor);
  }
}

const std::vector<LineSpec> kSixLines = {"aaaa bbbb ", "cccc dddd ", "eeee ffff ", "gggg hhhh ",
                                         "iiii jjjj kkkk\r", "x\x04"};

TEST_F(Marking, ExtendsAroundTheAnchorCell) {
  OpenDocument(kSixLines);
  PutCursor(5, 10);
  RunSteps(*this, {
                      {1, 1, {5, 10, 5, 10}, {5, 10}},
                      {3, 1, {5, 10, 5, 11}, {5, 11}},
                      {2, 1, {5, 10, 5, 10}, {5, 10}},
                      {2, 1, {5, 9, 5, 10}, {5, 9}},
                      {7, 1, {5, 9, 5, 10}, {5, 9}},  // no action: only the redraw range
                  });
  EXPECT_EQ(ctx().marking_active, 1);
}

TEST_F(Marking, StepsOverLineEnds) {
  OpenDocument(kSixLines);
  PutCursor(1, 10);  // the last cell of line 1
  RunSteps(*this, {
                      {1, 1, {1, 10, 1, 10}, {1, 10}},
                      {3, 1, {1, 10, 2, 1}, {2, 1}},
                      {2, 1, {1, 10, 1, 10}, {1, 10}},
                      {2, 1, {1, 9, 1, 10}, {1, 9}},
                  });
  PutCursor(2, 1);
  RunSteps(*this, {
                      {1, 1, {2, 1, 2, 1}, {2, 1}},
                      {2, 1, {1, 10, 2, 1}, {1, 10}},
                  });
}

// Whatever the steps, the block runs from the earlier to the later of the
// anchor and the cursor.
TEST_F(Marking, RandomStepsKeepTheBlockBetweenAnchorAndCursor) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<LineSpec> lines;
    const int count = 2 + static_cast<int>(rng() % 6);
    for (int i = 1; i <= count; ++i) {
      std::string text(1 + rng() % 12, 'a');
      text += i == count ? '\x04' : (rng() % 2 ? '\r' : ' ');
      lines.push_back(text);
    }
    OpenDocument(lines);
    const int start_line = 1 + static_cast<int>(rng() % count);
    PutCursor(start_line, 1 + static_cast<int>(rng() % lines[start_line - 1].text.size()));
    const Fields anchor = Cursor();
    ASSERT_EQ(MarkMode(1), 1);
    for (int step = 0; step < 40; ++step) {
      ctx().cursor_screen_col = static_cast<std::int16_t>(1 + rng() % 14);
      ASSERT_EQ(MarkMode(2 + static_cast<int>(rng() % 4)), 1);
      const Fields cursor = Cursor();
      const Fields& first = std::min(anchor, cursor);
      const Fields& last = std::max(anchor, cursor);
      ASSERT_EQ(Block(), (Fields{first[0], first[1], last[0], last[1]})) << "round " << round << " step " << step;
    }
  }
}

TEST_F(Marking, ParagraphLineAndWholeText) {
  const std::vector<LineSpec> lines = {"one two ", "three\r", "four ", "five\r", "six\x04"};
  struct Case {
    Fields cursor;
    int mode;
    Fields block;
  };
  const std::vector<Case> cases = {
      {{1, 2}, 11, {1, 1, 2, 6}},  // the first paragraph starts at (1, 1)
      {{4, 1}, 11, {3, 1, 4, 5}},
      {{3, 5}, 11, {3, 1, 4, 5}},
      {{5, 1}, 11, {5, 1, 5, 4}},  // the last one ends on the end-of-text mark
      {{3, 2}, 12, {3, 1, 3, 5}},
      {{2, 3}, 13, {1, 1, 5, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " at line " + std::to_string(c.cursor[0]));
    OpenDocument(lines);
    PutCursor(c.cursor[0], c.cursor[1]);
    EXPECT_EQ(MarkMode(c.mode), 1);
    EXPECT_EQ(Block(), c.block);
    EXPECT_EQ(Cursor(), c.cursor);
  }
}

TEST_F(Marking, WordSelection) {
  struct Case {
    const char* what;
    std::vector<LineSpec> lines;
    Fields cursor;
    int mode;
    int result;
    Fields block;           // expected (for 0: the block from before)
    Fields cursor_after;
  };
  const Fields kOld = {1, 1, 1, 1};
  const std::vector<Case> cases = {
      {"on a space: the next word and its space", {"ab cd ef\x04"}, {1, 3}, 14, 1, {1, 4, 1, 6}, {1, 6}},
      {"inside a word before a full stop", {"ab cde.\x04"}, {1, 5}, 14, 1, {1, 4, 1, 6}, {1, 7}},
      {"the first word of the text", {"abc def\x04"}, {1, 2}, 14, 1, {1, 1, 1, 4}, {1, 4}},
      {"the last word, before the end mark", {"ab cd\x04"}, {1, 4}, 14, 1, {1, 4, 1, 5}, {1, 6}},
      {"only delimiters to the end", {"ab . \x04"}, {1, 4}, 14, 0, kOld, {1, 4}},
      {"on the end mark", {"ab\x04"}, {1, 3}, 14, 0, kOld, {1, 3}},
      {"hyphenated: from the first part", {"xx Ver-", "trag ist\x04"}, {1, 5}, 14, 1, {1, 4, 2, 5}, {2, 5}},
      {"hyphenated: from the second part", {"xx Ver-", "trag ist\x04"}, {2, 2}, 14, 1, {1, 4, 2, 5}, {2, 5}},
      {"a delimiter in column 1 ends the word on the line before", {"ab cd", ".x\x04"}, {1, 4}, 14, 1,
       {1, 4, 1, 5}, {2, 1}},
      {"after a one-letter word at (1, 1)", {"a b\x04"}, {1, 2}, 15, 0, kOld, {1, 2}},
      {"on (1, 1) itself", {" b\x04"}, {1, 1}, 15, 0, kOld, {1, 1}},
      {"after a longer first word", {"ab c\x04"}, {1, 3}, 15, 1, {1, 1, 1, 3}, {1, 3}},
      {"back over a line end", {"abc ", "  x\x04"}, {2, 1}, 15, 1, {1, 1, 1, 4}, {1, 4}},
      {"inside a word", {"ab cd, ef\x04"}, {1, 5}, 15, 1, {1, 4, 1, 5}, {1, 6}},
      {"a text without an end mark ends the word on its last cell", {"ab cd"}, {1, 4}, 14, 1, {1, 4, 1, 5},
       {1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenDocument(c.lines);
    PutCursor(c.cursor[0], c.cursor[1]);
    PutBlock(kOld);
    ctx().redraw_from = ctx().redraw_to = 9;
    EXPECT_EQ(MarkMode(c.mode), c.result);
    EXPECT_EQ(Block(), c.block);
    EXPECT_EQ(Cursor(), c.cursor_after);
    if (c.result == 0) {
      EXPECT_EQ(Redraw(), (Fields{9, 9}));
    }
  }
}

TEST_F(Marking, DroppingTheBlock) {
  struct Case {
    int mode;
    Fields block;
    Fields cursor_after;
  };
  const std::vector<Case> cases = {
      {21, {1, 2, 2, 3}, {1, 2}},
      {22, {1, 2, 2, 3}, {2, 3}},
      {23, {1, 2, 2, 3}, {3, 1}},
      {21, {0, 0, 2, 3}, {3, 1}},      // no block: the cursor stays
      {22, {0, 0, 2, 3}, {3, 1}},
      {22, {1, 2, 2, 90}, {2, 5}},     // a stale end lands on the line's last cell
      {21, {40, 2, 45, 1}, {3, 2}},    // and a stale line on the last line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    OpenDocument({"abcd ", "efgh\r", "ij\x04"});
    PutCursor(3, 1);
    PutBlock(c.block);
    ctx().redraw_from = ctx().redraw_to = 9;
    EXPECT_EQ(MarkMode(c.mode), 0);
    EXPECT_EQ(Cursor(), c.cursor_after);
    EXPECT_EQ(ctx().block_start_line, 0);
    EXPECT_EQ(ctx().block_start_col, 0);
    EXPECT_EQ(ctx().marking_active, 0);
    EXPECT_EQ(Redraw(), (Fields{9, 9}));
  }
}

TEST_F(Marking, ReportsTheBlockOrTheCursorTwice) {
  OpenDocument(kSixLines);
  PutCursor(4, 7);
  host::Value a = host::Value::Integer(-1), b = a, c = a, d = a;
  auto report = [&] {
    CallFn("CW_MARK_PO", {testing::Arg::Ref(a), testing::Arg::Ref(b), testing::Arg::Ref(c), testing::Arg::Ref(d)});
    return Fields{static_cast<int>(AsInt(a)), static_cast<int>(AsInt(b)), static_cast<int>(AsInt(c)),
                  static_cast<int>(AsInt(d))};
  };
  EXPECT_EQ(report(), (Fields{4, 7, 4, 7}));
  PutBlock({2, 3, 5, 1});
  EXPECT_EQ(report(), (Fields{2, 3, 5, 1}));
  // Extending without a block keeps the start at 0/0: still no block.
  PutBlock({0, 0, 0, 0});
  EXPECT_EQ(MarkMode(3), 1);
  EXPECT_EQ(Block(), (Fields{0, 0, 4, 8}));
  EXPECT_EQ(report(), (Fields{4, 8, 4, 8}));
}

TEST_F(Marking, RedrawRangeCoversChangedHighlightWithinTheWindow) {
  std::vector<LineSpec> lines(9, "abc def ");
  lines.push_back("end\x04");
  lines[4] = " abc def";
  lines[5] = "xx Ver-";
  lines[6] = "trag ist ";
  OpenDocument(lines, {.bottom = 2});  // a window of 3 rows
  ctx().top_line = 3;
  struct Case {
    const char* what;
    Fields cursor;
    std::vector<int> modes;
    Fields redraw;
  };
  const std::vector<Case> cases = {
      {"growing: the block's lines", {3, 2}, {1, 5}, {3, 4}},
      {"shrinking: one line more on each side", {3, 2}, {1, 5, 4}, {2, 4}},
      {"a block above and below the window: the window", {4, 2}, {13}, {3, 5}},
      {"word after: from the entry line", {3, 8}, {14}, {3, 4}},
      {"word before: to the entry line", {5, 1}, {15}, {4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBlock({0, 0, 0, 0});
    PutCursor(c.cursor[0], c.cursor[1]);
    ctx().cursor_screen_col = static_cast<std::int16_t>(c.cursor[1]);
    for (int mode : c.modes) MarkMode(mode);
    EXPECT_EQ(Redraw(), c.redraw);
  }
  // A word hyphenated across lines selected from its second part: its first
  // line is redrawn as well.
  ctx().top_line = 6;
  PutCursor(7, 2);
  EXPECT_EQ(MarkMode(14), 1);
  EXPECT_EQ(Block(), (Fields{6, 4, 7, 5}));
  EXPECT_EQ(Redraw(), (Fields{6, 7}));
  // Mode 1 leaves the redraw range alone.
  ctx().redraw_from = ctx().redraw_to = 9;
  MarkMode(1);
  EXPECT_EQ(Redraw(), (Fields{9, 9}));
}

// The screen colour of each cell of a row: 'M' marked, '.' text colour,
// '?' anything else.
std::string ColourPicture(int row, int count) {
  std::string s;
  for (int col = 0; col < count; ++col) {
    const std::uint8_t colour = testing::TestRuntime().screen().ColourAt(row, col);
    s += colour == 113 ? 'M' : colour == 7 ? '.' : '?';
  }
  return s;
}

TEST_F(Marking, ShowMarHighlightsBlockCellsWithTheirFill) {
  // Justified: "aa_~~bb_~cc_~" (the final space's fill runs past column 12);
  // right-aligned: 8 lead cells, then "abc" and the end mark.
  const std::vector<LineSpec> lines = {{"aa bb cc ", {}, kAlignJustified, 9, 3}, {"abc ", {}, kAlignRight, 4},
                                       "x\x04"};
  struct Case {
    const char* what;
    Fields block;
    std::string row1, row2;
  };
  const std::vector<Case> cases = {
      {"inside a justified line: not the fill before its first column", {1, 4, 1, 7}, ".....MMMMM...",
       "............."},
      {"ending on a space takes its fill", {1, 1, 1, 3}, "MMMMM........", "............."},
      {"over two lines, past a right-aligned lead", {1, 8, 2, 2}, "..........MMM", "........MM..."},
      {"an end column past the cells stops at the last cell", {2, 1, 2, 300}, ".............",
       "........MMMM."},
      {"no block", {0, 0, 2, 3}, ".............", "............."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenDocument(lines, {.right = 12, .width = 12});
    PutCursor(3, 2);
    PutBlock(c.block);
    ctx().redraw_from = 1;
    ctx().redraw_to = 2;
    CallFn("C_SHOW_MAR", {doc});
    EXPECT_EQ(ColourPicture(0, 13), c.row1);
    EXPECT_EQ(ColourPicture(1, 13), c.row2);
    // Characters are kept: spaces, fill (255) and lead (0) as rendered.
    EXPECT_EQ(ScreenText(0, 0, 13), "aa \xff\xff" "bb \xff" "cc \xff");
    EXPECT_EQ(ScreenText(1, 8, 4), "abc ");
  }
}

TEST_F(Marking, ShowMarDrawsTheCursorRowAndClampsToTheWindow) {
  std::vector<LineSpec> lines(6, "abcd ");
  lines.push_back("e\x04");
  OpenDocument(lines, {.bottom = 2, .right = 9, .width = 10});
  ctx().top_line = 2;
  PutCursor(3, 4);
  PutBlock({1, 3, 6, 2});
  ctx().redraw_from = 1;
  ctx().redraw_to = 7;
  CallFn("C_SHOW_MAR", {doc});
  EXPECT_EQ(ColourPicture(0, 6), "MMMMM.");  // line 2, all of it
  EXPECT_EQ(ColourPicture(1, 6), "MMMMM.");  // line 3 with the cursor on column 4
  EXPECT_EQ(ColourPicture(2, 6), "MMMMM.");  // line 4: the window's last row
  EXPECT_EQ(ScreenText(3, 0, 5), "     ");  // below the window: not drawn
  EXPECT_EQ(Redraw(), (Fields{2, 4}));
  // Line 3 is the cursor row; the block's highlight and the cursor share it.
  EXPECT_EQ(ScreenText(1, 0, 4), "abcd");
}

// Block fields, cursor and line count that make no sense are taken without
// reading or writing outside any buffer (checked by the sanitizer build), and
// every walk ends.
TEST_F(Marking, NonsenseFieldsStayInsideTheBuffers) {
  const std::vector<Fields> blocks = {{-5, 300, 32000, -7}, {32767, 32767, -32768, -32768}, {3, -1, 2, 9999}};
  const std::vector<Fields> cursors = {{999, 999}, {-3, -3}, {1, 300}, {0, 0}};
  for (const Fields& block : blocks) {
    for (const Fields& cursor : cursors) {
      for (int mode : {1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 21, 22, 23, 99, -1}) {
        OpenDocument({"ab cd ", "ef\x04"}, {.bottom = 2, .right = 9, .width = 10});
        PutBlock(block);
        PutCursor(cursor[0], cursor[1]);
        ctx().line_count = mode == 13 ? 500 : 2;  // beyond the line array
        MarkMode(mode);
        PutBlock(block);
        CallFn("C_SHOW_MAR", {doc});
      }
    }
  }
  // The text is untouched.
  EXPECT_EQ(testing::LineText(doc, 1), "ab cd ");
}

}  // namespace
}  // namespace bureau::editor
