// The line-breaking rule and the carry-buffer layout functions, called as a
// script calls them on line arrays built by the fixture.
#include "editor/layout.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "editor/render.h"
#include "support/layout_fixture.h"
#include "support/native_call.h"

namespace bureau::editor {
namespace {

using testing::Arg;
using testing::ArrayOf;
using testing::AsInt;
using testing::CallFn;
using testing::CellsOf;
using testing::LineAt;
using testing::LayoutSetup;
using testing::TestEditor;
using testing::TextAt;

// The characters waiting in the carry.
std::string CarryText(const EditorContext& ctx) {
  std::string text;
  for (int k = 1; k <= ctx.carry_count; ++k) text += static_cast<char>(ctx.carry_cells[k].ch);
  return text;
}

// Puts the text into the carry.
void FillCarry(EditorContext& ctx, std::string_view text) {
  ctx.carry_count = 0;
  for (const TextCell& c : CellsOf(text)) ctx.carry_cells[++ctx.carry_count] = c;
}

// Twelve ten-letter words, each followed by a space but the last, which the
// hard line end follows, laid out for a width of 44.
std::vector<std::string> TwelveWords() {
  std::vector<std::string> lines(3);
  for (int w = 0; w < 12; ++w) {
    lines[w / 4] += std::string(10, static_cast<char>('a' + w)) + (w == 11 ? "\r" : " ");
  }
  return lines;
}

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

// The rule written out plainly, step by step, for comparison; `tab_cut` is
// set when a tab that does not fit ends the scan before any break was kept
// (the one case the editor's rule handles differently, see FitLine).
struct PlainFit {
  int kept, display, spaces;
  bool tab_cut = false;
};
PlainFit PlainRule(const EditorContext& ctx, const std::vector<TextCell>& cells, std::uint8_t alignment) {
  const int w = ctx.text_width;
  const int n = std::min<int>(static_cast<int>(cells.size()), w);
  PlainFit r{n, 0, 0};
  int fill = 0;
  bool broke = false;
  for (int i = 1; i <= n; ++i) {
    const std::uint8_t ch = cells[static_cast<std::size_t>(i - 1)].ch;
    if (ch == kTab) {
      const int d = TabFill(ctx, i + fill, alignment);
      if (i + fill + d > w) {
        r.tab_cut = !broke;
        break;
      }
      r.kept = i;
      fill += d;
      broke = true;
    } else if (ch == kSpace || ch == kHyphen || IsParagraphEnd(ch)) {
      if (i + fill > w) break;
      r.kept = i;
      broke = true;
      if (ch == kSpace) ++r.spaces;
      if (IsParagraphEnd(ch)) break;
    }
  }
  r.display = r.kept + fill;
  return r;
}

struct Fit {
  int count, display, spaces;
  bool operator==(const Fit&) const = default;
};

// FitLine through each of its ways in: cells, plain characters, and a work
// copy's cells from `first_cell` on.
std::vector<Fit> FitEveryWay(const EditorContext& ctx, const std::vector<TextCell>& cells, int first_cell,
                             std::uint8_t alignment) {
  std::vector<Fit> fits;
  const auto fit = [&](auto&& call) {
    std::uint8_t count = static_cast<std::uint8_t>(cells.size());
    std::uint8_t display = 0;
    const int spaces = call(count, display);
    fits.push_back({count, display, spaces});
  };
  fit([&](std::uint8_t& count, std::uint8_t& display) {
    return FitLine(ctx, cells.data(), count, display, alignment);
  });
  std::vector<std::uint8_t> chars;
  for (const TextCell& c : cells) chars.push_back(c.ch);
  fit([&](std::uint8_t& count, std::uint8_t& display) {
    return FitLine(ctx, chars.data(), count, display, alignment);
  });
  LineBuffer line;
  for (int k = 1; k <= kMaxCells; ++k) line.set_cell(k, {'#', 7});
  for (std::size_t k = 0; k < cells.size(); ++k) line.set_cell(first_cell + static_cast<int>(k), cells[k]);
  fit([&](std::uint8_t& count, std::uint8_t& display) {
    return FitLine(ctx, line, first_cell, count, display, alignment);
  });
  return fits;
}

TEST(FitLine, AgreesWithThePlainRuleOnRandomRuns) {
  std::mt19937 rng(7);
  // Short runs full of tabs, and runs of up to a whole line, many without a
  // tab, which are broken sixteen cells at a time.
  const std::vector<std::uint8_t> with_tabs = {'a', 'b', 'c', 'd', ' ', ' ', '-', kTab, kHardReturn, kEndOfText};
  std::vector<std::uint8_t> prose = {' ', ' ', ' ', ' ', ' ', ' ', '-', kHardReturn, kEndOfText, 0x94, 0xFF, 0};
  prose.resize(prose.size() + 40, 'e');
  int compared = 0;
  for (int round = 0; round < 40000; ++round) {
    const bool long_run = round % 2 == 1;
    const auto& alphabet = long_run ? prose : with_tabs;
    EditorContext ctx;
    ctx.text_width = static_cast<std::uint8_t>(long_run ? 1 + rng() % 254 : 1 + rng() % 30);
    ctx.tab_width = static_cast<std::uint8_t>(1 + rng() % 8);
    int stop = 0;
    for (std::size_t s = 0; s < 4; ++s) {
      stop += 1 + static_cast<int>(rng() % 12);
      ctx.tab_stops[s] = static_cast<std::uint8_t>(stop);
    }
    const auto alignment = static_cast<std::uint8_t>(1 + rng() % 4);
    std::vector<TextCell> cells(long_run ? rng() % 256 : 1 + rng() % 40);
    for (TextCell& c : cells) c = {alphabet[rng() % alphabet.size()], static_cast<std::uint8_t>(rng())};
    // Now and then a tab somewhere in a long run.
    if (long_run && !cells.empty() && rng() % 4 == 0) cells[rng() % cells.size()].ch = kTab;
    const int first_cell = 1 + static_cast<int>(rng() % (kMaxCells - cells.size() + 1));
    const std::vector<Fit> fits = FitEveryWay(ctx, cells, first_cell, alignment);
    ASSERT_EQ(fits[1], fits[0]) << round;
    ASSERT_EQ(fits[2], fits[0]) << round;
    const PlainFit want = PlainRule(ctx, cells, alignment);
    const Fit got = fits[0];
    if (want.tab_cut) {
      // The line ends in front of the tab, or holds the tab alone.
      EXPECT_TRUE(got.count >= 1 && (got.count == 1 || cells[got.count].ch == kTab));
      continue;
    }
    ++compared;
    ASSERT_EQ(got, (Fit{want.kept, std::min(want.display, 255), want.spaces})) << round;
  }
  EXPECT_GT(compared, 20000);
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

TEST(FormLot, CountsTheLinesANewWidthNeeds) {
  TestEditor ed(LayoutSetup(44));
  host::Value doc = ArrayOf(ed.ctx, TwelveWords());
  EXPECT_EQ(AsInt(CallFn("C_FORM_LOT", {Arg::Ref(doc), 1, 3})), 0);
  ed.ctx.text_width = 22;
  EXPECT_EQ(AsInt(CallFn("C_FORM_LOT", {Arg::Ref(doc), 1, 3})), 3);
  ed.ctx.text_width = 80;
  EXPECT_EQ(AsInt(CallFn("C_FORM_LOT", {Arg::Ref(doc), 1, 3})), -1);
  EXPECT_EQ(ed.ctx.carry_count, 0);
  EXPECT_EQ(TextAt(doc, 1), TwelveWords()[0]);  // nothing written
}

TEST(FormLot, BreaksTextOfDifferentAlignmentsApart) {
  TestEditor ed(LayoutSetup(20));
  host::Value doc = ArrayOf(ed.ctx, {"aaa bbb ", "ccc\r"});
  EXPECT_EQ(AsInt(CallFn("C_FORM_LOT", {Arg::Ref(doc), 1, 2})), -1);  // one line would do
  host::Value mixed = ArrayOf(ed.ctx, {"aaa bbb ", "ccc\r"});
  CallFn("C_NEW_FORN", {Arg::Ref(mixed), 2, 2});
  EXPECT_EQ(AsInt(CallFn("C_FORM_LOT", {Arg::Ref(mixed), 1, 2})), 0);
}

TEST(FormLot, ReadsLongRangesInPieces) {
  // Forty lines of 254 cells without a break: each stays a line of its own.
  TestEditor ed(LayoutSetup(254));
  std::vector<std::string> lines(40, std::string(254, 'q'));
  lines.back().back() = '\x04';
  host::Value doc = ArrayOf(ed.ctx, lines);
  EXPECT_EQ(AsInt(CallFn("C_FORM_LOT", {Arg::Ref(doc), 1, 40})), 0);
}

TEST(FormText, WritesTheShortLastLineOfAParagraph) {
  TestEditor ed(LayoutSetup(20));
  host::Value doc = ArrayOf(ed.ctx, {"ab cd\r", "ef\x04"});
  EXPECT_EQ(AsInt(CallFn("C_FORM_TEX", {Arg::Ref(doc), 1})), 1);
  EXPECT_EQ(ed.ctx.carry_count, 0);
  const LineBuffer line = LineAt(doc, 1);
  EXPECT_EQ(line.cell_count(), 6);
  EXPECT_EQ(line.display_len(), 6);
  EXPECT_EQ(line.gap_count(), 1);
  // The empty line the caller inserts comes straight back: -1.
  host::Value blank = ArrayOf(ed.ctx, {""});
  EXPECT_EQ(AsInt(CallFn("C_FORM_TEX", {Arg::Ref(blank), 1})), -1);
}

TEST(FormText, AbsorbsLinesUntilALineIsFull) {
  TestEditor ed(LayoutSetup(10));
  host::Value doc = ArrayOf(ed.ctx, {"ab ", "cd ", "efgh ij\r"});
  EXPECT_EQ(AsInt(CallFn("C_FORM_TEX", {Arg::Ref(doc), 1})), -1);
  EXPECT_EQ(CarryText(ed.ctx), "ab ");
  EXPECT_EQ(AsInt(CallFn("C_FORM_TEX", {Arg::Ref(doc), 2})), -1);  // the caller removed nothing here
  EXPECT_EQ(AsInt(CallFn("C_FORM_TEX", {Arg::Ref(doc), 3})), 1);
  EXPECT_EQ(TextAt(doc, 3), "ab cd ");
  EXPECT_EQ(CarryText(ed.ctx), "efgh ij\r");
  EXPECT_EQ(ed.ctx.carry_alignment, kAlignLeft);
}

TEST(FormText, TakesTheCursorLineUpWithTheMark) {
  // "cd" and "ef" move up into line 1 behind "ab "; "e" carries the mark
  // and cursor_line 3 would leave it unfound by C_FIND_CUR.
  TestEditor ed(LayoutSetup(10));
  host::Value doc = ArrayOf(ed.ctx, {"ab ", "cd ", "ef\r"});
  doc.array()->items[2].text()[LineBuffer::CellOffset(1) + 1] = static_cast<char>(kCursorMark);
  ed.ctx.cursor_line = 3;
  auto& items = doc.array()->items;
  // Lines 1 and 2 are absorbed; the caller removes each and calls again.
  for (int absorbed = 0; absorbed < 2; ++absorbed) {
    ASSERT_EQ(AsInt(CallFn("C_FORM_TEX", {Arg::Ref(doc), 1})), -1);
    items.erase(items.begin());
  }
  EXPECT_EQ(ed.ctx.cursor_line, 3);
  EXPECT_EQ(AsInt(CallFn("C_FORM_TEX", {Arg::Ref(doc), 1})), 1);
  EXPECT_EQ(TextAt(doc, 1), "ab cd ef\r");
  EXPECT_EQ(ed.ctx.cursor_line, 1);
}

TEST(FormStart, NothingMovesOnLineOne) {
  TestEditor ed(LayoutSetup(20));
  host::Value doc = ArrayOf(ed.ctx, {"a b\x04"});
  ed.ctx.cursor_col = 2;
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_S", {Arg::Ref(doc)})), 0);
}

TEST(FormStart, PullsUpWhatFitsAndCarriesTheRest) {
  TestEditor ed(LayoutSetup(20));
  // A space typed into "bbccc" at the start of line 2 (cursor_col stays on
  // the typed space): "bb " fits exactly behind the 17 columns of line 1.
  host::Value doc = ArrayOf(ed.ctx, {std::string(16, 'a') + " ", "bb ccc\r"});
  ed.ctx.cursor_line = 2;
  ed.ctx.cursor_col = 3;
  ed.ctx.redraw_from = 2;
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_S", {Arg::Ref(doc)})), -2);
  EXPECT_EQ(TextAt(doc, 1), std::string(16, 'a') + " bb ");
  EXPECT_EQ(LineAt(doc, 1).display_len(), 20);
  EXPECT_EQ(CarryText(ed.ctx), "ccc\r");
  EXPECT_EQ(ed.ctx.redraw_from, 1);
  EXPECT_EQ(ed.ctx.cursor_line, 1);

  // Only part of the cells up to the cursor can stay: the others lead the
  // carry, in front of the rest of the line.
  host::Value part = ArrayOf(ed.ctx, {std::string(12, 'a') + " ", "bb cccccccccc ee\r"});
  ed.ctx.cursor_line = 2;
  ed.ctx.cursor_col = 5;
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_S", {Arg::Ref(part)})), -2);
  EXPECT_EQ(TextAt(part, 1), std::string(12, 'a') + " bb ");
  EXPECT_EQ(CarryText(ed.ctx), "cccccccccc ee\r");
}

TEST(FormStart, MovesNothingWhenTheCellsUpToTheCursorDoNotAllFit) {
  // 17 columns and the 4 cells up to the cursor pass the width of 20, even
  // though "bb " alone would fit: nothing moves, nothing is written.
  TestEditor ed(LayoutSetup(20));
  const std::string first = std::string(16, 'a') + " ";
  host::Value doc = ArrayOf(ed.ctx, {first, "bb ccc\r"});
  ed.ctx.cursor_line = 2;
  ed.ctx.cursor_col = 4;
  ed.ctx.redraw_from = 2;
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_S", {Arg::Ref(doc)})), 0);
  EXPECT_EQ(TextAt(doc, 1), first);
  EXPECT_EQ(ed.ctx.carry_count, 0);
  EXPECT_EQ(ed.ctx.redraw_from, 2);
  EXPECT_EQ(ed.ctx.cursor_line, 2);
}

TEST(FormFirst, SettlesWhenTheLineStillFits) {
  TestEditor ed(LayoutSetup(20));
  host::Value doc = ArrayOf(ed.ctx, {"abc def\x04"});
  ed.ctx.cursor_line = 1;
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_F", {Arg::Ref(doc)})), 0);
  EXPECT_EQ(ed.ctx.redraw_from, 1);
  EXPECT_EQ(ed.ctx.redraw_to, 1);
  EXPECT_EQ(LineAt(doc, 1).gap_count(), 1);
}

TEST(FormFirst, CutsOffTheOverflowIntoTheCarry) {
  TestEditor ed(LayoutSetup(10));
  // An "x" typed at the end of a full line.
  host::Value doc = ArrayOf(ed.ctx, {"abcd efgh x", "yyyy zzzzz\x04"});
  ed.ctx.cursor_line = 1;
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_F", {Arg::Ref(doc)})), 2);
  EXPECT_EQ(TextAt(doc, 1), "abcd efgh ");
  EXPECT_EQ(CarryText(ed.ctx), "x");
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_N", {Arg::Ref(doc), 2})), -2);
  EXPECT_EQ(TextAt(doc, 2), "xyyyy ");
  EXPECT_EQ(CarryText(ed.ctx), "zzzzz\x04");
  // The carry ends the text: line 3 is left alone, the carry unchanged.
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_N", {Arg::Ref(doc), 3})), 1);
  EXPECT_EQ(CarryText(ed.ctx), "zzzzz\x04");
  EXPECT_EQ(TextAt(doc, 3), "");
}

TEST(FormFirst, PullsUpTheNextLineAfterADeletion) {
  TestEditor ed(LayoutSetup(11));
  // "abcd efg " lost its "d": stored display_len still says 9.
  host::Value doc = ArrayOf(ed.ctx, {"abc efg ", "hi jk\x04"});
  LineBuffer first = LineAt(doc, 1);
  first.display_len() = 9;
  doc.array()->items[0] = host::Value::Text(std::string(reinterpret_cast<const char*>(first.bytes.data()),
                                                        LineStringSize(ed.ctx)));
  ed.ctx.cursor_line = 1;
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_F", {Arg::Ref(doc)})), -1);
  EXPECT_EQ(CarryText(ed.ctx), "abc efg ");
  doc.array()->items.erase(doc.array()->items.begin());  // the caller removes line 1
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_N", {Arg::Ref(doc), 1})), -2);
  EXPECT_EQ(TextAt(doc, 1), "abc efg hi ");
  EXPECT_EQ(CarryText(ed.ctx), "jk\x04");
}

TEST(FormLast, PlacesTheCarryAndHandsOnWhatDoesNotFit) {
  TestEditor ed(LayoutSetup(10));
  ed.ctx.line_count = 3;
  host::Value doc = ArrayOf(ed.ctx, {"xx yy ", "", ""}, kAlignJustified);
  FillCarry(ed.ctx, "aaaa bbbb cccc\r");
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_L", {Arg::Ref(doc), 2})), 1);
  EXPECT_EQ(TextAt(doc, 2), "aaaa bbbb ");
  EXPECT_EQ(LineAt(doc, 2).alignment(), kAlignJustified);  // continues line 1
  EXPECT_EQ(CarryText(ed.ctx), "cccc\r");
  EXPECT_TRUE(CallFn("C_FORM_L_L", {Arg::Ref(doc), 3}).IsNil());  // placed whole: no result
  EXPECT_EQ(TextAt(doc, 3), "cccc\r");
  EXPECT_EQ(ed.ctx.carry_count, 0);
  EXPECT_EQ(ed.ctx.redraw_to, 3);

  // Behind a paragraph end the carry is a paragraph of its own and keeps
  // the alignment of the line it came from.
  host::Value ended = ArrayOf(ed.ctx, {"xx\r", ""}, kAlignCentred);
  FillCarry(ed.ctx, "zz\r");
  ed.ctx.carry_alignment = kAlignRight;
  CallFn("C_FORM_L_L", {Arg::Ref(ended), 2});
  EXPECT_EQ(LineAt(ended, 2).alignment(), kAlignRight);
}

TEST(FormNext, PlacesAnOverfullCarryBeforeTheLine) {
  // Not possible on laid-out text: the line does not fit behind the carry.
  TestEditor ed(LayoutSetup(254));
  host::Value doc = ArrayOf(ed.ctx, {std::string(100, 'n') + "\x04"});
  FillCarry(ed.ctx, std::string(700, 'c'));
  EXPECT_EQ(AsInt(CallFn("C_FORM_L_N", {Arg::Ref(doc), 1})), 1);
  EXPECT_EQ(ed.ctx.carry_count, 700);
  EXPECT_EQ(TextAt(doc, 1), std::string(100, 'n') + "\x04");
}

TEST(FormText, NeverWritesPastTheCarry) {
  // A caller that ignores result 1 and goes on with full lines.
  TestEditor ed(LayoutSetup(254));
  host::Value doc = ArrayOf(ed.ctx, {std::string(255, 'a'), std::string(255, 'b'), std::string(255, 'c')});
  FillCarry(ed.ctx, std::string(600, 'z'));
  for (int k = 1; k <= 3; ++k) {
    CallFn("C_FORM_TEX", {Arg::Ref(doc), k});
    EXPECT_LE(ed.ctx.carry_count, kCarryLimit);
  }
}

TEST(FormText, LineZeroLeavesTheLineArrayAlone) {
  TestEditor ed(LayoutSetup(20));
  host::Value doc = ArrayOf(ed.ctx, {"ab\x04"});
  FillCarry(ed.ctx, "xy\r");
  for (const char* name : {"C_FORM_TEX", "C_FORM_L_N", "C_FORM_L_L"}) {
    CallFn(name, {Arg::Ref(doc), 0});
    ASSERT_TRUE(doc.IsArray()) << name;
  }
  ed.ctx.cursor_line = 0;
  CallFn("C_FORM_L_F", {Arg::Ref(doc)});
  EXPECT_TRUE(doc.IsArray());
  EXPECT_EQ(CarryText(ed.ctx), "xy\r");
}

}  // namespace
}  // namespace bureau::editor
