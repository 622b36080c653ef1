// The printer byte stream: codes, margins, page ends and pieces, byte for
// byte, through the natives as a script calls them.
#include "editor/printing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/transfer_support.h"
#include "support/native_call.h"

namespace bureau::editor {
namespace {

using bureau::testing::Arg;
using bureau::testing::AsInt;
using bureau::testing::CallFn;
using testing::MakeLine;
using bureau::testing::TestEditor;
using testing::TransferSetup;

// An empty list is allowed and gives a printer without codes.
host::Value Texts(const std::vector<std::string>& texts) {
  host::Value array = host::Value::NewArray(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) array.array()->items[i] = host::Value::Text(texts[i]);
  return array;
}

host::Value Numbers(std::vector<int> numbers) {
  host::Value array = host::Value::NewArray(numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) array.array()->items[i] = host::Value::Integer(numbers[i]);
  return array;
}

// A printer whose codes are readable: job start '{', end '}', bold on 'B'
// off 'b', underline on 'U' off 'u'.
void SetUpPrinter(int page_length, int top, int left, int bottom) {
  // Both code lists use the same order: element 0 is sent at the start or end of the job, element
  // 1 goes with attribute 1 and element 2 with attribute 2.
  CallFn("CW_PRN_INI", {Texts({"{", "B", "U", "", "", "", "", ""}), Texts({"}", "b", "u", "", "", "", "", ""}),
                        Numbers({0, page_length, top, left, bottom})});
}

class Printing : public ::testing::Test {
 protected:
  explicit Printing(int width = 10) : ed(TransferSetup(width, 20)), lines(testing::BlankLineArray(ed.ctx, 21)) {}
  void Put(int line, const LineBuffer& b) { testing::PutLine(ed.ctx, lines, line, b); }
  // The pieces of a job over first..last; the final 0 is checked, not kept.
  std::vector<std::string> Job(int first, int last) {
    // Sets the range of lines once; each C_PRN_COPY below then goes on where the one before
    // stopped.
    CallFn("CW_PRN_STA", {first, last});
    std::vector<std::string> pieces;
    for (int guard = 0; guard < 1000; ++guard) {
      // A fresh buffer of dots for each call, so bytes left from an earlier piece cannot pass for
      // output.
      host::Value buf = host::Value::Text(std::string(600, '.'));
      // The two display characters belong to the screen, and a copy must hand them back unchanged,
      // also on the call that returns 0.
      const std::uint8_t show_return = ed.ctx.show_return, show_end = ed.ctx.show_end;
      const int n = static_cast<int>(AsInt(CallFn("C_PRN_COPY", {lines, Arg::Ref(buf)})));
      EXPECT_EQ(ed.ctx.show_return, show_return);
      EXPECT_EQ(ed.ctx.show_end, show_end);
      if (n == 0) return pieces;
      pieces.push_back(buf.text().substr(0, static_cast<std::size_t>(n)));
    }
    ADD_FAILURE() << "job does not end";
    return pieces;
  }
  // For tests where the byte stream matters and the cuts between pieces do not.
  static std::string Joined(const std::vector<std::string>& pieces) {
    std::string all;
    for (const auto& p : pieces) all += p;
    return all;
  }
  // Must stay declared before lines: members are initialised in this order, and lines is built
  // from ed.ctx.
  TestEditor ed;
  host::Value lines;
};

TEST_F(Printing, OneLineWithoutCodesOrMargins) {
  CallFn("CW_PRN_INI", {Texts({}), Texts({}), Numbers({0, 60, 0, 0, 0})});
  ed.ctx.show_return = ed.ctx.show_end = 32;  // hidden display characters
  Put(1, MakeLine("Hi\r"));
  EXPECT_EQ(Job(1, 1), std::vector<std::string>{"Hi\r\n"});
  EXPECT_EQ(ed.ctx.show_return, 32);
  EXPECT_EQ(ed.ctx.show_end, 32);
}

TEST_F(Printing, SmallDocumentGivesExactStream) {
  SetUpPrinter(5, 1, 2, 1);  // three text lines a page
  ed.ctx.tab_stops[0] = 5;
  Put(1, MakeLine("abc d\r", {0, 1, 1, 0, 0, 0}));
  LineBuffer right = MakeLine("xy\r", {0, 2, 0}, kAlignRight);
  Put(2, right);
  LineBuffer tab = MakeLine("p\tq\r");
  tab.display_len() = 6;
  Put(3, tab);
  Put(4, MakeLine("end\x04", {0, 0, 1, 0}));
  // Two margin spaces start each text line. The right-aligned "xy\r" gets seven more, as its three
  // cells end at column 10. An attribute still on at the line's end is switched off after the CR
  // LF. After three lines come the bottom margin and, with the next piece, the top margin of page
  // two; the short last page is not filled up.
  const std::vector<std::string> expected = {
      "{\r\n  aBbcb d\r\n",
      "         xUy\r\nu",
      "  p   q\r\n\r\n",
      "\r\n  enBd\r\nb}",
  };
  EXPECT_EQ(Job(1, 4), expected);
}

TEST_F(Printing, PageEndsOnlyWhenPagesHoldText) {
  struct Case {
    int page_length, top, bottom;
    std::string stream;
  };
  // Length 4 less two margin lines leaves two text lines, so a page ends after b. Lengths 2 and 1
  // leave 0 and -1: the top margin is sent once and no page end follows.
  const Case cases[] = {
      {4, 1, 1, "\r\na\r\nb\r\n\r\n\r\nc\r\n"},
      {2, 1, 1, "\r\na\r\nb\r\nc\r\n"},
      {1, 1, 1, "\r\na\r\nb\r\nc\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_length);
    CallFn("CW_PRN_INI", {Texts({}), Texts({}), Numbers({0, c.page_length, c.top, 0, c.bottom})});
    Put(1, MakeLine("a\r"));
    Put(2, MakeLine("b\r"));
    Put(3, MakeLine("c\x04"));
    EXPECT_EQ(Joined(Job(1, 3)), c.stream);
  }
}

TEST_F(Printing, CodesAreCutPaddedAndSendZeroFor255) {
  // The 19-character code is cut to 16. The number list stops after the page length, and the
  // stream below shows no margins.
  CallFn("CW_PRN_INI", {Texts({"\x1b\xff", "0123456789abcdefXYZ"}), Texts({"\x1b\xff!"}), Numbers({0, 60})});
  EXPECT_EQ(ed.ctx.printer_on_codes[1][15], 'f');
  EXPECT_EQ(ed.ctx.printer_on_codes[2][0], 0) << "a missing element leaves the field empty";
  Put(1, MakeLine("x\x04", {1, 0}));
  // 2 + 16 + 1 + 2 + 3 bytes make 24; the length is given because the text holds NULs. The literal
  // is split after \0, or the digits that follow would be read as part of the octal escape. No off
  // code follows the x, since that element is missing.
  EXPECT_EQ(Joined(Job(1, 1)), std::string("\x1b\0" "0123456789abcdefx\r\n\x1b\0!", 24));
}

TEST_F(Printing, LineEndsAtReturnEndMarkAndTextWidth) {
  SetUpPrinter(60, 0, 0, 0);
  // The literal is split because c and d are hex digits and would extend the escape. Printing
  // stops at the first 0xFB, CR or \x04, so cd is not sent.
  Put(1, MakeLine("ab\xfb" "cd\r"));
  Put(2, MakeLine("ab\x04" "cd\r"));
  // This line has no CR. Its final space is not printed, and seven spaces bring abc to end at
  // column 10.
  LineBuffer soft = MakeLine("abc ", {}, kAlignRight);
  Put(3, soft);
  Put(4, MakeLine("x\x04"));
  EXPECT_EQ(Job(1, 4), (std::vector<std::string>{"{ab\r\n", "ab\r\n", "       abc\r\n", "x\r\n}"}));
}

class LongLines : public Printing {
 protected:
  LongLines() : Printing(200) {}
};

TEST_F(LongLines, ComeInPiecesThatJoinToTheWholeLine) {
  SetUpPrinter(60, 0, 3, 0);
  std::string text(200, 'w');
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = ' ';
  // A different last letter shows that the end of the line was not lost where the pieces join.
  text[199] = 'z';
  Put(1, MakeLine(text));
  Put(2, MakeLine("\x04"));
  const std::vector<std::string> pieces = Job(1, 2);
  ASSERT_EQ(pieces.size(), 3u);
  // The line needs 1 + 3 + 200 + 2 = 206 bytes, so it comes as 128 and 78.
  EXPECT_EQ(pieces[0].size(), 128u);
  EXPECT_EQ(pieces[0] + pieces[1], "{   " + text + "\r\n") << "spaces shown as 250 print as spaces";
  EXPECT_EQ(pieces[2], "   \r\n}");
}

TEST_F(LongLines, ContinuedPieceSwitchesAttributesOnAfresh) {
  SetUpPrinter(60, 0, 0, 0);
  Put(1, MakeLine(std::string(150, 'k') + "\r", std::vector<std::uint8_t>(150, 1)));
  const std::vector<std::string> pieces = Job(1, 1);
  ASSERT_EQ(pieces.size(), 2u);
  // The two code bytes count towards the 128, which leaves room for 126 letters. The piece ends
  // without an off code, and the remaining 24 letters start with the on code again.
  EXPECT_EQ(pieces[0], "{B" + std::string(126, 'k'));
  EXPECT_EQ(pieces[1], "B" + std::string(24, 'k') + "\r\nb}");
}

TEST_F(Printing, PieceInsideALineKeepsTheBufferLength) {
  ed.ctx.text_width = 150;
  // The array from the fixture was built for width 10, so it is replaced after the width changes.
  lines = testing::BlankLineArray(ed.ctx, 3);
  SetUpPrinter(60, 0, 0, 0);
  Put(1, MakeLine(std::string(140, 'k') + "\r"));
  CallFn("CW_PRN_STA", {1, 1});
  host::Value buf = host::Value::Text(std::string(600, '.'));
  EXPECT_EQ(AsInt(CallFn("C_PRN_COPY", {lines, Arg::Ref(buf)})), 128);
  // A piece that stops inside a line leaves the script's text at its old length, with the bytes
  // behind the piece untouched.
  EXPECT_EQ(buf.text().size(), 600u);
  EXPECT_EQ(buf.text()[128], '.');
  host::Value small = host::Value::Text("");
  // "{" and 127 letters went out first; 13 letters, CR LF and "}" remain. With this last piece an
  // empty buffer comes back exactly 16 bytes long.
  EXPECT_EQ(AsInt(CallFn("C_PRN_COPY", {lines, Arg::Ref(small)})), 16);
  EXPECT_EQ(small.text(), std::string(13, 'k') + "\r\n}");
}

}  // namespace
}  // namespace bureau::editor

namespace bureau::editor {
namespace {

TEST_F(Printing, PrintColumnOutsideTheRowStartsAtTheFirstCell) {
  CallFn("CW_PRN_INI", {Texts({}), Texts({}), Numbers({0, 60, 0, 0, 0})});
  Put(1, MakeLine("Hi\r"));
  CallFn("CW_PRN_STA", {1, 1});
  for (int col : {0, -5}) {
    // Both fields are set again in each round, because the copy of the round before has moved them
    // on.
    ed.ctx.print_line = 1;
    ed.ctx.print_col = static_cast<std::int16_t>(col);  // as if no job had been started
    host::Value buf = host::Value::Text(std::string(600, '.'));
    const auto n = AsInt(CallFn("C_PRN_COPY", {lines, Arg::Ref(buf)}));
    EXPECT_EQ(buf.text().substr(0, static_cast<std::size_t>(n)), "Hi\r\n");
  }
}

}  // namespace
}  // namespace bureau::editor

namespace bureau::editor {
namespace {

// Line 32,767 is the last a 16-bit line number reaches: a job that ends
// there ends, whether it starts there or before.
TEST_F(Printing, AJobEndingOnLine32767Ends) {
  // The fixture's 21 elements do not reach this far.
  lines = testing::BlankLineArray(ed.ctx, 32767);
  SetUpPrinter(60, 0, 0, 0);
  Put(32766, MakeLine("y\r"));
  Put(32767, MakeLine("z\x04"));
  EXPECT_EQ(Job(32767, 32767), std::vector<std::string>{"{z\r\n}"});
  // An endless job would run into the guard in Job and fail there instead of hanging.
  EXPECT_EQ(Job(32766, 32767), (std::vector<std::string>{"{y\r\n", "z\r\n}"}));
}

}  // namespace
}  // namespace bureau::editor
