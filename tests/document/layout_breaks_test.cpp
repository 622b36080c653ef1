// Laying a text out with the layout driver does not depend on where its
// lines were broken before: a text stored a cell a line, in lines of random
// length, or laid out for another width first comes out the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "document/layout_driver.h"
#include "editor/context.h"
#include "editor/line_store.h"
#include "support/layout_fixture.h"

namespace bureau::document {
namespace {

using editor::EditorContext;
using editor::TextCell;
using testing::LayoutSetup;
using testing::LineOf;
using testing::TestEditor;

// The cell texts of lines 1..line_count.
std::vector<std::string> Texts(LayoutDriver& driver, const EditorContext& ctx) {
  std::vector<std::string> out;
  for (int i = 1; i <= ctx.line_count; ++i) out.push_back(testing::TextAt(driver.lines(), i));
  return out;
}

// A driver over the lines given, stored as they are (not laid out) and
// followed by blank elements up to the capacity.
LayoutDriver Unlaid(EditorContext& ctx, const std::vector<std::vector<TextCell>>& lines) {
  host::Value array = host::Value::NewArray(0);
  auto& items = array.array()->items;
  for (const std::vector<TextCell>& cells : lines) items.push_back(LineOf(ctx, cells));
  while (items.size() < static_cast<std::size_t>(ctx.line_capacity) + 1) {
    items.push_back(host::Value::Text(std::string(editor::LineStringSize(ctx), '\0')));
  }
  ctx.line_count = static_cast<std::int16_t>(lines.size());
  return LayoutDriver(bureau::testing::TestRuntime(), std::move(array));
}

// The lines of a layout depend on the text and the width alone, and every
// cell is kept in order.
TEST(LayoutDriver, LayoutDependsOnTheTextAloneNotOnItsOldBreaks) {
  std::mt19937 rng(5);
  auto rand = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int width = 4 + rand(30);
    std::string text;
    for (int p = 0, paragraphs = 1 + rand(4); p < paragraphs; ++p) {
      for (int w = 0, words = 1 + rand(15); w < words; ++w) {
        text += std::string(static_cast<std::size_t>(1 + rand(width + 3)), static_cast<char>('a' + rand(26)));
        if (w + 1 < words) text += "   -\t"[rand(5)];
      }
      text += p + 1 == paragraphs ? '\x04' : '\r';
    }
    const std::vector<TextCell> cells = testing::CellsOf(text);
    std::vector<std::vector<TextCell>> pieces, singles;
    for (std::size_t at = 0; at < cells.size();) {
      const std::size_t n = std::min<std::size_t>(1 + static_cast<std::size_t>(rand(width + 1)), cells.size() - at);
      pieces.emplace_back(cells.begin() + static_cast<long>(at), cells.begin() + static_cast<long>(at + n));
      at += n;
    }
    for (const TextCell& c : cells) singles.push_back({c});
    // Room for the text a cell a line.
    TestEditor ed(LayoutSetup(width, static_cast<int>(cells.size()) + 1));
    ed.ctx.tab_stops = {5, 9, 14, 22};

    LayoutDriver one_a_line = Unlaid(ed.ctx, singles);
    one_a_line.LayOutRange(1, ed.ctx.line_count);
    const std::vector<std::string> expected = Texts(one_a_line, ed.ctx);
    std::string joined;
    for (const std::string& line : expected) joined += line;
    ASSERT_EQ(joined, text);
    ASSERT_EQ(ed.ctx.carry_count, 0);

    LayoutDriver pieced = Unlaid(ed.ctx, pieces);
    pieced.LayOutRange(1, ed.ctx.line_count);
    ASSERT_EQ(Texts(pieced, ed.ctx), expected);
    ed.ctx.text_width = static_cast<std::uint8_t>(4 + rand(30));
    pieced.LayOutRange(1, ed.ctx.line_count);
    ed.ctx.text_width = static_cast<std::uint8_t>(width);
    pieced.LayOutRange(1, ed.ctx.line_count);
    ASSERT_EQ(Texts(pieced, ed.ctx), expected) << "after a layout for width " << width;
  }
}

}  // namespace
}  // namespace bureau::document
