// Block copy, move and delete: the transfer string, the insertion stream,
// deletion with the end-of-text mark, and typed text put in as cells.
#include "editor/blocks.h"

#include <string>
#include <vector>

#include "document/layout_driver.h"
#include "support/document.h"

namespace bureau::editor {
namespace {

using testing::AsInt;
using testing::CallFn;
using testing::LineAttrs;
using testing::LineSpec;
using testing::LineText;

// Characters of the first `cells` cells of a transfer string.
std::string Chars(const host::Value& buffer, int from_cell, int cells) {
  std::string s;
  for (int i = from_cell; i < from_cell + cells; ++i) s += buffer.text().at(2 * i);
  return s;
}

// A cell string of the characters with one attribute, ended by a zero cell.
std::string CellString(const std::string& text, std::uint8_t attr = 0) {
  std::string s;
  for (char c : text) s += {c, static_cast<char>(attr)};
  return s + std::string(2, '\0');
}

class BlocksTest : public testing::EditorFixture {
 protected:
  int Copy(host::Value& buffer, int l1, int c1, int l2, int c2) {
    CallFn("C_COPY_BLO", {doc, testing::Arg::Ref(buffer), l1, c1, l2, c2});
    return ctx().block_length;
  }
  int Delete(int l1, int c1, int l2, int c2) { return int(AsInt(CallFn("C_DELETE", {doc, l1, c1, l2, c2}))); }
  void Find() { CallFn("C_FIND_CUR", {doc}); }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int i = 1; i <= ctx().line_count; ++i) texts.push_back(LineText(doc, i));
    return texts;
  }
};

// ------------------------------------------------------------------ copy

TEST_F(BlocksTest, CopyTakesTheBlockCellsBackToBack) {
  struct Case {
    int l1, c1, l2, c2;
    std::string cells;
  };
  const std::vector<Case> cases = {
      {1, 5, 2, 3, "eins zwe"},            // across a soft break: no trace of it
      {2, 6, 3, 2, "drei\rvi"},            // across a hard line end: its cell comes along
      {3, 1, 3, 5, "vier"},                // ends on the end-of-text mark: everything but the mark
      {3, 5, 3, 5, ""},                    // only the mark
      {1, 1, 1, 1, "m"},
  };
  OpenDocument({"meh eins ", "zwei drei\r", "vier\x04"}, {.width = 12});
  for (const Case& c : cases) {
    host::Value buffer = testing::Text(std::string(40, 'x'));
    const int length = Copy(buffer, c.l1, c.c1, c.l2, c.c2);
    EXPECT_EQ(length, int(c.cells.size())) << c.cells;
    EXPECT_EQ(Chars(buffer, 0, length), c.cells);
    EXPECT_EQ(buffer.text().size(), 40u);  // stored back with the length it came with
    EXPECT_EQ(buffer.text()[2 * length], 'x');
  }
}

TEST_F(BlocksTest, CopyKeepsAttributesAndIsCutByASmallBuffer) {
  OpenDocument({{"abcdef\x04", {0, 1, 2, 3, 4, 5, 0}}});
  host::Value buffer = testing::Text(std::string(7, '-'));  // three whole cells and a byte
  EXPECT_EQ(Copy(buffer, 1, 2, 1, 6), 3);
  EXPECT_EQ(buffer.text(), std::string("b\x01" "c\x02" "d\x03" "-", 7));
}

// ---------------------------------------------------------------- insert

TEST_F(BlocksTest, BeginInsertionLaysTheStreamOutAroundTheBlock) {
  OpenDocument({"aaa bb ", "cc dd\x04"}, {.width = 8});
  // The block "XY" at cell 16 (2 x text_width); room for 3 x 8 + 2 cells.
  std::string bytes(2 * 26, '.');
  bytes.replace(32, 4, "X\x01Y\x01");
  host::Value buffer = testing::Text(bytes);
  ctx().block_length = 2;
  EXPECT_EQ(AsInt(CallFn("C_MOVE_B_F", {doc, 2, 4, testing::Arg::Ref(buffer)})), 10);
  EXPECT_EQ(Chars(buffer, 6, 15), "aaa bb cc XYdd\x04");
  EXPECT_EQ(buffer.text().size(), bytes.size());
  EXPECT_EQ(LineAttrs(doc, 2)[3], kCursorMark);  // on "d", in the line itself
  EXPECT_EQ(ctx().cursor_line, 1);
}

TEST_F(BlocksTest, BeginInsertionRefusesWhatTheBufferCannotHold) {
  struct Case {
    int line, col, buffer_cells, block_length;
  };
  const std::vector<Case> cases = {
      {2, 4, 20, 2},   // one cell short for the tail
      {2, 7, 26, 2},   // column past the line
      {2, 0, 26, 2},   // column 0
      {2, 4, 26, -1},  // negative block length
  };
  OpenDocument({"aaa bb ", "cc dd\x04"}, {.width = 8});
  for (const Case& c : cases) {
    host::Value buffer = testing::Text(std::string(2 * c.buffer_cells, '.'));
    ctx().block_length = static_cast<std::int16_t>(c.block_length);
    EXPECT_EQ(AsInt(CallFn("C_MOVE_B_F", {doc, c.line, c.col, testing::Arg::Ref(buffer)})), -1);
    EXPECT_EQ(buffer.text(), std::string(2 * c.buffer_cells, '.'));
    EXPECT_EQ(LineAttrs(doc, 2), std::vector<std::uint8_t>(6, 0));
    // No insertion is in progress: filling writes nothing.
    EXPECT_EQ(AsInt(CallFn("C_MOVE_B_N", {doc, 1, buffer})), 0);
    EXPECT_EQ(LineText(doc, 1), "aaa bb ");
  }
}

TEST_F(BlocksTest, InsertingAtTheStartOfTheTextHasNoPreviousLine) {
  OpenDocument({"abc\x04"}, {.width = 10});
  document::LayoutDriver driver(bureau::testing::TestRuntime(), doc);
  std::string bytes(2 * (30 + 3), '\0');
  bytes[40] = 'x';
  bytes[42] = 'y';
  bytes[44] = ' ';
  host::Value transfer = testing::Text(bytes);
  ctx().block_length = 3;
  EXPECT_EQ(driver.InsertBlock(1, 1, transfer), 0);
  Find();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"xy abc\x04"}));
  EXPECT_EQ(ctx().cursor_col, 4);  // right behind the inserted text
}

TEST_F(BlocksTest, InsertingThroughTheDriver) {
  struct Case {
    std::string block;
    std::vector<std::string> lines;
    int cursor_line, cursor_col;
  };
  const std::vector<Case> cases = {
      // "x " joins line 2; the mark on "d" stays behind it.
      {"x ", {"aaaa bbbb ", "cc x dd\x04"}, 2, 6},
      // A word too long for the rest of the line is handed back and starts
      // a line the driver inserts.
      {"xxxxxxxx ", {"aaaa bbbb ", "cc ", "xxxxxxxx ", "dd\x04"}, 4, 1},
      // A hard line end in the block ends a line.
      {"x\ry ", {"aaaa bbbb ", "cc x\r", "y dd\x04"}, 3, 3},
  };
  for (const Case& c : cases) {
    OpenDocument({"aaaa bbbb ", "cc dd\x04"}, {.width = 10});
    document::LayoutDriver driver(bureau::testing::TestRuntime(), doc);
    std::string bytes(2 * (30 + c.block.size() + 1), '\0');
    for (std::size_t i = 0; i < c.block.size(); ++i) bytes[40 + 2 * i] = c.block[i];
    host::Value transfer = testing::Text(bytes);
    ctx().block_length = static_cast<std::int16_t>(c.block.size());
    EXPECT_EQ(driver.InsertBlock(2, 4, transfer), 13);
    Find();
    EXPECT_EQ(Texts(), c.lines) << c.block;
    EXPECT_EQ(ctx().cursor_line, c.cursor_line);
    EXPECT_EQ(ctx().cursor_col, c.cursor_col);
  }
}

TEST_F(BlocksTest, AStreamUsedUpOnThePreviousLineLeavesTheInsertionLineToBeRemoved) {
  // Not laid out: "cd" would fit behind "ab ". An empty block at (2, 1)
  // puts all of line 2 into line 1.
  OpenDocument({"ab ", "cd\x04"}, {.width = 10});
  document::LayoutDriver driver(bureau::testing::TestRuntime(), doc);
  host::Value transfer = testing::Text(std::string(2 * 31, '\0'));
  ctx().block_length = 0;
  EXPECT_EQ(driver.InsertBlock(2, 1, transfer), 3);
  Find();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ab cd\x04"}));
  EXPECT_EQ(ctx().cursor_col, 4);
}

TEST_F(BlocksTest, StreamResults) {
  struct Case {
    std::string block;
    std::vector<int> results;         // of C_MOVE_B_N for lines 1 and 2
    std::vector<std::string> lines;   // lines 1 and 2 afterwards
  };
  const std::vector<Case> cases = {
      // The block's first word fits behind the previous line; the rest fills
      // line 2 exactly and ends with a space: 0.
      {"x ", {1, 0}, {"abcde x ", "fgh ijk "}},
      // "xy" does not fit behind "abcde ": handed back, line 2 starts with it.
      {"xy ", {1, 1}, {"abcde ", "xy fgh "}},
  };
  for (const Case& c : cases) {
    OpenDocument({"abcde ", "fgh ijk ", "l\x04"}, {.width = 8});
    std::string bytes(2 * (24 + 8 + c.block.size()), '\0');
    for (std::size_t i = 0; i < c.block.size(); ++i) bytes[32 + 2 * i] = c.block[i];
    host::Value buffer = testing::Text(bytes);
    ctx().block_length = static_cast<std::int16_t>(c.block.size());
    ASSERT_EQ(AsInt(CallFn("C_MOVE_B_F", {doc, 2, 1, testing::Arg::Ref(buffer)})), 6);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(AsInt(CallFn("C_MOVE_B_N", {doc, k, buffer})), c.results[k - 1]) << c.block << k;
      EXPECT_EQ(LineText(doc, k), c.lines[k - 1]);
    }
  }
}

// ---------------------------------------------------------------- delete

TEST_F(BlocksTest, DeleteRemovesTheBlockAndMarksTheCellAfterIt) {
  struct Case {
    std::vector<LineSpec> lines;
    int l1, c1, l2, c2;
    int result;
    std::vector<std::string> texts;  // the lines afterwards, the caller's removals not yet done
    int mark_line, mark_col;
  };
  const std::vector<Case> cases = {
      {{"abcdefghi\r", "\x04"}, 1, 3, 1, 5, 1, {"abfghi\r", "\x04"}, 1, 3},
      // to the end of a line: the mark goes to the next line
      {{"abc ", "def\x04"}, 1, 2, 1, 4, 1, {"a", "def\x04"}, 2, 1},
      // across lines: head and tail stay, the lines between are left alone
      {{"abc ", "def ", "ghi\x04"}, 1, 3, 3, 1, 1, {"ab", "def ", "hi\x04"}, 3, 1},
      // ending on the mark in column 1: up to the end of the line before
      {{"abc ", "def ", "\x04"}, 1, 2, 3, 1, 1, {"a", "", "\x04"}, 3, 1},
      // ending on the mark further right: the mark stays
      {{"abc\x04"}, 1, 2, 1, 4, 1, {"a\x04"}, 1, 2},
      // only the mark, and a reversed block: nothing
      {{"abc\x04"}, 1, 4, 1, 4, 0, {"abc\x04"}, 0, 0},
      {{"abc\x04"}, 1, 3, 1, 2, 0, {"abc\x04"}, 0, 0},
  };
  for (const Case& c : cases) {
    OpenDocument(c.lines, {.width = 12});
    ctx().cursor_attr = 9;
    EXPECT_EQ(Delete(c.l1, c.c1, c.l2, c.c2), c.result);
    EXPECT_EQ(Texts(), c.texts);
    if (c.result == 0) {
      EXPECT_EQ(ctx().cursor_attr, 9);
      continue;
    }
    EXPECT_EQ(LineAttrs(doc, c.mark_line).at(c.mark_col - 1), kCursorMark) << c.l1 << "," << c.c1;
    EXPECT_EQ(ctx().cursor_line, c.l1 - 1);
  }
}

TEST_F(BlocksTest, DeleteKeepsAMarkThatIsAlreadyThere) {
  OpenDocument({{"abcdef\x04", {0, 0, 0, kCursorMark, 0, 0, 0}}});
  ctx().cursor_attr = 3;
  EXPECT_EQ(Delete(1, 2, 1, 3), 1);
  EXPECT_EQ(ctx().cursor_attr, 3);  // the mark's saved attribute, not 255
  Find();
  EXPECT_EQ(LineAttrs(doc, 1), (std::vector<std::uint8_t>{0, 3, 0, 0, 0}));  // "d" moved to cell 2
}

TEST_F(BlocksTest, DeletingThroughTheDriverJoinsTheParagraph) {
  OpenDocument({"eins zwei ", "drei vier ", "fuenf ", "sechs\x04"}, {.width = 10});
  document::LayoutDriver driver(bureau::testing::TestRuntime(), doc);
  EXPECT_EQ(driver.DeleteBlock(1, 6, 4, 1), 1);
  Find();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"eins echs\x04"}));
  EXPECT_EQ(ctx().line_count, 1);
  EXPECT_EQ(ctx().cursor_col, 6);
}

// ------------------------------------------------------- text as cells

TEST_F(BlocksTest, CopyInsConvertsATextIntoACellString) {
  struct Case {
    std::string text;
    std::string cells;
  };
  const std::vector<Case> cases = {
      {"ab", std::string("a\x05" "b\x05" "\0\0", 6)},
      {"", std::string(2, '\0')},                                      // just the end cell
      {"abcdefg", std::string("a\x05" "b\x05" "c\x05" "d\x05" "e\x05" "\0\0\0\0", 14)},  // cut at 5
  };
  OpenDocument({"x\x04"}, {.width = 5});
  ctx().cursor_attr = 5;
  for (const Case& c : cases) {
    host::Value out = testing::Text("old");
    CallFn("C_COPY_INS", {c.text, testing::Arg::Ref(out)});
    EXPECT_EQ(out.text(), c.cells) << c.text;
  }
}

TEST_F(BlocksTest, CopyExcPutsCellsInAndOverflowsIntoTheNextLine) {
  struct Case {
    std::string line;
    std::string cells;
    int col;
    int result;
    std::string first, second;
  };
  const std::vector<Case> cases = {
      {"abcdefgh", CellString("12345"), 3, 3, "ab12345cde", "fgh"},  // width - 2 cells and five
      {"abc", CellString("12"), 4, 0, "abc12", ""},
      {"abc", CellString(""), 2, 0, "abc", ""},       // an empty cell string puts nothing in
      {"abc", std::string("1\0", 2), 1, 0, "1abc", ""},  // no end cell: the string's own end
      {"abc", CellString("1"), 5, -1, "abc", ""},     // column past the line's end
  };
  for (const Case& c : cases) {
    OpenDocument({{c.line, {}, kAlignCentred}, ""}, {.width = 10});
    EXPECT_EQ(AsInt(CallFn("C_COPY_EXC", {doc, c.cells, 1, c.col})), c.result) << c.line;
    EXPECT_EQ(LineText(doc, 1), c.first);
    EXPECT_EQ(LineText(doc, 2), c.second);
    if (c.result >= 0) {
      EXPECT_EQ(testing::ReadLine(doc, 2).alignment(), kAlignCentred);
    }
  }
}

TEST_F(BlocksTest, InsertingTextThroughTheDriver) {
  OpenDocument({"eins zwei ", "drei\x04"}, {.width = 10});
  document::LayoutDriver driver(bureau::testing::TestRuntime(), doc);
  EXPECT_EQ(driver.InsertText(1, 6, "neu "), 4);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"eins neu ", "zwei drei\x04"}));
  EXPECT_EQ(driver.InsertText(1, 1, "x"), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"xeins neu ", "zwei drei\x04"}));
}

TEST_F(BlocksTest, WithoutAContextNothingHappens) {
  CallFn("C_CLOSE");
  host::Value buffer = testing::Text("....");
  EXPECT_EQ(AsInt(CallFn("C_DELETE", {doc, 1, 1, 1, 1})), -1);
  EXPECT_EQ(AsInt(CallFn("C_MOVE_B_F", {doc, 1, 1, testing::Arg::Ref(buffer)})), -1);
  EXPECT_EQ(AsInt(CallFn("C_MOVE_B_N", {doc, 1, buffer})), -1);
  EXPECT_EQ(AsInt(CallFn("C_COPY_EXC", {doc, buffer, 1, 1})), -1);
  CallFn("C_COPY_BLO", {doc, testing::Arg::Ref(buffer), 1, 1, 1, 1});
  EXPECT_EQ(buffer.text(), "....");
}

}  // namespace
}  // namespace bureau::editor
