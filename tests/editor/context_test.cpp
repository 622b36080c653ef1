// The editor context: creation and release, settings, the tab ruler and the
// queries on the line array.
#include "editor/context.h"

#include <string>
#include <vector>

#include "support/document.h"

namespace bureau::editor {
namespace {

using testing::CallFn;
using testing::AsInt;
using testing::EditorFixture;
using testing::LineText;
using testing::ReadLine;

// Tests that only need an open editor go through OpenDocument and then read or set the live
// context with ctx(). Those that check creation itself call C_INIT with numbers of their own.
class ContextTest : public EditorFixture {};

TEST_F(ContextTest, InitResetsLineOneKeepsHeaderBytesAndUsesStoredLength) {
  host::Value d = testing::MakeDocument({testing::LineSpec("abc\r", {}, 3, 3, 7), "x\x04"}, 30, 10);
  d.array()->items[0].text()[5] = 'Q';  // bytes 5-7 belong to the scripts
  // The numbers after the array are top, left, bottom, right, line capacity, text width and the
  // visible switch. Both window edges count, so the width is 42 - 3 + 1 = 40 and the height 12 - 2
  // + 1 = 11.
  ASSERT_EQ(AsInt(CallFn("C_INIT", {d, 2, 3, 12, 42, 10, 30, 1})), 1);
  const LineBuffer line = ReadLine(d, 1);
  EXPECT_EQ(LineText(d, 1), "\x04");
  EXPECT_EQ(line.display_len(), 1);
  EXPECT_EQ(line.attr(1), 0);
  EXPECT_EQ(line.gap_count(), 7);
  EXPECT_EQ(line.alignment(), 3);
  EXPECT_EQ(line.bytes[5], 'Q');
  // 70 bytes: 8 header bytes and 31 cells of two bytes, one cell more than the text width.
  EXPECT_EQ(testing::StoredLength(d, 1), (30u + 5) * 2);

  const EditorContext& c = ctx();
  EXPECT_EQ(c.window_width, 40);
  EXPECT_EQ(c.window_height, 11);
  EXPECT_EQ(c.line_capacity, 10);
  EXPECT_EQ(c.line_count, 1);
  EXPECT_EQ(c.show_space, 250);
  EXPECT_EQ(c.show_end, 4);
  EXPECT_EQ(c.delimiters[9], 9);
  EXPECT_EQ(c.colour_marked, 113);
}

TEST_F(ContextTest, DisplayCharactersVisibleOnlyForOne) {
  // Only exactly 1 turns the visible characters on; 2 and -1 act like 0 and leave both as blanks.
  for (int visible : {0, 2, -1}) {
    host::Value d = testing::MakeDocument({}, 20, 5);
    ASSERT_EQ(AsInt(CallFn("C_INIT", {d, 0, 0, 5, 19, 5, 20, visible})), 1);
    EXPECT_EQ(ctx().show_space, 32);
    EXPECT_EQ(ctx().show_end, 32);
    CallFn("C_CLOSE");
  }
}

TEST_F(ContextTest, InitWithoutMemoryCreatesNothing) {
  host::Value d = testing::MakeDocument({"abc\x04"}, 20, 5);
  // The limit leaves 16 bytes above what is in use, too few for a context. It has to be lifted
  // again before later code allocates.
  host::HostSetMemoryLimit(testing::TestRuntime(), host::HostMemoryInUse(testing::TestRuntime()) + 16);
  EXPECT_EQ(AsInt(CallFn("C_INIT", {d, 0, 0, 5, 19, 5, 20, 0})), 0);
  host::HostSetMemoryLimit(testing::TestRuntime(), std::nullopt);
  EXPECT_EQ(CurrentEditor(testing::TestRuntime()), nullptr);
  EXPECT_EQ(LineText(d, 1), "abc\x04");
}

TEST_F(ContextTest, CloseFreesTheContextAndASecondInitReplacesIt) {
  // The counts are taken relative to this one, since the fixture may hold blocks of its own. A
  // context is a single host block.
  const std::size_t blocks = host::HostBlocksInUse(testing::TestRuntime());
  OpenDocument({});
  EXPECT_EQ(host::HostBlocksInUse(testing::TestRuntime()), blocks + 1);
  OpenDocument({});  // no C_CLOSE in between: the old context is released
  EXPECT_EQ(host::HostBlocksInUse(testing::TestRuntime()), blocks + 1);
  CallFn("C_CLOSE");
  EXPECT_EQ(host::HostBlocksInUse(testing::TestRuntime()), blocks);
  EXPECT_EQ(CurrentEditor(testing::TestRuntime()), nullptr);
}

TEST_F(ContextTest, FunctionsWithoutContextDoNothingOrAnswerMinusOne) {
  host::Value d = testing::MakeDocument({"ab\x04"}, 20, 5);
  for (const char* name : {"C_SET_TAB", "CW_GET_TAB", "CW_INS_MOD", "C_GET_GLOB", "C_GET_KEY", "C_GET_BOPA",
                           "C_GET_EOPA", "C_GET_LO_C", "C_GET_LO_A"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(AsInt(CallFn(name, {d, 1, 1})), -1);
  }
  for (const char* name : {"C_CLOSE", "SET_T_WIDT", "C_SET_COLO", "C_SET_ERRO", "C_SET_TEXT", "C_SET_BLOC",
                           "C_SET_OUTB", "C_SET_OUTV", "C_SET_FORM"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(CallFn(name, {d, 1, 1, 1}).IsNil());
  }
  EXPECT_EQ(LineText(d, 1), "ab\x04");
}

TEST_F(ContextTest, SettingsAndGlobalCodes) {
  OpenDocument({"ab\x04"});
  // Only the low byte is kept: 0x1234 reads back through code 5 as 0x34.
  CallFn("SET_T_WIDT", {0x1234});
  CallFn("C_SET_ERRO", {77});
  CallFn("C_SET_TEXT", {5});
  // The amounts add up instead of replacing each other: code 4 then answers 1 + 5 - 2 = 4.
  CallFn("C_SET_TEXT", {-2});
  CallFn("C_SET_BLOC", {9});
  CallFn("C_SET_OUTV", {3});
  CallFn("C_SET_OUTB", {8});
  CallFn("C_SET_COLO", {1, 2, 3, 4});
  EXPECT_EQ(ctx().redraw_from, 3);
  EXPECT_EQ(ctx().redraw_to, 8);
  EXPECT_EQ(ctx().colour_bold, 4);
  EXPECT_EQ(ctx().colour_underline, 0);  // absent numbers read as 0
  struct Case { int code, value; };
  for (const Case c : std::vector<Case>{{1, 1}, {2, 1}, {3, 1}, {4, 4}, {5, 0x34}, {6, 50}, {8, 9}, {9, 77},
                                        {13, 0}, {7, -1}, {10, -1}, {11, -1}, {12, -1}, {0, -1}, {14, -1}}) {
    EXPECT_EQ(AsInt(CallFn("C_GET_GLOB", {c.code})), c.value) << "code " << c.code;
  }
}

TEST_F(ContextTest, InsertModeTogglesAndTabWidthQueries) {
  OpenDocument({});
  // Each call flips the mode, so it cannot be asked for without changing it; the second call here
  // puts it back.
  EXPECT_EQ(AsInt(CallFn("CW_INS_MOD")), 0);
  EXPECT_EQ(AsInt(CallFn("CW_INS_MOD")), 1);
  // Index 0 asks for the tab width and 1 to 40 for the ruler slots, where an empty slot reads 0.
  // That makes 40 the last valid index and 41 an error.
  EXPECT_EQ(AsInt(CallFn("CW_GET_TAB", {0})), 1);
  EXPECT_EQ(AsInt(CallFn("CW_GET_TAB", {40})), 0);
  EXPECT_EQ(AsInt(CallFn("CW_GET_TAB", {41})), -1);
  EXPECT_EQ(AsInt(CallFn("CW_GET_TAB", {-1})), -1);
}

// The ruler after each step of a sequence of C_SET_TAB calls.
TEST_F(ContextTest, TabRulerSequence) {
  OpenDocument({"abc\x04"});
  struct Step { int op, column, result; std::vector<int> stops; };
  // Op 1 inserts a stop, -1 removes one and 0 sets the tab width. An insertion answers the stop it
  // pushed up, or the new stop when it went to the end: 10 before 20 gives 20, 30 behind 20 gives
  // 30. Duplicates, absent stops, column 0, columns above the text width of 40, an unchanged tab
  // width and unknown ops give -1 and leave the ruler alone.
  const std::vector<Step> steps = {
      {1, 20, 20, {20}},          {1, 10, 20, {10, 20}},  {1, 30, 30, {10, 20, 30}},
      {1, 20, -1, {10, 20, 30}},  {-1, 20, 0, {10, 30}},  {-1, 25, -1, {10, 30}},
      {1, 0, -1, {10, 30}},       {1, 41, -1, {10, 30}},  {2, 15, -1, {10, 30}},
      {0, 4, 1, {10, 30}},        {0, 4, -1, {10, 30}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.op) + " " + std::to_string(s.column));
    EXPECT_EQ(AsInt(CallFn("C_SET_TAB", {doc, s.op, s.column})), s.result);
    std::vector<int> stops;
    // A zero marks an empty slot, so only the stops in use are compared.
    for (std::uint8_t stop : ctx().tab_stops) {
      if (stop != 0) stops.push_back(stop);
    }
    EXPECT_EQ(stops, s.stops);
  }
  EXPECT_EQ(ctx().tab_width, 4);
}

TEST_F(ContextTest, FullRulerDropsTheLargestStopAndRefusesALargerOne) {
  // At width 200, column 100 is a valid column, so its refusal below can only come from the full
  // ruler.
  OpenDocument({"abc\x04"}, {.width = 200});
  for (int i = 1; i <= kTabStopSlots; ++i) ctx().tab_stops[i - 1] = static_cast<std::uint8_t>(2 * i);
  EXPECT_EQ(AsInt(CallFn("C_SET_TAB", {doc, 1, 100})), -1);
  // The slots held 2, 4, 6 up to 80. The new 3 goes between 2 and 4, the rest move up one slot,
  // and the answer is the 4 that made room.
  EXPECT_EQ(AsInt(CallFn("C_SET_TAB", {doc, 1, 3})), 4);
  EXPECT_EQ(ctx().tab_stops[1], 3);
  EXPECT_EQ(ctx().tab_stops[39], 78);  // 80 was lost
  // Removing with a full ruler hands back what slot 40 held.
  EXPECT_EQ(AsInt(CallFn("C_SET_TAB", {doc, -1, 2})), 78);
  EXPECT_EQ(ctx().tab_stops[39], 0);
}

TEST_F(ContextTest, TabChangeMarksTheCursorCellAndRewindsTheCursorLine) {
  OpenDocument({"ab\r", {"cd\x04", {0, 2, 0}}});
  ctx().cursor_line = 2;
  ctx().cursor_col = 2;
  EXPECT_EQ(AsInt(CallFn("C_SET_TAB", {doc, 0, 99})), -1);  // above text_width: no mark
  EXPECT_EQ(testing::LineAttrs(doc, 2)[1], 2);
  EXPECT_EQ(AsInt(CallFn("C_SET_TAB", {doc, 1, 8})), 8);
  // The mark takes the place of the cell's attribute, so the old value 2 must be kept in
  // cursor_attr or it would be lost. The cursor line steps back from 2 to 1.
  EXPECT_EQ(testing::LineAttrs(doc, 2)[1], kCursorMark);
  EXPECT_EQ(ctx().cursor_attr, 2);
  EXPECT_EQ(ctx().cursor_line, 1);
  // A second change before the mark is found keeps the saved attribute.
  ctx().cursor_line = 2;
  // The cell already holds the mark. Saving its attribute again would overwrite the real 2 with
  // the mark itself.
  EXPECT_EQ(AsInt(CallFn("C_SET_TAB", {doc, 1, 12})), 12);
  EXPECT_EQ(ctx().cursor_attr, 2);
}

TEST_F(ContextTest, SetFormCopiesTheAlignmentOfTheSourceLine) {
  OpenDocument({{"a\r", {}, 4}, "b\r", "c\r", "d\x04"});
  CallFn("C_SET_FORM", {doc, 1, 2, 3});
  CallFn("C_SET_FORM", {doc, 4, 3, 2});   // first > last: nothing
  CallFn("C_SET_FORM", {doc, 1, -3, 0});  // no such elements: nothing, no crash
  EXPECT_EQ(ReadLine(doc, 2).alignment(), 4);
  EXPECT_EQ(ReadLine(doc, 3).alignment(), 4);
  EXPECT_EQ(ReadLine(doc, 4).alignment(), 1);
  // The changed line goes back at its full stored size, not cut to its text.
  EXPECT_EQ(testing::StoredLength(doc, 2), testing::StoredSize(40));
}

TEST_F(ContextTest, KeyOfTheCursorCell) {
  OpenDocument({{"xY\x04", {0, 3, 0}}});
  ctx().cursor_col = 2;
  ctx().overwritten_char = 'q';
  EXPECT_EQ(AsInt(CallFn("C_GET_KEY", {doc, 10})), 'Y');
  EXPECT_EQ(AsInt(CallFn("C_GET_KEY", {doc, 12})), 'q');
  // Code 0 answers the attribute under the cursor, where 10 answers the character.
  EXPECT_EQ(AsInt(CallFn("C_GET_KEY", {doc, 0})), 3);
  ctx().cursor_col = 300;  // outside the element: reads an empty cell
  EXPECT_EQ(AsInt(CallFn("C_GET_KEY", {doc, 10})), 0);
}

TEST_F(ContextTest, ParagraphBounds) {
  OpenDocument({"a \r", "b ", "c-", "d\r", "e ", "f\x04"});
  struct Case { int line, start, end; };
  for (const Case c : std::vector<Case>{{1, 1, 1}, {2, 2, 4}, {3, 2, 4}, {4, 2, 4}, {5, 5, 6}, {6, 5, 6},
                                        {0, 1, 1}, {-5, 1, 1}, {200, 7, 200}}) {
    EXPECT_EQ(AsInt(CallFn("C_GET_BOPA", {doc, c.line})), c.start) << c.line;
    EXPECT_EQ(AsInt(CallFn("C_GET_EOPA", {doc, c.line})), c.end) << c.line;
  }
}

TEST_F(ContextTest, StoredSizes) {
  OpenDocument({{"aabba\r", {0, 0, 1, 1, 0}}, "twelve cells\r", "twelve cell ", "last\x04"});
  EXPECT_EQ(AsInt(CallFn("C_GET_LO_C", {doc, 1})), 8 + 2 * 3 + 6 + 45);
  EXPECT_EQ(AsInt(CallFn("C_GET_LO_C", {doc, 2})), 8 + 2 + 13);
  EXPECT_EQ(AsInt(CallFn("C_GET_LO_C", {doc, 9})), 8 + 2);  // blank element: one run
  EXPECT_EQ(AsInt(CallFn("C_GET_LO_A", {doc, 2})), 14);
  EXPECT_EQ(AsInt(CallFn("C_GET_LO_A", {doc, 3})), 14);
  EXPECT_EQ(AsInt(CallFn("C_GET_LO_A", {doc, 4})), 5);
}

TEST_F(ContextTest, NewDocumentLineOneSize) {
  OpenDocument({});
  EXPECT_EQ(AsInt(CallFn("C_GET_LO_C", {doc, 1})), 56);
}

TEST_F(ContextTest, LengthsOfTexts) {
  using std::string_literals::operator""s;
  // The length ends at the first zero byte; a number has no text and counts 0.
  EXPECT_EQ(AsInt(CallFn("C_GET_LOVA", {"abc\0def"s})), 3);
  EXPECT_EQ(AsInt(CallFn("C_GET_LOVA", {"abc"})), 3);
  EXPECT_EQ(AsInt(CallFn("C_GET_LOVA", {5})), 0);
  // Records of 1 run / 3 cells (13 bytes) and 2 runs / 1 cell (13 bytes).
  const std::string records = "\x01\x03" + std::string(11, 'x') + "\x02\x01" + std::string(11, 'y') + "\0zz"s;
  // A record takes 8 + 2 x runs + cells bytes, and a run count of 0 ends the list, so the zz is
  // not counted. The lone byte 5 below gives 8 + 2 x 5 = 18, its absent cell count read as 0.
  EXPECT_EQ(AsInt(CallFn("C_GET_LOVC", {records})), 26);
  // A record cut off by the end of the text counts whole; nothing is read past it.
  EXPECT_EQ(AsInt(CallFn("C_GET_LOVC", {"\x05"s})), 18);
  EXPECT_EQ(AsInt(CallFn("C_GET_LOVC", {""})), 0);
}

}  // namespace
}  // namespace bureau::editor
