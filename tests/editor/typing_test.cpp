// Typing in insert and overstrike mode, alone and followed by C_FIND_CUR.
#include "editor/typing.h"

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "editor/render.h"
#include "platform/video_bios.h"
#include "support/document.h"

namespace bureau::editor {
namespace {

using testing::AsInt;
using testing::CallFn;
using testing::LineAttrs;
using testing::LineText;

// Drives the editor through its native calls. Typing acts at the cursor in ctx() and leaves a mark
// in an attribute; C_FIND_CUR then moves the cursor to the marked cell and puts the real attribute
// back, so most tests call Find() before they look at attributes or the cursor.
class TypingTest : public testing::EditorFixture {
 protected:
  // The cast keeps characters above 127 as codes 128 to 255 instead of negative numbers.
  void Type(char ch) { CallFn("C_INSERT", {int(static_cast<std::uint8_t>(ch)), doc}); }
  // Returns 1 when a character was replaced and -1 when the call refused.
  int Overstrike(char ch) { return int(AsInt(CallFn("C_OVERSTRI", {int(static_cast<std::uint8_t>(ch)), doc}))); }
  void Find() { CallFn("C_FIND_CUR", {doc}); }
  // Writes straight into the stored line, past the editor. The attribute byte follows its
  // character byte, hence the + 1; at() throws if the line or cell does not exist.
  void SetAttr(int line, int k, std::uint8_t attr) {
    doc.array()->items.at(line - 1).text().at(LineBuffer::CellOffset(k) + 1) = static_cast<char>(attr);
  }
};

TEST_F(TypingTest, InsertIntoANewDocument) {
  OpenDocument({});
  Type('A');
  EXPECT_EQ(LineText(doc, 1), "A\x04");
  // The new cell takes the end mark's attribute 0, while the end mark, now in cell 2, holds the
  // cursor mark until Find() restores its 0.
  EXPECT_EQ(LineAttrs(doc, 1), (std::vector<std::uint8_t>{0, kCursorMark}));
  EXPECT_EQ(testing::StoredLength(doc, 1), testing::StoredSize(40));
  EXPECT_EQ(ctx().cursor_col, 1);  // the cursor moves only with C_FIND_CUR
  Find();
  EXPECT_EQ(ctx().cursor_line, 1);
  EXPECT_EQ(ctx().cursor_col, 2);
  EXPECT_EQ(LineAttrs(doc, 1), (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(TypingTest, InsertTakesTheAttributeOfTheCharacterTypedInFrontOf) {
  // Only B has attribute 1, so the result tells whether x copied from B behind it or from a in
  // front.
  OpenDocument({{"aB\x04", {0, 1, 0}}});
  ctx().cursor_col = 2;
  ctx().redraw_from = ctx().redraw_to = 7;
  Type('x');
  Find();
  EXPECT_EQ(LineText(doc, 1), "axB\x04");
  EXPECT_EQ(LineAttrs(doc, 1), (std::vector<std::uint8_t>{0, 1, 1, 0}));
  EXPECT_EQ(ctx().cursor_col, 3);
  EXPECT_EQ(ctx().redraw_from, 7);  // the redraw range is left alone
}

TEST_F(TypingTest, InsertRefusesWhatTheStoredLineCannotHold) {
  OpenDocument({"abcde\x04"}, {.width = 5});
  ctx().cursor_col = 3;
  // Width 5 allows six cells, and abcde with its end mark fills them.
  Type('x');  // six cells: text_width + 1 already
  EXPECT_EQ(LineText(doc, 1), "abcde\x04");
  // A refused insert must not leave a cursor mark behind either.
  EXPECT_EQ(LineAttrs(doc, 1)[2], 0);
  CallFn("C_CLOSE");
  OpenDocument({"ab\x04"});
  // Cells 1 to 3 exist, so 0 and 4 are the nearest columns outside the line.
  for (int col : {0, -3, 4, 200}) {
    ctx().cursor_col = static_cast<std::int16_t>(col);
    Type('x');
    EXPECT_EQ(LineText(doc, 1), "ab\x04") << col;
  }
}

TEST_F(TypingTest, OverstrikeKeepsParagraphEnds) {
  OpenDocument({"ab\r", "c\x04"});
  // The q here and the 9 below are values a refused call must leave standing.
  ctx().overwritten_char = 'q';
  // The two cells hold the hard line end and the end-of-text mark.
  for (auto [line, col] : std::vector<std::pair<int, int>>{{1, 3}, {2, 2}}) {
    ctx().cursor_line = static_cast<std::int16_t>(line);
    ctx().cursor_col = static_cast<std::int16_t>(col);
    ctx().redraw_from = 9;
    EXPECT_EQ(Overstrike('x'), -1);
    EXPECT_EQ(ctx().overwritten_char, 'q');
    EXPECT_EQ(ctx().redraw_from, 9);
  }
  EXPECT_EQ(LineText(doc, 1), "ab\r");
  EXPECT_EQ(LineText(doc, 2), "c\x04");
}

TEST_F(TypingTest, OverstrikeHandsTheOverwrittenAttributeOn) {
  OpenDocument({"aa\r", {"bcD\x04", {0, 0, 1, 0}}});
  ctx().cursor_line = 2;
  ctx().cursor_col = 2;
  EXPECT_EQ(Overstrike('x'), 1);
  EXPECT_EQ(ctx().redraw_from, 2);
  // The replaced character can still be asked for after the overstrike.
  EXPECT_EQ(AsInt(CallFn("C_GET_KEY", {doc, 12})), 'c');
  Find();
  EXPECT_EQ(LineText(doc, 2), "bxD\x04");
  // D loses its attribute 1: Find() replaces the mark on it with the 0 of the overwritten c.
  EXPECT_EQ(LineAttrs(doc, 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(ctx().cursor_col, 3);
}

TEST_F(TypingTest, OverstrikeOnTheLastCellOfAContinuedLineGoesOnToTheNextLine) {
  // The first line has no hard end, so its last cell is followed by cell 1 of the next line, which
  // receives the attribute 2 of the overwritten space.
  OpenDocument({{"ab ", {0, 0, 2}}, "cd\x04"});
  ctx().cursor_col = 3;
  EXPECT_EQ(Overstrike('x'), 1);
  Find();
  EXPECT_EQ(LineText(doc, 1), "abx");
  EXPECT_EQ(ctx().cursor_line, 2);
  EXPECT_EQ(ctx().cursor_col, 1);
  EXPECT_EQ(LineAttrs(doc, 2), (std::vector<std::uint8_t>{2, 0, 0}));
}

TEST_F(TypingTest, WithoutAContextNothingHappens) {
  // This document is made without OpenDocument, so no editor context belongs to it.
  host::Value d = testing::MakeDocument({"ab\x04"}, 20, 5);
  EXPECT_TRUE(CallFn("C_INSERT", {65, d}).IsNil());
  EXPECT_EQ(AsInt(CallFn("C_OVERSTRI", {65, d})), -1);
  EXPECT_EQ(LineText(d, 1), "ab\x04");
}

// The sequence of examples/editor_demo.lua: a sentence typed into a new
// document, the cursor taken to the start of the line and six cells right,
// the window drawn.
TEST_F(TypingTest, TypedSentenceIsDrawnInTheWindow) {
  platform::SetVideoMode(testing::TestRuntime().machine(), platform::kVideoModeColourText);
  CallFn("C_SCREEN");
  OpenDocument({}, {.top = 2, .left = 5, .bottom = 6, .right = 64, .capacity = 20, .width = 60, .visible = 1});
  const std::string sentence = "Hallo Welt, hier schreibt der Editor.";
  // Without Find() the cursor would stay in column 1 and each letter would land in front of the
  // one before.
  for (char ch : sentence) {
    Type(ch);
    Find();
  }
  EXPECT_EQ(LineText(doc, 1), sentence + "\x04");
  doc.array()->items[0].text()[0] = static_cast<char>(sentence.size() + 1);  // display_len, as the layout would
  CallFn("C_SHOW_TEX", {doc});
  for (int code : {3, 6, 6, 6, 6, 6, 6}) {
    CallFn("C_HIDE_CUR", {doc});
    CallFn("C_MOVE_CUR", {doc, code});
    CallFn("C_CHECK_CU");
    CallFn("C_SHOW_TEX", {doc});
  }
  EXPECT_EQ(ctx().cursor_col, 7);
  std::string shown = sentence + "\x04";
  std::replace(shown.begin(), shown.end(), ' ', '\xFA');  // visible spaces
  EXPECT_EQ(ScreenText(2, 5, static_cast<int>(shown.size())), shown);
  for (int col = 5; col < 5 + static_cast<int>(shown.size()); ++col) {
    // Window column 5 shows cell 1, so the cursor in cell 7 is at screen column 11.
    EXPECT_EQ(ScreenColour(2, col), col == 5 + 6 ? 113 : 7) << col;
  }
  EXPECT_EQ(ScreenText(1, 5, 10), std::string(10, ' '));
}

// Random typing, cursor steps and mode changes on one line against a plain
// model of its cells and the cursor.
TEST_F(TypingTest, RandomEditsMatchASimpleModel) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    OpenDocument({}, {.width = 120});
    // The end mark stays last throughout: inserts go in front of a cell and overstriking refuses
    // the mark.
    std::vector<TextCell> model = {{kEndOfText, 0}};
    int cursor = 1;
    for (int step = 0; step < 150; ++step) {
      const int what = static_cast<int>(random() % 6);
      const auto ch = static_cast<std::uint8_t>('a' + random() % 26);
      if (what == 0) {
        // Give the cursor cell an attribute so that attributes travel.
        const auto attr = static_cast<std::uint8_t>(random() % 4);
        SetAttr(1, cursor, attr);
        model[cursor - 1].attr = attr;
      } else if (what == 1) {
        CallFn("C_MOVE_CUR", {doc, 5 + int(random() % 2)});
        // The new column is taken from the editor, so a move step tests only that the cells stay
        // unchanged.
        cursor = ctx().cursor_col;
      } else if (what <= 3 && model.size() < 121) {
        // At 121 cells, width 120 plus one, the line is full and these steps overstrike instead.
        Type(static_cast<char>(ch));
        Find();
        // The attribute is copied before the insert shifts the cells, so it comes from the cell
        // typed in front of.
        model.insert(model.begin() + (cursor - 1), TextCell{ch, model[cursor - 1].attr});
        ++cursor;
      } else {
        const int result = Overstrike(static_cast<char>(ch));
        Find();
        if (model[cursor - 1].ch == kEndOfText) {
          EXPECT_EQ(result, -1);
        } else {
          EXPECT_EQ(result, 1);
          model[cursor - 1].ch = ch;
          // The next cell exists, because the cursor cell is not the end mark here.
          model[cursor].attr = model[cursor - 1].attr;
          ++cursor;
        }
      }
      // Stops at the first difference, since later steps build on this state.
      ASSERT_EQ(ctx().cursor_col, cursor) << "round " << round << " step " << step;
      const LineBuffer line = testing::ReadLine(doc, 1);
      ASSERT_EQ(line.cell_count(), model.size());
      for (int k = 1; k <= line.cell_count(); ++k) ASSERT_EQ(line.cell(k), model[k - 1]) << k;
    }
    CallFn("C_CLOSE");
  }
}

}  // namespace
}  // namespace bureau::editor
