// Rendering lines into rows, drawing into video memory, and the cursor:
// scrolling, movement codes, positioning and finding the cursor mark.
#include "editor/render.h"

#include <string>
#include <vector>

#include "platform/interrupts.h"
#include "platform/video_bios.h"
#include "support/document.h"

namespace bureau::editor {
namespace {

using testing::AsInt;
using testing::CallFn;
using testing::EditorFixture;
using testing::LineSpec;
using testing::RowPicture;

// A context with readable display characters.
EditorContext RenderContext(int text_width) {
  EditorContext ctx;
  // The window covers rows 0 to 9 and columns 0 to 39; the expected scroll offsets and redraw
  // ranges below follow from that size.
  ResetContext(ctx, 0, 0, 9, 39, 50, text_width, 0);
  ctx.show_space = '_';
  ctx.show_return = '<';
  ctx.show_tab = '>';
  ctx.show_end = '#';
  return ctx;
}

TEST(RenderLine, AlignmentTabsJustificationAndHiddenCharacters) {
  struct Case {
    const char* what;
    int width;
    // Copied over the first entries of the context's tab stops. An empty list leaves the stops as
    // ResetContext set them.
    std::vector<std::uint8_t> stops;
    // Used in place of the stops when the line is not left-aligned: a tab in a right-aligned line
    // takes 4 columns here although a stop at 8 is set.
    int tab_width;
    LineSpec line;
    // One cell longer than the text width, since a justified line may put its final space there.
    std::string row;  // '.' lead, '~' fill
  };
  // Justifying "aa bb cc " at width 12 shares out 4 columns: 13 cells, the final space being
  // allowed past the width, less the 9 used. Three gaps get 2, 1 and 1, the odd one going to the
  // first. Without a final space only 3 are spare, shared as 2 and 1. A line with one gap or a
  // closing CR is not stretched. Centring rounds the lead down: five cells in ten columns start
  // after two.
  const std::vector<Case> cases = {
      {"right", 10, {}, 1, {"abc\x04", {}, kAlignRight}, "......abc#."},
      {"centred", 10, {}, 1, {"abc\x04", {}, kAlignCentred}, "...abc#...."},
      {"centred odd", 10, {}, 1, {"abcd\x04", {}, kAlignCentred}, "..abcd#...."},
      {"left", 10, {}, 1, {"a b\r"}, "a_b<......."},
      {"justified, one gap", 10, {}, 1, {"ab cd ", {}, kAlignJustified, 6, 1}, "ab_cd_....."},
      {"justified paragraph end", 10, {}, 1, {"a b c\r", {}, kAlignJustified, 6, 2}, "a_b_c<....."},
      {"justified", 12, {}, 1, {"aa bb cc ", {}, kAlignJustified, 9, 3}, "aa_~~bb_~cc_~"},
      {"justified, no final space", 12, {}, 1, {"aa bb ccc", {}, kAlignJustified, 9, 2}, "aa_~~bb_~ccc."},
      {"tab to a stop", 12, {8}, 1, {"\tx\x04", {}, kAlignLeft, 9}, ">~~~~~~x#...."},
      {"tab past the last stop", 12, {8}, 1, {"abcdefghi\tx", {}, kAlignLeft, 11}, "abcdefghi>x.."},
      {"tab width, right", 12, {8}, 4, {"a\tb", {}, kAlignRight, 6}, "......a>~~~b."},
      {"tab width, odd alignment", 12, {8}, 3, {"\ta\x04", {}, 0, 5}, ">~~a#........"},
      {"hidden control characters", 10, {}, 1, {"a\nb\x1b" "c\x04"}, "abc#......."},
      {"stale display_len", 10, {}, 1, {"abcd\x04", {}, kAlignLeft, 2}, "ab........."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorContext ctx = RenderContext(c.width);
    std::copy(c.stops.begin(), c.stops.end(), ctx.tab_stops.begin());
    ctx.tab_width = static_cast<std::uint8_t>(c.tab_width);
    RowBuffer row;
    // Question marks make a cell that RenderLine fails to write stand out, in the compared part
    // and at the end of the buffer.
    row.fill({'?', '?'});
    RenderLine(ctx, testing::EncodeLineBuffer(c.line), row);
    EXPECT_EQ(RowPicture(row.data(), static_cast<int>(c.row.size())), c.row);
    // The rest of the buffer is blank.
    EXPECT_EQ(row[kMaxCells - 1], (TextCell{0, 0}));
  }
}

TEST(RenderLine, FillCellsCarryTheAttributeOfTheirTabOrSpace) {
  EditorContext ctx = RenderContext(12);
  ctx.tab_width = 3;
  RowBuffer row;
  // The line takes 11 columns: seven letters and spaces besides the tab's three, and one more
  // letter. Width 12 leaves one column to share out.
  RenderLine(ctx, testing::EncodeLineBuffer({"a\tb c d e", {0, 2, 0, 1, 0, 0}, kAlignJustified, 11, 3}), row);
  // One extra column for three gaps: the first space gets it. The tab takes
  // the fixed width.
  EXPECT_EQ(RowPicture(row.data(), 13), "a>~~b_~c_d_e.");
  // The fill has the attribute 2 of the tab it belongs to, and the one further on the 1 of its
  // space, so colours run through without holes.
  EXPECT_EQ(row[2], (TextCell{kFillChar, 2}));
  EXPECT_EQ(row[6], (TextCell{kFillChar, 1}));
}

TEST(RenderLine, WidestTextNeverWritesPastTheBuffer) {
  EditorContext ctx = RenderContext(254);
  RowBuffer row;
  // Six cells used of 255 leave 249, or 83 for each of the three gaps. The fill behind the final
  // space reaches exactly the last cell of the buffer.
  RenderLine(ctx, testing::EncodeLineBuffer({"a b c ", {}, kAlignJustified, 6, 3}), row);
  EXPECT_EQ(row[kMaxCells - 1].ch, kFillChar);
  ctx = RenderContext(255);  // a text width the row cannot hold: cut at 255 cells
  ctx.tab_stops[0] = 250;
  // The first tab runs up to the stop at 250 and covers 249 columns. The other two lie past the
  // last stop and take one each, so the last cell stays blank.
  RenderLine(ctx, testing::EncodeLineBuffer({"\t\t\t", {}, kAlignLeft, 255}), row);
  EXPECT_EQ(row[kMaxCells - 1].ch, 0);
}

TEST(CellColour, FirstMatchingTestWins) {
  EditorContext ctx = RenderContext(20);
  ctx.colour_text = 1;
  ctx.colour_other = 2;
  ctx.colour_marked = 3;
  ctx.colour_bold = 4;
  ctx.colour_underline = 5;
  ctx.colour_bold_underline = 0x1FE;  // the low byte is used
  struct Case { std::uint8_t attr, colour; };
  // Bits 1 and 2 are tested before bit 128: 129 gives the bold colour, not the marked one, and 255
  // gives the one for bold with underline. 4 and 64 match none of these and fall to colour_other.
  for (const Case c : std::vector<Case>{{0, 1}, {1, 4}, {2, 5}, {3, 0xFE}, {4, 2}, {64, 2}, {128, 3},
                                        {129, 4}, {130, 5}, {255, 0xFE}}) {
    EXPECT_EQ(CellColour(ctx, c.attr), c.colour) << int(c.attr);
  }
}

TEST(VideoBase, ChosenByTheVideoMode) {
  platform::SetVideoMode(testing::TestRuntime().machine(), platform::kVideoModeMonoText);
  // The segment is chosen when C_SCREEN runs, so it has to be called again after each change of
  // mode.
  CallFn("C_SCREEN");
  EXPECT_EQ(VideoSegment(testing::TestRuntime()), kVideoSegmentMono);
  platform::SetVideoMode(testing::TestRuntime().machine(), platform::kVideoModeColourText);
  CallFn("C_SCREEN");
  EXPECT_EQ(VideoSegment(testing::TestRuntime()), kVideoSegmentColour);
  // The BIOS answers function 0Fh with the mode and 80 columns.
  platform::InterruptRegisters regs;
  // The function number goes in the high byte of AX. In the answer 0x5003 the high byte 0x50 is 80
  // columns and the low byte 3 is the mode.
  regs.ax = 0x0F00;
  EXPECT_EQ(platform::CallInterrupt(testing::TestRuntime().machine(), 0x10, regs), 0);
  EXPECT_EQ(regs.ax, 0x5003);
  // Without a video service the colour base stays.
  platform::SetVideoMode(testing::TestRuntime().machine(), platform::kVideoModeMonoText);
  // The old service is kept to be put back below. The machine belongs to the shared test runtime,
  // so a missing service or the mono mode would carry over into later tests.
  const auto old = platform::SetInterruptService(testing::TestRuntime().machine(), 0x10, nullptr);
  CallFn("C_SCREEN");
  EXPECT_EQ(VideoSegment(testing::TestRuntime()), kVideoSegmentColour);
  platform::SetInterruptService(testing::TestRuntime().machine(), 0x10, old);
  platform::SetVideoMode(testing::TestRuntime().machine(), platform::kVideoModeColourText);
}

TEST(RedrawRange, StopsAtTheHighestLineNumber) {
  // A window showing the last lines of the longest document: its redraw
  // range ends at line 32767 instead of wrapping round to a negative line.
  EditorContext ctx = RenderContext(100);
  ctx.line_count = 32767;
  ctx.top_line = 32765;
  ctx.cursor_line = 32766;
  ctx.cursor_col = 60;
  // Column 60 lies outside the 40 visible ones, so the window scrolls by half its width, to 20,
  // and has to be redrawn whole. Ten rows from 32,765 would end at 32,774, more than a signed
  // 16-bit line number holds.
  PrepareCursorRow(ctx, testing::EncodeLineBuffer(std::string(99, 'x') + "\x04"));
  EXPECT_EQ(ctx.scroll_col, 20);
  EXPECT_EQ(ctx.redraw_from, 32765);
  EXPECT_EQ(ctx.redraw_to, 32767);
  // The window now starts below the cursor, so it is moved back to the cursor's line.
  ctx.top_line = 32767;
  CheckCursor(ctx);
  EXPECT_EQ(ctx.top_line, 32766);
  EXPECT_EQ(ctx.redraw_from, 32766);
  EXPECT_EQ(ctx.redraw_to, 32767);
}

class DrawTest : public EditorFixture {};

TEST_F(DrawTest, ShowTextWritesCharactersAndColoursIntoTheWindow) {
  OpenDocument({{"Hallo \r", {1, 0, 2, 3, 4, 0, 0}}, "Welt\x04"}, {.top = 2, .left = 5, .bottom = 4, .right = 14, .width = 20, .visible = 1});
  ctx().redraw_to = 2;
  ctx().cursor_col = 2;
  CallFn("C_SHOW_TEX", {doc});
  EXPECT_EQ(ScreenText(2, 5, 7), "Hallo\xFA\xFB");
  EXPECT_EQ(ScreenText(3, 5, 5), "Welt\x04");
  EXPECT_EQ(ScreenText(3, 10, 5), std::string(5, '\0'));  // lead cells to the row's end
  EXPECT_EQ(ScreenText(4, 5, 10), std::string(10, ' '));  // line 3 is not in the range
  EXPECT_EQ(ScreenText(2, 0, 5), std::string(5, ' '));    // left of the window
  EXPECT_EQ(ScreenText(2, 15, 5), std::string(5, ' '));   // right of it
  // Attributes 1 to 4 all show in colour 15 here and plain cells in 7. The second cell is plain
  // too but holds the cursor, which gives 113.
  const std::vector<int> colours = {15, 113, 15, 15, 15, 7, 7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ScreenColour(2, 5 + i), colours[i]) << i;
  EXPECT_EQ(ScreenColour(3, 14), 7);
  // Counted from 1 within the line, so the window's left edge at column 5 is not part of it.
  EXPECT_EQ(ctx().cursor_screen_col, 2);
}

TEST_F(DrawTest, RedrawRangeIsClampedAndRowsBeyondCapacityShowTheSpareElement) {
  OpenDocument({"one\r", "two\x04"}, {.bottom = 4, .capacity = 2});
  doc.array()->items[2] = testing::EncodeLine("ZZZ", 40);
  doc.array()->items.push_back(testing::EncodeLine("YYY", 40));
  ctx().line_count = 4;  // lines 3 and 4 lie beyond the capacity
  // Both ends are out of range: the lower is raised to 1 and the upper cut to line_count + 1, here
  // 5.
  ctx().redraw_from = -3;
  ctx().redraw_to = 99;
  CallFn("C_SHOW_TEX", {doc});
  EXPECT_EQ(ctx().redraw_from, 1);
  EXPECT_EQ(ctx().redraw_to, 5);
  EXPECT_EQ(ScreenText(0, 0, 3), "one");
  EXPECT_EQ(ScreenText(2, 0, 3), "ZZZ");
  EXPECT_EQ(ScreenText(3, 0, 3), "ZZZ");
  EXPECT_EQ(ScreenText(5, 0, 3), "   ");  // below the window
}

TEST_F(DrawTest, WindowsReachingOffTheScreenAreClipped) {
  // Only columns 70 to 79 and rows 23 and 24 of this window lie on the screen.
  OpenDocument({std::string(60, 'x') + "\x04", "y\x04"}, {.top = 23, .left = 70, .bottom = 40, .right = 130, .width = 100});
  ctx().redraw_to = 2;
  CallFn("C_SHOW_TEX", {doc});
  EXPECT_EQ(ScreenText(23, 70, 10), std::string(10, 'x'));
  EXPECT_EQ(ScreenText(24, 70, 1), "y");
  // Rows follow each other in video memory, so an eleventh x in row 23 would land in this cell.
  EXPECT_EQ(ScreenText(24, 0, 1), " ");  // nothing wrapped round
  CallFn("C_CLOSE");
  OpenDocument({"abc\x04"}, {.top = -1, .left = -5, .bottom = 1, .right = 4, .width = 20});
  // redraw_to 2 takes in the row after the only line. That row falls on screen row 0 and is drawn
  // empty, which replaces the blanks there with zero characters.
  ctx().top_line = 1;
  ctx().redraw_to = 2;
  CallFn("C_SHOW_TEX", {doc});  // line 1 is on row -1: not drawn
  EXPECT_EQ(ScreenText(0, 0, 5), std::string(5, '\0'));
}

TEST_F(DrawTest, CursorOnATabHighlightsItsWholeWidth) {
  OpenDocument({{"ab\tcd\x04", {}, kAlignLeft, 10}});
  ctx().tab_stops[0] = 8;
  ctx().cursor_col = 3;
  CallFn("C_SHOW_TEX", {doc});
  // The tab covers columns 3 to 7, and the cursor counts as standing on its first one. The loop
  // counts from 0, hence 2 to 6.
  EXPECT_EQ(ctx().cursor_screen_col, 3);
  for (int col = 0; col < 9; ++col) {
    EXPECT_EQ(ScreenColour(0, col), col >= 2 && col <= 6 ? 113 : 7) << col;
  }
}

TEST_F(DrawTest, HorizontalScrollingByHalfWindows) {
  OpenDocument({std::string(99, 'x') + "\x04", "y\x04"}, {.bottom = 9, .right = 39, .width = 100});
  struct Step { int col, scroll; };
  // Each expected offset is the smallest multiple of 20, half the window, whose 40 columns still
  // reach the cursor. Column 50 gives 20, although 40 would show it as well; column 40 still fits
  // at 0, and 41 does not.
  const std::vector<Step> steps = {{45, 20}, {85, 60}, {50, 20}, {85, 60}, {30, 0}, {40, 0}, {41, 20}, {100, 60}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.col);
    // Kept to tell the steps that scroll from the one that does not, from column 30 to 40.
    const int before = ctx().scroll_col;
    ctx().cursor_col = static_cast<std::int16_t>(s.col);
    ctx().redraw_from = ctx().redraw_to = 1;
    CallFn("C_SHOW_TEX", {doc});
    EXPECT_EQ(ctx().scroll_col, s.scroll);
    EXPECT_EQ(ctx().redraw_to, before != s.scroll ? 2 : 1);  // a scroll redraws the whole window
    EXPECT_EQ(ScreenColour(0, s.col - 1 - s.scroll), 113);
  }
}

TEST_F(DrawTest, ScrollingEndsAtTheTextWidthAndInANarrowWindow) {
  OpenDocument({std::string(79, 'x') + "\x04"}, {.right = 29, .width = 80});
  // Half of 30 columns is 15, and the first multiple that reaches column 80 is 60. The largest
  // offset that still fills the window is 80 - 30 = 50.
  ctx().cursor_col = 80;
  CallFn("C_SHOW_TEX", {doc});
  EXPECT_EQ(ctx().scroll_col, 50);  // 60 would show past the text width
  CallFn("C_CLOSE");
  OpenDocument({std::string(79, 'x') + "\x04"}, {.right = 0, .width = 80});
  ctx().cursor_col = 50;
  CallFn("C_SHOW_TEX", {doc});  // a one-column window steps by one column
  EXPECT_EQ(ctx().scroll_col, 49);
}

TEST_F(DrawTest, CursorStepRedrawsOnlyTheOldAndTheNewRow) {
  OpenDocument({"aaa\r", "bbb\r", "ccc\r", "ddd\x04"}, {.bottom = 3});
  ctx().redraw_to = 4;
  CallFn("C_SHOW_TEX", {doc});
  // The marks are written straight to the screen after a full draw, so each later row shows by its
  // third character whether it was drawn again.
  for (int row : {0, 2, 3}) testing::TestRuntime().screen().Put(row, 2, '!', 9);
  testing::TestRuntime().screen().Put(1, 2, '!', 9);
  // The order matters: hiding repaints the old row while the cursor is still on it, and the move
  // then sets the redraw range to the new line alone.
  CallFn("C_HIDE_CUR", {doc});
  CallFn("C_MOVE_CUR", {doc, 8});
  CallFn("C_CHECK_CU");
  CallFn("C_SHOW_TEX", {doc});
  EXPECT_EQ(ScreenText(0, 0, 3), "aaa");  // the old cursor row, without highlight
  EXPECT_EQ(ScreenColour(0, 0), 7);
  EXPECT_EQ(ScreenText(1, 0, 3), "bbb");
  EXPECT_EQ(ScreenColour(1, 0), 113);
  EXPECT_EQ(ScreenText(2, 0, 3), "cc!");  // untouched
  EXPECT_EQ(ScreenText(3, 0, 3), "dd!");
}

TEST_F(DrawTest, CheckCursorScrollsByLines) {
  std::vector<LineSpec> lines(30, "line\r");
  OpenDocument(lines, {.bottom = 9});
  ctx().cursor_line = 11;
  CallFn("C_CHECK_CU");
  EXPECT_EQ(ctx().top_line, 2);
  EXPECT_EQ(ctx().redraw_from, 2);
  EXPECT_EQ(ctx().redraw_to, 11);
  ctx().cursor_line = 1;
  CallFn("C_CHECK_CU");
  EXPECT_EQ(ctx().top_line, 1);
  EXPECT_EQ(ctx().redraw_from, 1);
  EXPECT_EQ(ctx().redraw_to, 10);
  ctx().redraw_from = ctx().redraw_to = 5;
  ctx().cursor_line = 10;
  CallFn("C_CHECK_CU");  // inside the window: nothing changes
  EXPECT_EQ(ctx().top_line, 1);
  EXPECT_EQ(ctx().redraw_from, 5);
}

class CursorTest : public EditorFixture {
 protected:
  // Line i has i cells ("a..a" and a line end), the last one the end mark.
  void OpenLadder(int count, int height) {
    std::vector<LineSpec> lines;
    for (int i = 1; i <= count; ++i) lines.emplace_back(std::string(i - 1, 'a') + (i == count ? "\x04" : "\r"));
    OpenDocument(lines, {.bottom = height - 1});
  }
};

TEST_F(CursorTest, MovementCodes) {
  OpenLadder(30, 10);
  // top is part of each case because codes 9 and 10 count from the window's first line, not from
  // the cursor's.
  struct Case { int line, col, top, code, new_line, new_col; };
  // With ten rows, code 9 goes nine lines above the top line, 15 to 6, and to column 1. Code 10
  // goes eighteen below it, 11 to 29, and to that line's last cell. Both stop at the ends of the
  // document: 21 + 18 is cut to 30. Codes 5 and 6 cross to the neighbouring line at a line's end
  // and stay put at the document's.
  const std::vector<Case> cases = {
      {5, 3, 1, 1, 1, 1},     {5, 3, 1, 2, 30, 30},   {5, 3, 1, 3, 5, 1},     {5, 3, 1, 4, 5, 5},
      {5, 3, 1, 5, 5, 2},     {5, 1, 1, 5, 4, 4},     {1, 1, 1, 5, 1, 1},     {5, 3, 1, 6, 5, 4},
      {5, 5, 1, 6, 6, 1},     {30, 30, 21, 6, 30, 30}, {5, 3, 1, 9, 1, 1},    {5, 3, 15, 9, 6, 1},
      {5, 3, 11, 10, 29, 29}, {25, 3, 21, 10, 30, 30}, {5, 3, 1, 11, 5, 3},   {5, 3, 1, 0, 5, 3},
      {5, 3, 1, -8, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " from line " + std::to_string(c.line));
    ctx().cursor_line = static_cast<std::int16_t>(c.line);
    ctx().cursor_col = static_cast<std::int16_t>(c.col);
    ctx().top_line = static_cast<std::int16_t>(c.top);
    CallFn("C_MOVE_CUR", {doc, c.code});
    EXPECT_EQ(ctx().cursor_line, c.new_line);
    EXPECT_EQ(ctx().cursor_col, c.new_col);
    // Codes that move nothing, such as 0, 11 and -8, also set the range to the cursor's line, so
    // the next draw repaints that row.
    EXPECT_EQ(ctx().redraw_from, c.new_line);
    EXPECT_EQ(ctx().redraw_to, c.new_line);
  }
}

TEST_F(CursorTest, VerticalStepsAimForTheLastDrawnColumn) {
  OpenDocument({std::string(40, 'a') + "\r", "short line\r", {std::string(27, 'b') + "\tc\r", {}, kAlignLeft, 35},
                {"   right\r", {}, kAlignRight}, "end\x04"});
  // Behind 27 letters the tab fills columns 28 to 33 and c stands on 34. With the CR that is the
  // display length of 35 given above.
  ctx().tab_stops[0] = 34;
  struct Case { int line, col, screen_col, direction, new_line, new_col; };
  const std::vector<Case> cases = {
      {1, 30, 30, 8, 2, 11},  // onto a shorter line: its last cell
      {1, 30, 30, 7, 1, 30},  // no line above
      {2, 5, 30, 8, 3, 28},   // onto the tab covering columns 28 to 33
      {2, 5, 34, 8, 3, 29},   // just after the tab
      {3, 2, 1, 8, 4, 1},     // in the lead of a right-aligned line: cell 1
      {5, 2, 2, 8, 5, 2},     // no line below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from line " + std::to_string(c.line) + " column " + std::to_string(c.screen_col));
    ctx().cursor_line = static_cast<std::int16_t>(c.line);
    ctx().cursor_col = static_cast<std::int16_t>(c.col);
    // Set by hand, since nothing is drawn in this test. It differs from cursor_col in some cases
    // to show which of the two a vertical step follows.
    ctx().cursor_screen_col = static_cast<std::int16_t>(c.screen_col);
    CallFn("C_MOVE_CUR", {doc, c.direction});
    EXPECT_EQ(ctx().cursor_line, c.new_line);
    EXPECT_EQ(ctx().cursor_col, c.new_col);
  }
}

TEST_F(CursorTest, SetCursorSelectsTheCellShownAtAWindowPosition) {
  OpenDocument({{"ab\tcd\r", {}, kAlignLeft, 10}, {"abc\r", {}, kAlignRight}, "x\x04"}, {.bottom = 4, .right = 9, .width = 12});
  ctx().tab_stops[0] = 8;
  // row and col count from 0 in the window, while line and cell count from 1.
  struct Case { int row, col, scroll, line, cell; };
  const std::vector<Case> cases = {
      {0, 0, 0, 1, 1},   {0, 2, 0, 1, 3},  {0, 4, 0, 1, 3},  {0, 6, 0, 1, 3},  {0, 7, 0, 1, 4},
      {0, 9, 0, 1, 6},   {0, 50, 0, 1, 6}, {0, -4, 0, 1, 1}, {1, 0, 0, 2, 1},  {1, 8, 0, 2, 1},
      {1, 9, 0, 2, 2},   {1, 10, 0, 2, 2}, {1, 9, 3, 2, 4},  {2, 5, 0, 3, 2},  {4, 3, 0, 3, 2},
      {-2, 3, 0, 1, 3},  {0, 1, 6, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " col " + std::to_string(c.col));
    ctx().scroll_col = static_cast<std::int16_t>(c.scroll);
    CallFn("C_SET_CURS", {doc, c.row, c.col});
    EXPECT_EQ(ctx().cursor_line, c.line);
    EXPECT_EQ(ctx().cursor_col, c.cell);
    EXPECT_EQ(ctx().redraw_from, c.line);
    EXPECT_EQ(ctx().redraw_to, c.line);
  }
}

TEST_F(CursorTest, FindCursorMark) {
  OpenDocument({"ab\r", "cd\r", {"ef\r", {0, kCursorMark, 0}}, "gh\x04"});
  // The attribute that goes back into the cell once the mark is found.
  ctx().cursor_attr = 2;
  ctx().cursor_line = 4;  // the mark lies above: only the clamp happens
  CallFn("C_FIND_CUR", {doc});
  EXPECT_EQ(ctx().cursor_line, 4);
  ctx().cursor_line = 99;
  CallFn("C_FIND_CUR", {doc});
  EXPECT_EQ(ctx().cursor_line, 4);
  // A search without a hit must leave the mark in place for a later one.
  EXPECT_EQ(testing::LineAttrs(doc, 3)[1], kCursorMark);
  ctx().cursor_line = 0;
  ctx().cursor_col = 1;
  CallFn("C_FIND_CUR", {doc});
  EXPECT_EQ(ctx().cursor_line, 3);
  EXPECT_EQ(ctx().cursor_col, 2);
  EXPECT_EQ(testing::LineAttrs(doc, 3), (std::vector<std::uint8_t>{0, 2, 0}));
  // Replacing the mark rewrites the line, which must keep its full stored size for width 40.
  EXPECT_EQ(testing::StoredLength(doc, 3), testing::StoredSize(40));
}

TEST_F(CursorTest, DrawingAndCursorFunctionsWithoutAContextDoNothing) {
  // The document is built but never opened, so there is no context for these calls to work on.
  host::Value d = testing::MakeDocument({"ab\x04"}, 20, 5);
  for (const char* name : {"C_SHOW_TEX", "C_CHECK_CU", "C_HIDE_CUR", "C_MOVE_CUR", "C_SET_CURS", "C_FIND_CUR"}) {
    // The same three arguments go to each function, including C_CHECK_CU, which the tests above
    // call without arguments.
    EXPECT_TRUE(CallFn(name, {d, 1, 1}).IsNil()) << name;
  }
  EXPECT_EQ(ScreenText(0, 0, 3), "   ");
}

}  // namespace
}  // namespace bureau::editor
