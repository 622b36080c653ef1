// Attributes and line formats, called as a script calls them.
#include "editor/formats.h"

#include <gtest/gtest.h>

#include <string>

#include "support/layout_fixture.h"
#include "support/native_call.h"

namespace bureau::editor {
namespace {

using testing::Arg;
using testing::ArrayOf;
using testing::CallFn;
using testing::LineAt;
using testing::LayoutSetup;
using testing::TestEditor;

// The attributes of the cells of element `line`, as digits.
std::string AttrsAt(const host::Value& doc, int line) {
  const LineBuffer l = LineAt(doc, line);
  std::string out;
  for (int k = 1; k <= l.cell_count(); ++k) out += std::to_string(l.attr(k)) + " ";
  return out;
}

TEST(NewAttr, ReplacesTheAttributeOfACellRange) {
  struct Case {
    int attr, first, last;
    const char* expected;
  } const cases[] = {
      {1, 3, 200, "0 0 1 1 1 1 1 1 1 1 "},  // last column cut to the cell count
      {1, 5, 4, "0 0 0 0 0 0 0 0 0 0 "},    // first > last: nothing
      {2, -3, 2, "2 2 0 0 0 0 0 0 0 0 "},   // header bytes are never cells
      {0x103, 10, 10, "0 0 0 0 0 0 0 0 0 3 "},  // the low byte of the value
  };
  for (const Case& c : cases) {
    TestEditor ed(LayoutSetup(20));
    host::Value doc = ArrayOf(ed.ctx, {"abcdefghi\r"});
    CallFn("C_NEW_ATTR", {Arg::Ref(doc), c.attr, 1, c.first, c.last});
    EXPECT_EQ(AttrsAt(doc, 1), c.expected) << c.first << ".." << c.last;
    EXPECT_EQ(doc.array()->items[0].text().size(), LineStringSize(ed.ctx));
  }
}

TEST(NewAttr, ReplacesMixedAttributesWithTheOneValue) {
  TestEditor ed(LayoutSetup(20));
  host::Value doc = ArrayOf(ed.ctx, {"abc\r"});
  CallFn("C_NEW_ATTR", {Arg::Ref(doc), 1, 1, 1, 1});
  CallFn("C_NEW_ATTR", {Arg::Ref(doc), 2, 1, 2, 2});
  EXPECT_EQ(AttrsAt(doc, 1), "1 2 0 0 ");
  CallFn("C_NEW_ATTR", {Arg::Ref(doc), 3, 1, 1, 3});
  EXPECT_EQ(AttrsAt(doc, 1), "3 3 3 0 ");
}

TEST(NewForN, KeepsTheOldAlignmentForOldForm) {
  TestEditor ed(LayoutSetup(20));
  host::Value doc = ArrayOf(ed.ctx, {"ab ", "cd\r", "ef\x04"}, kAlignJustified);
  CallFn("C_NEW_FORN", {Arg::Ref(doc), 4, 1});
  CallFn("C_NEW_FORN", {Arg::Ref(doc), 4, 2});
  EXPECT_EQ(LineAt(doc, 1).alignment(), kAlignCentred);
  EXPECT_EQ(LineAt(doc, 1).saved_alignment(), kAlignJustified);
  CallFn("C_OLD_FORM", {Arg::Ref(doc), 2, 1});  // first > last: nothing
  EXPECT_EQ(LineAt(doc, 1).alignment(), kAlignCentred);
  CallFn("C_OLD_FORM", {Arg::Ref(doc), 1, 2});
  for (int line : {1, 2}) {
    EXPECT_EQ(LineAt(doc, line).alignment(), kAlignJustified);
    EXPECT_EQ(LineAt(doc, line).saved_alignment(), kAlignJustified);
    EXPECT_EQ(LineAt(doc, line).cell_count(), 3);
  }
  // A second change without taking the first back keeps only the latest.
  CallFn("C_NEW_FORN", {Arg::Ref(doc), 2, 3});
  CallFn("C_NEW_FORN", {Arg::Ref(doc), 4, 3});
  EXPECT_EQ(LineAt(doc, 3).saved_alignment(), kAlignRight);
}

TEST(NewForN, LosesNoCellsOfALineWiderThanTheTextWidth) {
  TestEditor ed(LayoutSetup(40));
  host::Value doc = ArrayOf(ed.ctx, {std::string(39, 'w') + "\r"});
  ed.ctx.text_width = 10;  // lowered, the text not laid out yet
  CallFn("C_NEW_FORN", {Arg::Ref(doc), 2, 1});
  EXPECT_EQ(testing::TextAt(doc, 1), std::string(39, 'w') + "\r");
}

TEST(NewForF, MarksTheCursorCellAndSearchesFromLineOne) {
  TestEditor ed(LayoutSetup(20));
  host::Value doc = ArrayOf(ed.ctx, {"ab ", "cd\x04"});
  CallFn("C_NEW_ATTR", {Arg::Ref(doc), 2, 2, 2, 2});
  ed.ctx.cursor_line = 2;
  ed.ctx.cursor_col = 2;
  CallFn("C_NEW_FORF", {Arg::Ref(doc)});
  EXPECT_EQ(LineAt(doc, 2).attr(2), kCursorMark);
  EXPECT_EQ(ed.ctx.cursor_attr, 2);
  EXPECT_EQ(ed.ctx.cursor_line, 1);
  // Marking again before the cursor was found keeps the real attribute.
  ed.ctx.cursor_line = 2;
  CallFn("C_NEW_FORF", {Arg::Ref(doc)});
  EXPECT_EQ(ed.ctx.cursor_attr, 2);
}

TEST(NewAttr, LineZeroLeavesTheLineArrayAlone) {
  TestEditor ed(LayoutSetup(20));
  host::Value doc = ArrayOf(ed.ctx, {"ab\x04"});
  CallFn("C_NEW_ATTR", {Arg::Ref(doc), 1, 0, 1, 5});
  CallFn("C_NEW_FORN", {Arg::Ref(doc), 2, 0});
  CallFn("C_OLD_FORM", {Arg::Ref(doc), 0, 1});
  ed.ctx.cursor_line = 0;
  CallFn("C_NEW_FORF", {Arg::Ref(doc)});
  ASSERT_TRUE(doc.IsArray());
  EXPECT_EQ(testing::TextAt(doc, 1), "ab\x04");
}

}  // namespace
}  // namespace bureau::editor
