// Painting the emulated screen on a surface: only changed cells are sent,
// the cursor follows, a small terminal gets a message until it grows.
#include "terminal/screen_painter.h"

#include <gtest/gtest.h>

#include "terminal/presenter.h"

namespace bureau::app {
namespace {

using platform::TextScreen;

constexpr int kCells = 25 * 80;

TEST(ScreenPainter, SendsOnlyTheCellsThatChanged) {
  TextScreen screen;
  screen.Clear();
  MemorySurface surface(25, 80);
  ScreenPainter painter(surface);
  ASSERT_TRUE(painter.Paint(screen));
  EXPECT_EQ(painter.cells_sent(), static_cast<std::size_t>(kCells));
  EXPECT_TRUE(painter.Paint(screen));
  EXPECT_EQ(painter.cells_sent(), static_cast<std::size_t>(kCells));

  screen.Put(0, 0, 1, 0x07);        // the face of byte 1
  screen.Put(3, 10, 0x84, 0x1F);    // an umlaut in another colour
  screen.Put(24, 79, 201, 0x07);    // the bottom right corner
  screen.Put(5, 5, ' ', 0x70);      // only the colour changes
  painter.Paint(screen);
  EXPECT_EQ(painter.cells_sent(), static_cast<std::size_t>(kCells + 4));
  EXPECT_EQ(surface.RowText(0), "\u263A");
  EXPECT_EQ(surface.RowText(3), std::string(10, ' ') + "\u00e4");
  EXPECT_EQ(surface.RowText(24), std::string(79, ' ') + "\u2554");
  EXPECT_EQ(surface.ColourAt(3, 10), 0x1F);
  EXPECT_EQ(surface.ColourAt(5, 5), 0x70);

  painter.Invalidate();
  painter.Paint(screen);
  EXPECT_EQ(painter.cells_sent(), static_cast<std::size_t>(2 * kCells + 4));
}

TEST(ScreenPainter, TheCursorFollowsTheScreensAndHides) {
  TextScreen screen;
  MemorySurface surface(25, 80);
  ScreenPainter painter(surface);
  screen.cursor_row = 7;
  screen.cursor_col = 33;
  painter.Paint(screen);
  EXPECT_EQ(surface.cursor_row(), 7);
  EXPECT_EQ(surface.cursor_col(), 33);
  EXPECT_TRUE(surface.cursor_visible());
  screen.cursor_visible = false;
  painter.Paint(screen);
  EXPECT_FALSE(surface.cursor_visible());
}

TEST(ScreenPainter, ASmallTerminalGetsAMessageUntilItGrows) {
  TextScreen screen;
  screen.Clear();
  screen.Put(0, 0, 'A', 0x07);
  screen.Put(24, 79, 'Z', 0x07);
  MemorySurface surface(20, 60);
  ScreenPainter painter(surface);
  EXPECT_FALSE(painter.Paint(screen));
  EXPECT_EQ(painter.cells_sent(), 0u);
  EXPECT_NE(surface.RowText(0).find("zu klein: 60\u00d720"), std::string::npos) << surface.RowText(0);
  EXPECT_NE(surface.RowText(1).find("80\u00d725"), std::string::npos);
  EXPECT_FALSE(surface.cursor_visible());

  surface.Resize(25, 79);  // one column short is still too small
  EXPECT_FALSE(painter.Paint(screen));
  EXPECT_NE(surface.RowText(0).find("25"), std::string::npos);

  surface.Resize(30, 100);  // larger: the screen at the top left
  EXPECT_TRUE(painter.Paint(screen));
  EXPECT_EQ(painter.cells_sent(), static_cast<std::size_t>(kCells));
  EXPECT_EQ(surface.RowText(0), "A");
  EXPECT_EQ(surface.RowText(24), std::string(79, ' ') + "Z");
  EXPECT_EQ(surface.RowText(25), "");

  surface.Resize(10, 40);  // and smaller again
  EXPECT_FALSE(painter.Paint(screen));
  surface.Resize(25, 80);
  EXPECT_TRUE(painter.Paint(screen));
  EXPECT_EQ(painter.cells_sent(), static_cast<std::size_t>(2 * kCells));
}

TEST(ScreenDump, TextAndColours) {
  TextScreen screen;
  screen.Clear();
  screen.Put(0, 0, 'H', 0x1F);   // bright white on blue
  screen.Put(0, 1, 0x81, 0x84);  // red on black, blinking
  screen.Put(1, 3, 3, 0x07);     // a heart
  const std::string text = DumpScreen(screen, false);
  EXPECT_EQ(text.substr(0, text.find("\n\n")), "H\u00fc\n   \u2665");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  const std::string ansi = DumpScreen(screen, true);
  EXPECT_EQ(ansi.substr(0, ansi.find('\n')), "\x1b[0;97;44mH\x1b[0;31;40;5m\u00fc\x1b[0m");
}

TEST(HeadlessPresenter, HandsOutTheKeysThenNothing) {
  TextScreen screen;
  HeadlessPresenter presenter({Key{"a", 97}, Key{"<Enter>", 13}});
  screen.Put(2, 2, 'x', 0x07);
  EXPECT_EQ(presenter.ReadKey(screen, -1), (Key{"a", 97}));
  EXPECT_EQ(presenter.surface().RowText(2), "  x");  // the screen was shown first
  EXPECT_EQ(presenter.ReadKey(screen, 0), (Key{"<Enter>", 13}));
  EXPECT_FALSE(presenter.ReadKey(screen, 10));
  EXPECT_FALSE(presenter.ReadKey(screen, -1));
}

}  // namespace
}  // namespace bureau::app
