// Host terminal operations on the emulated screen, checked cell by cell.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/test_runtime.h"
#include "host/host.h"
#include "platform/text_screen.h"

namespace bureau::host {
namespace {


using platform::ColourByteFromSetting;
using platform::SettingFromColourByte;

// The screen belongs to the shared runtime, so each test starts by clearing what the one before
// left on it. TearDown sets the size back to 25 x 80, which the tests count on. Rows and columns
// count from 0.
class HostTerminal : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestRuntime().screen().Clear(); }
  void TearDown() override { testing::TestRuntime().screen().Resize(25, 80); }
  static std::string Row(int r, int from, int count) { return testing::TestRuntime().screen().RowText(r).substr(from, count); }
  static std::uint8_t ColourAt(int r, int c) { return testing::TestRuntime().screen().ColourAt(r, c); }
  // Lets a test give a colour as one byte, the foreground in the low four bits and the background
  // above them: 0x1E is 14, bright yellow, on 1, blue.
  static void SetColourByte(std::uint8_t b) { HostSetColour(testing::TestRuntime(), SettingFromColourByte(b)); }
};

TEST_F(HostTerminal, ScreenSizeAndCursor) {
  int rows, cols;
  HostScreenSize(testing::TestRuntime(), rows, cols);
  EXPECT_EQ(rows, 25);
  EXPECT_EQ(cols, 80);
  EXPECT_EQ(HostMaxRow(testing::TestRuntime()), 24);
  EXPECT_EQ(HostMaxCol(testing::TestRuntime()), 79);
  HostSetCursor(testing::TestRuntime(), 3, 7);
  int r, c;
  HostGetCursor(testing::TestRuntime(), r, c);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 7);
}

TEST_F(HostTerminal, WriteAtUsesTheColourAndCutsAtTheRowEnd) {
  SetColourByte(0x1E);
  // Columns 76 to 79 take four of the six characters; "ef" is dropped.
  HostWriteAt(testing::TestRuntime(), 2, 76, "abcdef", 6);
  EXPECT_EQ(Row(2, 76, 4), "abcd");
  EXPECT_EQ(ColourAt(2, 76), 0x1E);
  EXPECT_EQ(Row(3, 0, 2), "  ");  // nothing wrapped onto the next row
  HostWriteAt(testing::TestRuntime(), 5, 1, "xy", 2);
  int r, c;
  HostGetCursor(testing::TestRuntime(), r, c);
  EXPECT_EQ(r, 5);
  // The cursor ends just behind the last character written: 1 + 2 = 3.
  EXPECT_EQ(c, 3);
  HostWriteAt(testing::TestRuntime(), -1, 0, "zz", 2);  // off the screen: ignored
  HostWriteAt(testing::TestRuntime(), 30, 0, "zz", 2);
}

TEST_F(HostTerminal, RepeatChar) {
  SetColourByte(0x70);
  // Of the five stars only two fit, in columns 78 and 79.
  HostRepeatChar(testing::TestRuntime(), 1, 78, '*', 5);
  EXPECT_EQ(Row(1, 77, 3), " **");
  EXPECT_EQ(ColourAt(1, 79), 0x70);
  EXPECT_EQ(Row(2, 0, 3), "   ");
}

TEST_F(HostTerminal, ScrollUpDownAndClear) {
  // Rows 0 to 4 become "aaa" to "eee", so that a letter tells which row it came from.
  for (int r = 0; r < 5; ++r) HostWriteAt(testing::TestRuntime(), r, 0, std::string(3, static_cast<char>('a' + r)).c_str(), 3);
  SetColourByte(0x17);
  // The corners are top, left, bottom and right, all included, and a positive count moves the text
  // up. Row 0 gets "cc" from row 2 but keeps its own 'a' in column 2.
  HostScrollRegion(testing::TestRuntime(), 0, 0, 4, 1, 2);  // only columns 0 and 1 move
  EXPECT_EQ(Row(0, 0, 3), "cca");
  EXPECT_EQ(Row(2, 0, 3), "eec");
  EXPECT_EQ(Row(3, 0, 3), "  d");
  // The rows emptied by the move take the colour now in force, not the one they had.
  EXPECT_EQ(ColourAt(4, 0), 0x17);
  HostScrollRegion(testing::TestRuntime(), 0, 0, 4, 1, -1);
  EXPECT_EQ(Row(0, 0, 2), "  ");
  EXPECT_EQ(Row(1, 0, 2), "cc");
  // A count of 0 blanks the whole region instead of leaving it as it is.
  HostScrollRegion(testing::TestRuntime(), 0, 0, 4, 2, 0);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Row(r, 0, 3), "   ");
  HostScrollRegion(testing::TestRuntime(), -5, -5, 100, 200, 1);  // clipped to the screen, no crash
}

TEST_F(HostTerminal, BoxWithAndWithoutFill) {
  HostWriteAt(testing::TestRuntime(), 2, 2, "xxxxx", 5);
  // The eight characters run clockwise from the top left corner: corners are 1, 3, 5 and 7, the
  // sides between them 2, 4, 6 and 8. A ninth one fills the inside.
  HostDrawBox(testing::TestRuntime(), 1, 1, 3, 5, "12345678");
  EXPECT_EQ(Row(1, 1, 5), "12223");
  EXPECT_EQ(Row(2, 1, 5), "8xxx4");  // no ninth character: the inside stays
  EXPECT_EQ(Row(3, 1, 5), "76665");
  int r, c;
  HostGetCursor(testing::TestRuntime(), r, c);
  // The cursor ends on the first cell inside the frame, one row and one column in from the corner
  // at 1, 1.
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 2);
  HostDrawBox(testing::TestRuntime(), 1, 1, 3, 5, "12345678.");
  EXPECT_EQ(Row(2, 1, 5), "8...4");
  HostDrawBox(testing::TestRuntime(), 20, 75, 30, 90, "123456789");  // reaches off the screen: clipped
  // The right corner belongs to column 90, so column 79 still shows the top side, '2'. The box is
  // cut off, not made smaller to fit.
  EXPECT_EQ(Row(20, 75, 5), "12222");
}

TEST_F(HostTerminal, RegionSaveRestoreRoundTrip) {
  // The seed is fixed, so a failure comes back with the same screen.
  std::mt19937 rng(7);
  for (std::size_t i = 0; i < testing::TestRuntime().screen().video_bytes(); ++i) testing::TestRuntime().screen().video()[i] = static_cast<std::uint8_t>(rng());
  const std::vector<std::uint8_t> before(testing::TestRuntime().screen().video(), testing::TestRuntime().screen().video() + testing::TestRuntime().screen().video_bytes());
  const ScreenRegion region{3, 10, 7, 30};
  std::size_t bytes = 0;
  HostRegionSize(testing::TestRuntime(), region, bytes);
  // Both ends are included: rows 3 to 7 are 5, columns 10 to 30 are 21, and a cell takes two
  // bytes, 210 in all.
  ASSERT_EQ(bytes, 5u * 21u * 2u);
  std::vector<std::uint8_t> saved(bytes);
  HostSaveRegion(testing::TestRuntime(), region, saved.data());
  // Blanks the whole screen, so that what stands inside the region afterwards can only come from
  // the saved bytes.
  HostScrollRegion(testing::TestRuntime(), 0, 0, 24, 79, 0);
  HostRestoreRegion(testing::TestRuntime(), region, saved.data());
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const bool inside = r >= 3 && r <= 7 && c >= 10 && c <= 30;
      // Cells lie row by row, the character first and its colour behind it: row 3, column 10
      // starts at (3 * 80 + 10) * 2 = 500.
      const std::size_t at = (static_cast<std::size_t>(r) * 80 + static_cast<std::size_t>(c)) * 2;
      if (inside) {
        ASSERT_EQ(testing::TestRuntime().screen().video()[at], before[at]);
        ASSERT_EQ(testing::TestRuntime().screen().video()[at + 1], before[at + 1]);
      } else {
        ASSERT_EQ(testing::TestRuntime().screen().CharAt(r, c), ' ');
      }
    }
  // The bottom row lies above the top one, so the region is empty.
  HostRegionSize(testing::TestRuntime(), {5, 5, 4, 5}, bytes);
  EXPECT_EQ(bytes, 0u);
}

TEST_F(HostTerminal, RegionReachingOffTheScreenStaysInside) {
  const ScreenRegion region{23, 78, 26, 81};  // 4 x 4, partly off the screen
  std::size_t bytes = 0;
  HostRegionSize(testing::TestRuntime(), region, bytes);
  // The filling is no blank, so a cell that the save skipped would show.
  std::vector<std::uint8_t> saved(bytes, 0xAA);
  HostSaveRegion(testing::TestRuntime(), region, saved.data());
  // Cells off the screen keep their place in the buffer: column 80 is the third cell of the first
  // row, at byte 2 * 2 = 4.
  EXPECT_EQ(saved[2 * 2], ' ');  // column 80 of row 23 reads as a blank
  EXPECT_EQ(saved[2 * 2 + 1], 0x07);
  std::fill(saved.begin(), saved.end(), 'Z');
  HostRestoreRegion(testing::TestRuntime(), region, saved.data());
  // The last cell of the screen is still written, although its neighbours to the right and below
  // are off it.
  EXPECT_EQ(testing::TestRuntime().screen().CharAt(24, 79), 'Z');
}

TEST_F(HostTerminal, ColourSettingAndColourByte) {
  // A setting starts with red, green and blue of the foreground, then flags, then the same three
  // for the background. In the byte, blue is 1, green 2 and red 4, with the background 16 times
  // that. Flag 32 adds 8 for bright and flag 128 adds 0x80 for blinking, so blinking red is 0x80 +
  // 4 = 0x84.
  struct Case {
    platform::ColourSetting setting;
    std::uint8_t byte;
  } cases[] = {
      {{255, 255, 255, 0, 0, 0, 0, 0}, 0x07},
      {{255, 255, 255, 32, 0, 0, 255, 0}, 0x1F},        // bright white on blue
      {{255, 255, 0, 32, 0, 0, 255, 0}, 0x1E},          // bright red+green (yellow) on blue
      {{0, 0, 0, 0, 255, 255, 255, 0}, 0x70},           // black on white
      {{255, 0, 0, 128, 0, 0, 0, 0}, 0x84},             // blinking red
      {{0, 0, 255, 64, 0, 0, 0, 0}, 0x01},              // underline is blue
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourByteFromSetting(c.setting), c.byte);
  }
  // Only this direction can hold for every value: a setting has eight numbers and the byte just
  // 256 states, so different settings must share a byte.
  for (int b = 0; b < 256; ++b) {
    ASSERT_EQ(ColourByteFromSetting(SettingFromColourByte(static_cast<std::uint8_t>(b))), b);
  }
  // The host keeps the setting exactly as it was set.
  const platform::ColourSetting underline{0, 0, 255, 64, 0, 0, 0, 0};
  HostSetColour(testing::TestRuntime(), underline);
  platform::ColourSetting got{};
  HostGetColour(testing::TestRuntime(), got);
  EXPECT_EQ(got, underline);
}

}  // namespace
}  // namespace bureau::host
