// The line-breaking rule and the carry-buffer layout functions, called as a
// script calls them on line arrays built by the fixture.
#include "editor/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/layout_fixture.h"

namespace bureau::editor {
namespace {

using testing::CellsOf;

struct FitCase {
  const char* name;
  std::string text;  // \t tab, \r hard line end, \x04 end of text
  int width;
  std::uint8_t alignment;
  std::vector<std::uint8_t> stops;
  int tab_width;
  int kept, display, spaces;
};

TEST(FitLine, BreaksAfterTheLastBreakThatFits) {
  const std::vector<FitCase> cases = {
      {"two words and their space", "abc def ghi", 20, 1, {}, 1, 8, 8, 2},
      {"a long word is cut hard", std::string(25, 'x'), 20, 1, {}, 1, 20, 20, 0},
      {"hard line end ends the line", "abcd\refgh ij", 20, 1, {}, 1, 5, 5, 0},
      {"end of text ends the line", "ab \x04", 20, 1, {}, 1, 4, 4, 1},
      {"tab to the stop at column 10", "\tabc def", 20, 1, {10, 20}, 1, 5, 13, 1},
      {"hyphen stays at the line end", "abc-def-", 20, 1, {}, 1, 8, 8, 0},
      {"trailing space is counted", "ab cd ", 20, 1, {}, 1, 6, 6, 2},
      {"break that does not fit is not taken", "abcdefgh ij", 8, 1, {}, 1, 8, 8, 0},
      {"space exactly at the width", "abcdefg hij", 8, 1, {}, 1, 8, 8, 1},
      {"word behind a tab moves on", "ab\tcdefghij", 12, 1, {10}, 1, 3, 9, 0},
      {"space pushed past the width by a tab", "a\tb c", 10, 1, {10}, 1, 2, 9, 0},
      {"space just fits behind a tab", "a\tb c", 11, 1, {10}, 1, 4, 11, 1},
      {"fixed tab width off the left alignment", "a\tb c", 20, 2, {10}, 4, 4, 7, 1},
      {"tab without a greater stop does not fill", "ab\tc ", 20, 1, {2}, 1, 5, 5, 1},
      {"tab that cannot follow a word cuts before it", std::string(17, 'a') + "\tbb", 20, 1, {25}, 1, 17, 17, 0},
      {"lone tab that cannot fit stays alone", "\tab", 20, 1, {30}, 1, 1, 29, 0},
      {"width 0 breaks as width 1", "ab", 0, 1, {}, 1, 1, 1, 0},
      {"width above 254 breaks as 254", std::string(255, 'z'), 255, 1, {}, 1, 254, 254, 0},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditorContext ctx;
    ctx.text_width = static_cast<std::uint8_t>(c.width);
    ctx.tab_width = static_cast<std::uint8_t>(c.tab_width);
    for (std::size_t s = 0; s < c.stops.size(); ++s) ctx.tab_stops[s] = c.stops[s];
    const std::vector<TextCell> cells = CellsOf(c.text);
    std::uint8_t count = static_cast<std::uint8_t>(cells.size());
    std::uint8_t display = 0;
    const int spaces = FitLine(ctx, cells.data(), count, display, c.alignment);
    EXPECT_EQ(count, c.kept);
    EXPECT_EQ(display, c.display);
    EXPECT_EQ(spaces, c.spaces);
  }
}

TEST(FitLine, WorksInPlaceOnAWorkCopy) {
  EditorContext ctx;
  ctx.text_width = 10;
  LineBuffer line;
  const auto cells = CellsOf("one two three");
  for (std::size_t k = 0; k < cells.size(); ++k) line.set_cell(static_cast<int>(k + 1), cells[k]);
  line.cell_count() = static_cast<std::uint8_t>(cells.size());
  FitLineInPlace(ctx, line, kAlignJustified);
  EXPECT_EQ(line.cell_count(), 8);
  EXPECT_EQ(line.display_len(), 8);
  EXPECT_EQ(line.gap_count(), 2);

  // A run that starts late in the buffer never reads past cell 255.
  std::uint8_t count = 200;
  std::uint8_t display = 0;
  FitLine(ctx, line, 250, count, display, kAlignLeft);
  EXPECT_LE(count, 6);
}

}  // namespace
}  // namespace bureau::editor
