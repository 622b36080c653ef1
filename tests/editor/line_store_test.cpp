// The text store: the one cell reader over stored bytes of any length, and
// the routines on a memory store agreeing with the natives on the host's
// line array.
#include "editor/line_store.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "editor/context.h"
#include "editor/formats.h"
#include "editor/layout.h"
#include "editor/marking.h"
#include "editor/render.h"
#include "editor/search.h"
#include "editor/typing.h"
#include "support/document.h"

namespace bureau::editor {
namespace {

using testing::AsInt;
using testing::CallFn;
using testing::EditorSetup;
using testing::LineSpec;
using testing::TestEditor;

// Checks the editor's line storage from the bottom up: reading cells from byte strings cut at
// different lengths, storing and resizing elements in memory, then whole editing routines. The
// first three tests use small fixed inputs. The last runs random edits twice, through the natives
// on a host array and through the routines on a memory store. After each step it compares results,
// context fields and stored bytes, so both sides must start from the same lines and receive the
// same arguments.
TEST(LineView, ReadsWhatTheBytesHoldAndZeroBeyond) {
  // Header: 2 cells claimed; cell 1 ('a', 5) at bytes 8-9, cell 2 ('b', 6)
  // at bytes 10-11.
  const std::string whole("\x02\x02\x00\x01\x00\x00\x00\x00" "a\x05" "b\x06", 12);
  // size is how much of the 12 bytes the view gets. Cell k sits at bytes 6 + 2k and 7 + 2k, so 11
  // bytes hold (11 - 8) / 2 = 1 whole cell and the character of a second.
  struct Case {
    const char* what;
    std::size_t size;
    int stored_cells;
    TextCell cell2;
    std::uint8_t ch2, attr2, last_ch;
  };
  const Case cases[] = {
      {"whole", 12, 2, {'b', 6}, 'b', 6, 'b'},
      {"attribute of cell 2 cut off", 11, 1, {}, 'b', 0, 0},
      {"cell 2 cut off", 10, 1, {}, 0, 0, 0},
      {"header only", 8, 0, {}, 0, 0, 0},
      {"count only", 2, 0, {}, 0, 0, 0},
      {"empty", 0, 0, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LineView view(std::string_view(whole).substr(0, c.size));
    // The claimed count needs just the first two bytes, so it can exceed the cells really stored:
    // at size 2 it is 2 while stored_cells() is 0.
    EXPECT_EQ(view.cell_count(), c.size > 1 ? 2 : 0);
    EXPECT_EQ(view.stored_cells(), c.stored_cells);
    EXPECT_EQ(view.cell(2), c.cell2);
    EXPECT_EQ(view.ch(2), c.ch2) << "a character is read as far as its own byte is there";
    EXPECT_EQ(view.attr(2), c.attr2);
    EXPECT_EQ(view.last_ch(), c.last_ch) << "the last cell counts only when whole";
    // Cells count from 1. By the offset rule, cells 0 and -1 would fall on header bytes 6 and 4,
    // so they must read as empty instead of showing header data.
    for (int k : {-1, 0, 3, 255, 256}) {
      EXPECT_EQ(view.cell(k), TextCell{}) << k;
      EXPECT_EQ(view.ch(k), 0) << k;
    }
  }
  // Only whole cells count when looking for an attribute.
  EXPECT_EQ(LineView(std::string_view(whole)).FindAttr(6), 2);
  // Attribute 6 is byte 11, the one cut off here. The result 0 means not found, which no real cell
  // number can be.
  EXPECT_EQ(LineView(std::string_view(whole).substr(0, 11)).FindAttr(6), 0);
  EXPECT_EQ(LineView(std::string_view(whole)).FindAttr(7), 0);
  // A missing element reads like an empty one.
  EXPECT_EQ(LineView().cell_count(), 0);
  EXPECT_EQ(LineView().cell(1), TextCell{});
}

TEST(MemoryLineStore, StoresLikeTheHostArray) {
  MemoryLineStore lines(3, 20);
  LineBuffer line;
  line.cell_count() = 2;
  line.set_cell(1, {'x', 1});
  line.set_cell(2, {'y', 2});
  // A length of 11 keeps the header, cell 1 and the character of cell 2, but drops that cell's
  // attribute at byte 11.
  EXPECT_TRUE(lines.Store(2, line, 11));
  EXPECT_EQ(lines.View(2).size(), 11u);
  EXPECT_EQ(lines.Cell(2, 1), (TextCell{'x', 1}));
  EXPECT_EQ(lines.Cell(2, 2), TextCell{}) << "cell 2 lies beyond the stored length";
  // There is no address to hand out for a cell that is not stored whole, so callers have to test
  // for null before writing.
  EXPECT_EQ(lines.AttrInPlace(2, 2), nullptr);
  // ASSERT rather than EXPECT, because the next statement writes through this pointer.
  ASSERT_NE(lines.AttrInPlace(2, 1), nullptr);
  *lines.AttrInPlace(2, 1) = 9;
  EXPECT_EQ(lines.Cell(2, 1).attr, 9);
  EXPECT_FALSE(lines.Store(0, line, 20)) << "element 0 would be the array itself";
  EXPECT_FALSE(lines.Store(4, line, 20));
  // A failed load still overwrites the buffer: line held two cells before this call.
  EXPECT_FALSE(lines.Load(4, line));
  EXPECT_EQ(line.cell_count(), 0) << "a missing line loads as zeros";
  EXPECT_TRUE(lines.Load(3, line));
  EXPECT_EQ(lines.Elements(), 3);
}

// Resize leaves what a load and a store of that length leave, in memory and
// in the default way every store has (here a host array's lines).
TEST(LineStore, ResizeLeavesWhatLoadAndStoreLeave) {
  // Against an element of 20 bytes these lengths empty it, shorten it, keep it, grow it, and ask
  // for more than a line buffer holds, which is cut to kLineBufferBytes.
  for (const std::size_t length : {std::size_t{0}, std::size_t{9}, std::size_t{20}, std::size_t{40}, kLineBufferBytes + 5}) {
    SCOPED_TRACE(length);
    MemoryLineStore resized(2, 20), stored(2, 20);
    // Both stores start with the same leftovers, so a difference afterwards can come only from
    // Resize against Load and Store.
    for (MemoryLineStore* lines : {&resized, &stored}) {
      lines->lines[1].bytes.fill(7);  // bytes beyond the element's length read as 0 all the same
      lines->Bytes(1)[3] = 5;
    }
    const std::span<std::uint8_t> bytes = resized.Resize(1, length);
    EXPECT_EQ(bytes.size(), std::min(length, kLineBufferBytes));
    LineBuffer work;
    stored.Load(1, work);
    stored.Store(1, work, length);
    // This compares the whole backing array, not just the stored length, so leftover 7s past the
    // end must be treated alike in both ways.
    EXPECT_EQ(resized.lines[1].bytes, stored.lines[1].bytes);
    EXPECT_EQ(resized.sizes[1], stored.sizes[1]);
    EXPECT_TRUE(resized.Resize(3, length).empty()) << "no element 3";

    // Element 1 is items[0] here. Element 2 holds an integer instead of text, and resizing must
    // turn it into a text of zero bytes.
    host::Value array = host::Value::NewArray(2);
    array.array()->items[0] = host::Value::Text(std::string(20, '\x07'));
    array.array()->items[1] = host::Value::Integer(1);
    testing::ArrayLines host_lines(array);
    EXPECT_EQ(host_lines.Resize(1, length).size(), std::min(length, kLineBufferBytes));
    EXPECT_EQ(host_lines.Resize(2, length).size(), std::min(length, kLineBufferBytes));
    std::string want(std::min(length, kLineBufferBytes), '\0');
    // Old bytes survive up to the shorter of the two lengths: 9 gives nine 7s, 40 gives twenty 7s
    // and then twenty zeros.
    std::fill_n(want.begin(), std::min<std::size_t>(want.size(), 20), '\x07');
    EXPECT_EQ(array.array()->items[0].text(), want);
    EXPECT_EQ(array.array()->items[1].text(), std::string(std::min(length, kLineBufferBytes), '\0'));
    EXPECT_TRUE(host_lines.Resize(3, length).empty());
  }
}

// The context fields an editing step can change.
auto Observed(const EditorContext& c) {
  // A context field missing from this tuple is not compared, so a field that an editing step
  // starts to change has to be added here.
  return std::make_tuple(c.cursor_line, c.cursor_col, c.cursor_attr, c.overwritten_char, c.top_line, c.redraw_from,
                         c.redraw_to, c.scroll_col, c.block_start_line, c.block_start_col, c.block_end_line,
                         c.block_end_col, c.marking_active, c.carry_count, c.carry_alignment, c.tab_width,
                         c.tab_stops, c.cursor_screen_col);
}

// Random editing steps, each once through its native on the host's line
// array and once through its routine on a memory store holding the same
// lines, with a context of its own: the lines (stored lengths included), the
// results and the context fields stay the same throughout.
TEST(LineStore, RoutinesOnAMemoryStoreAgreeWithTheNatives) {
  // The fixed seed repeats the same rounds on each run. Adding, removing or reordering a draw
  // changes all the documents and steps after it.
  std::mt19937 rng(11);
  // Gives 0 to n - 1, so n must be positive.
  auto rand = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const EditorSetup setup{.top = 2, .bottom = 8, .right = 19, .capacity = 40, .width = 24, .visible = 1};
  platform::TextScreen screen;  // beside the runtime's, drawn by the same calls
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::vector<LineSpec> specs;
    const int count = 1 + rand(12);
    for (int i = 1; i <= count; ++i) {
      std::string text;
      // At most 23 characters come before the closing one added below, so a line never exceeds the
      // width of 24 cells.
      for (int n = rand(setup.width); n > 0; --n) text += " ab-,\tcAB."[rand(10)];
      text += i == count ? '\x04' : rand(3) == 0 ? '\r' : ' ';
      std::vector<std::uint8_t> attrs;
      for (std::size_t k = 0; k < text.size(); ++k) attrs.push_back(static_cast<std::uint8_t>(rand(4) == 0 ? rand(4) : 0));
      specs.push_back(LineSpec(text, attrs, static_cast<std::uint8_t>(1 + rand(4))));
    }
    host::Value doc = testing::MakeDocument(specs, setup.width, setup.capacity);
    TestEditor native(setup);
    // Declared before the routine's editor, which works on it. Mark takes this whole state, while
    // the other routines take routine.ctx, and the comparison after a step relies on both being
    // the same context.
    EditorState spare;
    TestEditor routine(setup, spare);
    MemoryLineStore mem(static_cast<int>(doc.array()->items.size()), 0);
    // Copies the elements after the last text line too, since the check after each step covers the
    // full array.
    for (int i = 1; i <= mem.Elements(); ++i) {
      const std::string& bytes = doc.array()->items[static_cast<std::size_t>(i - 1)].text();
      mem.Put(i, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    native.ctx.line_count = routine.ctx.line_count = static_cast<std::int16_t>(count);

    for (int step = 0; step < 60; ++step) {
      const int op = rand(11);
      SCOPED_TRACE("step " + std::to_string(step) + ", operation " + std::to_string(op));
      // All four values are drawn even when the operation ignores them, so every step uses five
      // draws and editing one case does not shift later steps. Columns run from 0 to 25, past both
      // ends of a 24-cell line.
      const int line = 1 + rand(count), col = rand(setup.width + 2), a = rand(30), b = rand(30);
      // Operations without a result leave both at 0; for them the context and the lines carry the
      // check.
      int want = 0, got = 0;
      switch (op) {
        case 0:  // the cursor somewhere
          native.ctx.cursor_line = routine.ctx.cursor_line = static_cast<std::int16_t>(line);
          native.ctx.cursor_col = routine.ctx.cursor_col = static_cast<std::int16_t>(col);
          break;
        case 1:
          CallFn("C_INSERT", {'a' + a % 26, doc});
          TypeInsert(routine.ctx, mem, static_cast<std::uint8_t>('a' + a % 26));
          break;
        case 2:
          want = static_cast<int>(AsInt(CallFn("C_OVERSTRI", {' ' + a, doc})));
          got = TypeOverstrike(routine.ctx, mem, static_cast<std::uint8_t>(' ' + a));
          break;
        case 3:
          CallFn("C_FIND_CUR", {doc});
          FindCursor(routine.ctx, mem);
          break;
        case 4:
          CallFn("C_NEW_ATTR", {doc, a % 4, line, b, col});
          SetAttribute(routine.ctx, mem, line, static_cast<std::uint8_t>(a % 4), b, col);
          break;
        case 5: {
          const int modes[] = {1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 21, 22, 23, 7};
          const int mode = modes[a % 14];
          want = static_cast<int>(AsInt(CallFn("C_MARK", {doc, mode})));
          got = Mark(spare, mem, mode);
          break;
        }
        case 6: {
          // With a = 7 and b = 2 the pattern is "bb", searched backward with 2 as the last
          // argument.
          const std::string pattern = std::string(1, "abAB-,"[a % 6]) + (b % 2 == 0 ? "b" : "");
          const int direction = a % 2 == 0 ? kSearchForward : kSearchBackward;
          want = static_cast<int>(AsInt(CallFn("C_FIND_TEX", {doc, pattern, direction, b % 4})));
          got = FindText(routine.ctx, mem,
                         {reinterpret_cast<const std::uint8_t*>(pattern.data()), pattern.size()}, direction, b % 4);
          break;
        }
        case 7:
          want = static_cast<int>(AsInt(CallFn("C_SET_TAB", {doc, a % 3 - 1, b})));
          got = SetTab(routine.ctx, mem, a % 3 - 1, b);
          break;
        case 8:
          CallFn("C_MOVE_CUR", {doc, 1 + a % 10});
          MoveCursor(routine.ctx, mem, 1 + a % 10);
          break;
        case 9:  // re-breaking the cursor line; the carry is dropped again
          want = static_cast<int>(AsInt(CallFn("C_FORM_L_F", {doc})));
          got = FormFirst(routine.ctx, mem);
          native.ctx.carry_count = routine.ctx.carry_count = 0;
          break;
        case 10:
          CallFn("C_SHOW_MAR", {doc});
          ShowMarked(screen, routine.ctx, mem);
          for (int row = setup.top; row <= setup.bottom; ++row) {
            ASSERT_EQ(screen.RowText(row), testing::TestRuntime().screen().RowText(row)) << "row " << row;
          }
          break;
      }
      // ASSERT ends the test at the first difference, since later steps would build on lines or
      // contexts that no longer match.
      ASSERT_EQ(got, want);
      ASSERT_EQ(Observed(routine.ctx), Observed(native.ctx));
      for (int i = 1; i <= mem.Elements(); ++i) {
        const std::string& bytes = doc.array()->items[static_cast<std::size_t>(i - 1)].text();
        const auto view = mem.View(i).bytes();
        ASSERT_EQ(std::string(view.begin(), view.end()), bytes) << "line " << i;
      }
    }
  }
}

}  // namespace
}  // namespace bureau::editor
