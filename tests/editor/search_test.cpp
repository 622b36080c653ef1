// Text search: case folding, whole words, matches across line ends and
// hyphenation points, scan order, and agreement with a plain reference search
// over the text for random documents and patterns.
#include "editor/search.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/document.h"

namespace bureau::editor {
namespace {

using testing::AsInt;
using testing::CallFn;
using testing::EditorFixture;
using testing::LineSpec;

using Fields = std::vector<int>;

TEST(FoldCase, FoldsLettersAndTheThreeUmlautsOnlyWhenCaseIsIgnored) {
  for (int ch = 0; ch < 256; ++ch) {
    int folded = ch;
    if (ch >= 'a' && ch <= 'z') folded = ch - 32;
    if (ch == 132) folded = 142;  // ae
    if (ch == 148) folded = 153;  // oe
    if (ch == 129) folded = 154;  // ue
    const auto c = static_cast<std::uint8_t>(ch);
    for (int mode : {0, 2, 4, -1, 100}) EXPECT_EQ(FoldCase(c, mode), folded) << ch << " mode " << mode;
    for (int mode : {1, 3}) EXPECT_EQ(FoldCase(c, mode), ch) << ch << " mode " << mode;
  }
  EXPECT_EQ(FoldCase(225, 0), 225);  // sharp s has no capital here
}

class Search : public EditorFixture {
 protected:
  int Find(const std::string& pattern, int direction, int mode) {
    return static_cast<int>(AsInt(CallFn("C_FIND_TEX", {doc, pattern, direction, mode})));
  }
  void PutCursor(int line, int col) {
    ctx().cursor_line = static_cast<std::int16_t>(line);
    ctx().cursor_col = static_cast<std::int16_t>(col);
  }
  Fields Block() { return {ctx().block_start_line, ctx().block_start_col, ctx().block_end_line, ctx().block_end_col}; }
};

TEST_F(Search, Cases) {
  struct Case {
    const char* what;
    std::vector<LineSpec> lines;
    Fields cursor;
    std::string pattern;
    int direction;
    int mode;
    Fields block;  // empty: not found
  };
  const std::vector<LineSpec> kHaus = {"Das HAUS und das haus.\x04"};
  const std::vector<LineSpec> kWords = {"Haustier Gasthaus Hausbau ", "xhausx, haus, Haus", "Haus\x04"};
  const std::vector<Case> cases = {
      {"ignoring case finds capitals", kHaus, {1, 1}, "haus", -1, 0, {1, 5, 1, 8}},
      {"exact case finds only the same letters", kHaus, {1, 1}, "haus", -1, 1, {1, 18, 1, 21}},
      {"small umlaut finds the capital", {"Die \x8e" "nderung\x04"}, {1, 1}, "\x84nderung", -1, 0, {1, 5, 1, 12}},
      {"but not with exact case", {"Die \x8e" "nderung\x04"}, {1, 1}, "\x84nderung", -1, 1, {}},
      {"sharp s is not a double s", {"STRASSE strasse\x04"}, {1, 1}, "stra\xe1" "e", -1, 0, {}},
      {"whole words: not inside longer words", kWords, {1, 1}, "haus", -1, 2, {2, 9, 2, 12}},
      {"whole words: at a line end", kWords, {2, 10}, "haus", -1, 2, {2, 15, 2, 18}},
      {"whole words: exact case", kWords, {1, 1}, "Haus", -1, 3, {2, 15, 2, 18}},
      {"whole words: column 1 is a boundary after a line ending in a word", kWords, {2, 16}, "haus", -1, 2,
       {3, 1, 3, 4}},
      {"part of a word without whole words", kWords, {1, 2}, "haus", -1, 0, {1, 14, 1, 17}},
      {"a hyphenated word by its unhyphenated form", {"Der Ver-", "trag gilt\x04"}, {1, 1}, "Vertrag", -1, 0,
       {1, 5, 2, 4}},
      {"a hyphenated word as a whole word", {"Der Ver-", "trag gilt\x04"}, {1, 1}, "vertrag", -1, 2, {1, 5, 2, 4}},
      {"the line-end hyphen is not compared", {"Der Ver-", "trag gilt\x04"}, {1, 1}, "Ver-trag", -1, 0, {}},
      {"a hyphen inside a line is", {"Ver-trag\x04"}, {1, 1}, "ver-trag", -1, 0, {1, 1, 1, 8}},
      {"across a soft break after a space", {"ganz ", "neu\x04"}, {1, 1}, "ganz neu", -1, 0, {1, 1, 2, 3}},
      {"not across a hard line end", {"ganz\r", "neu\x04"}, {1, 1}, "ganz neu", -1, 0, {}},
      {"never beyond the next line", {"ab ", "cd ", "ef\x04"}, {1, 1}, "ab cd ef", -1, 0, {}},
      {"backwards from the first cell of an occurrence", kHaus, {1, 18}, "haus", 1, 0, {1, 18, 1, 21}},
      {"backwards from just before it", kHaus, {1, 17}, "haus", 1, 0, {1, 5, 1, 8}},
      {"backwards over lines", {"eins zwei ", "drei\x04"}, {2, 3}, "EINS", 1, 0, {1, 1, 1, 4}},
      {"forwards from the cursor cell itself", kHaus, {1, 5}, "haus", -1, 0, {1, 5, 1, 8}},
      {"forwards past the last occurrence", kHaus, {1, 23}, "haus", -1, 0, {}},
      {"an empty pattern", kHaus, {1, 1}, "", -1, 0, {}},
      {"direction 0 searches nothing", kHaus, {1, 1}, "haus", 0, 0, {}},
      {"a mode out of range ignores case, no whole words", kHaus, {1, 1}, "hau", -1, 9, {1, 5, 1, 7}},
      {"attributes do not matter", {{"fett\x04", {1, 2, 255, 4, 0}}}, {1, 1}, "fett", -1, 1, {1, 1, 1, 4}},
      {"a cursor line before the text starts at line 1", kHaus, {-4, 30}, "das", -1, 1, {1, 14, 1, 16}},
      {"a cursor line after the text searches back from the end", kHaus, {60, 1}, "haus", 1, 0, {1, 18, 1, 21}},
      {"a cursor column past the cells starts on the last cell", kHaus, {1, 200}, "haus", 1, 0, {1, 18, 1, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenDocument(c.lines, {.bottom = 4});
    PutCursor(c.cursor[0], c.cursor[1]);
    ctx().top_line = 1;
    ctx().redraw_from = ctx().redraw_to = 9;
    ctx().block_start_line = ctx().block_start_col = 1;  // an old block
    const int found = Find(c.pattern, c.direction, c.mode);
    if (c.block.empty()) {
      EXPECT_EQ(found, 0);
      EXPECT_EQ(Block(), (Fields{0, 0, 0, 0}));
      EXPECT_EQ(ctx().cursor_line, c.cursor[0]);
      EXPECT_EQ(ctx().cursor_col, c.cursor[1]);
      EXPECT_EQ(ctx().top_line, 1);
      EXPECT_EQ(ctx().redraw_from, 9);
      continue;
    }
    EXPECT_EQ(found, 1);
    EXPECT_EQ(Block(), c.block);
    EXPECT_EQ(ctx().cursor_line, c.block[0]);
    EXPECT_EQ(ctx().cursor_col, c.block[1]);
    EXPECT_EQ(ctx().top_line, c.block[0]);
    EXPECT_EQ(ctx().redraw_from, c.block[0]);
    EXPECT_EQ(ctx().redraw_to, c.block[0] + 5);
  }
}

TEST_F(Search, TheSameMatchAgainUntilTheCursorMovesPastIt) {
  OpenDocument({"ab ab ab\x04"});
  ASSERT_EQ(Find("ab", -1, 0), 1);
  EXPECT_EQ(Block(), (Fields{1, 1, 1, 2}));
  ASSERT_EQ(Find("ab", -1, 0), 1);
  EXPECT_EQ(Block(), (Fields{1, 1, 1, 2}));
  CallFn("C_MOVE_CUR", {doc, 6});
  ASSERT_EQ(Find("ab", -1, 0), 1);
  EXPECT_EQ(Block(), (Fields{1, 4, 1, 5}));
}

TEST_F(Search, APatternWithAZeroByteEndsThere) {
  OpenDocument({"abc\x04"});
  EXPECT_EQ(Find(std::string("bc\0x", 4), -1, 0), 1);
  EXPECT_EQ(Block(), (Fields{1, 2, 1, 3}));
  EXPECT_EQ(AsInt(CallFn("C_FIND_TEX", {doc, 5, -1, 0})), 0);  // no text at all
}

// A word hyphenated at the end of a long line is found from each of its
// first cells, wherever the line's length puts them, in both directions
// and both cases.
TEST_F(Search, HyphenatedWordsAtTheEndOfLinesOfEveryLength) {
  for (int filler = 0; filler <= 60; ++filler) {
    for (const char* head : {"ab-", "a-", "abc-"}) {
      const std::string first = std::string(static_cast<std::size_t>(filler), 'x') + " " + head;
      const std::string rest = std::string("abcd").substr(std::string(head).size() - 1);
      OpenDocument({LineSpec(first), LineSpec(rest + " y\x04")}, {.width = 200});
      const int start = filler + 2;
      const Fields block{1, start, 2, static_cast<int>(rest.size())};
      for (const char* pattern : {"abcd", "ABCD"}) {
        PutCursor(1, 1);
        EXPECT_EQ(Find(pattern, -1, 0), 1) << first << " " << pattern;
        EXPECT_EQ(Block(), block) << first << " " << pattern;
        PutCursor(2, 3);
        EXPECT_EQ(Find(pattern, 1, 2), 1) << first << " " << pattern;
        EXPECT_EQ(Block(), block) << first << " " << pattern;
      }
    }
  }
}

// ------------------------------------------------------- reference search

constexpr const char* kDelimiters = " ,;.:!?\r\x04\t";

bool RefDelimiter(char c) { return c != 0 && std::string(kDelimiters).find(c) != std::string::npos; }

char RefFold(char c, int mode) { return static_cast<char>(FoldCase(static_cast<std::uint8_t>(c), mode)); }

// The cells a match from (line, col) compares, as text with the position of
// each: the rest of the line and the whole next line, each without a final
// hyphen.
struct Stretch {
  std::string text;
  std::vector<std::pair<int, int>> where;
};

Stretch CompareStretch(const std::vector<std::string>& lines, int line, int col) {
  Stretch s;
  for (int i = line; i <= line + 1 && i <= static_cast<int>(lines.size()); ++i) {
    std::string cells = lines[i - 1];
    const int from = i == line ? col : 1;
    if (!cells.empty() && cells.back() == '-') cells.pop_back();
    for (int k = from; k <= static_cast<int>(cells.size()); ++k) {
      s.text += cells[k - 1];
      s.where.emplace_back(i, k);
    }
  }
  return s;
}

std::optional<Fields> RefMatch(const std::vector<std::string>& lines, int line, int col, const std::string& pattern,
                               int mode) {
  // A cell is tried only when it holds the pattern's first character.
  if (pattern.empty() || RefFold(lines[line - 1][col - 1], mode) != RefFold(pattern[0], mode)) return std::nullopt;
  const Stretch s = CompareStretch(lines, line, col);
  if (s.text.size() < pattern.size()) return std::nullopt;
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    if (RefFold(s.text[p], mode) != RefFold(pattern[p], mode)) return std::nullopt;
  }
  const auto [end_line, end_col] = s.where[pattern.size() - 1];
  if (mode == 2 || mode == 3) {
    const std::string& first = lines[line - 1];
    const std::string& last = lines[end_line - 1];
    const bool before = col == 1 || RefDelimiter(first[col - 2]);
    const bool after = end_col == static_cast<int>(last.size()) || RefDelimiter(last[end_col]);
    if (!before || !after) return std::nullopt;
  }
  return Fields{line, col, end_line, end_col};
}

std::optional<Fields> RefFind(const std::vector<std::string>& lines, const std::string& pattern, int direction,
                              int mode, int cursor_line, int cursor_col) {
  const int count = static_cast<int>(lines.size());
  if (direction == -1) {
    for (int i = cursor_line; i <= count; ++i) {
      for (int n = i == cursor_line ? cursor_col : 1; n <= static_cast<int>(lines[i - 1].size()); ++n) {
        if (auto m = RefMatch(lines, i, n, pattern, mode)) return m;
      }
    }
  } else {
    for (int i = cursor_line; i >= 1; --i) {
      for (int n = i == cursor_line ? cursor_col : static_cast<int>(lines[i - 1].size()); n >= 1; --n) {
        if (auto m = RefMatch(lines, i, n, pattern, mode)) return m;
      }
    }
  }
  return std::nullopt;
}

// Random documents of 1 to max_lines lines of up to max_length cells drawn
// from the alphabet, searched from random cells for random patterns and
// pieces of the text, in every mode and both directions, against RefFind.
struct RandomSearches {
  unsigned seed;
  int rounds;
  int max_lines;
  int max_length;
  std::string alphabet;
  int width;
  // Cuts some elements short at a random byte: the cells they lack read
  // as 0 to the search and to the reference alike.
  bool cut_elements;
};

class RandomSearch : public Search {
 protected:
  void Check(const RandomSearches& r) {
    std::mt19937 rng(r.seed);
    auto pick = [&](const std::string& from) { return from[rng() % from.size()]; };
    int found = 0, searches = 0;
    for (int round = 0; round < r.rounds; ++round) {
      std::vector<std::string> lines;
      const int count = 1 + static_cast<int>(rng() % r.max_lines);
      for (int i = 1; i <= count; ++i) {
        std::string text;
        const int length = static_cast<int>(rng() % (r.max_length + 1));
        for (int k = 0; k < length; ++k) text += pick(r.alphabet);
        text += i == count ? '\x04' : pick(std::string(" -\ra"));
        lines.push_back(text);
      }
      std::string all;
      for (const auto& l : lines) all += l;
      OpenDocument(std::vector<LineSpec>(lines.begin(), lines.end()), {.bottom = 4, .width = r.width});
      if (r.cut_elements) Cut(lines, rng);
      for (int query = 0; query < 20; ++query) {
        std::string pattern;
        if (rng() % 2) {
          const std::size_t at = rng() % all.size();
          pattern = all.substr(at, 1 + rng() % 6);
        } else {
          for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) pattern += pick(r.alphabet);
        }
        for (char& c : pattern) {
          if (c == '\x04' || c == '\0') c = 'a';  // keep the pattern a typed text
        }
        const int line = 1 + static_cast<int>(rng() % count);
        const int col = 1 + static_cast<int>(rng() % lines[line - 1].size());
        for (int mode = 0; mode < 4; ++mode) {
          for (int direction : {-1, 1}) {
            PutCursor(line, col);
            ctx().top_line = 1;
            const auto expected = RefFind(lines, pattern, direction, mode, line, col);
            const int result = Find(pattern, direction, mode);
            const std::string trace = "round " + std::to_string(round) + " pattern '" + pattern + "' mode " +
                                      std::to_string(mode) + " direction " + std::to_string(direction) + " from " +
                                      std::to_string(line) + "/" + std::to_string(col);
            ++searches;
            if (!expected) {
              ASSERT_EQ(result, 0) << trace;
              ASSERT_EQ(Block(), (Fields{0, 0, 0, 0})) << trace;
              ASSERT_EQ(ctx().cursor_line, line) << trace;
              continue;
            }
            ++found;
            ASSERT_EQ(result, 1) << trace;
            ASSERT_EQ(Block(), *expected) << trace;
            ASSERT_EQ(ctx().cursor_line, (*expected)[0]) << trace;
            ASSERT_EQ(ctx().cursor_col, (*expected)[1]) << trace;
            ASSERT_EQ(ctx().top_line, (*expected)[0]) << trace;
          }
        }
      }
    }
    // The documents and patterns reach both outcomes often.
    EXPECT_GT(found, searches / 10);
    EXPECT_LT(found, searches * 9 / 10);
  }

 private:
  // Cuts every third element or so at a random byte; in `lines` the cells
  // it lost become 0 (a character byte kept without its attribute stays).
  void Cut(std::vector<std::string>& lines, std::mt19937& rng) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (rng() % 3 != 0) continue;
      std::string& element = doc.array()->items[i].text();
      element.resize(std::min<std::size_t>(element.size(), rng() % (CellOffset(static_cast<int>(lines[i].size())) + 2)));
      for (std::size_t k = 1; k <= lines[i].size(); ++k) {
        if (CellOffset(static_cast<int>(k)) >= element.size()) lines[i][k - 1] = '\0';
      }
    }
  }
};

TEST_F(RandomSearch, AgreesWithAReferenceSearchOnRandomDocuments) {
  Check({.seed = 1234, .rounds = 150, .max_lines = 6, .max_length = 8, .alphabet = "aAbB\x84\x8e-- ,.", .width = 40,
         .cut_elements = false});
}

// Lines long enough for the scan to look at many cells at a time, with
// the pattern's first characters all over them in both cases (umlauts
// too), and elements that end before their cells do.
TEST_F(RandomSearch, AgreesWithAReferenceSearchOnLongLines) {
  Check({.seed = 99, .rounds = 80, .max_lines = 4, .max_length = 120,
         .alphabet = "sStT\x84\x8e\x94\x99\x81\x9a\xe1-  ,.", .width = 254, .cut_elements = true});
}

// Element lengths, cell counts and a line count that do not fit each other
// are read without leaving the elements.
TEST_F(Search, ShortElementsAndAStaleLineCount) {
  OpenDocument({"abc ", "def\x04"});
  doc.array()->items[1] = host::Value::Text(std::string("\x09\x09\0\x01\0\0\0\0d\0e", 11));  // claims 9 cells
  ctx().line_count = 400;  // far beyond the line array
  EXPECT_EQ(Find("c de", -1, 0), 1);
  EXPECT_EQ(Block(), (Fields{1, 3, 2, 2}));
  PutCursor(1, 1);
  EXPECT_EQ(Find("zz", -1, 0), 0);
  PutCursor(400, 3);
  EXPECT_EQ(Find("ab", 1, 0), 1);
  EXPECT_EQ(Block(), (Fields{1, 1, 1, 2}));
}

}  // namespace
}  // namespace bureau::editor
