// Code page 437 and UTF-8: every byte both ways, and two threads converting
// at the same time (two hosts in one process, each on a runtime of its own).
#include "document/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bureau::document {
namespace {

std::string EveryByte() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

TEST(Cp437, EveryByteGoesToUtf8AndBack) {
  const std::string all = EveryByte();
  const std::string utf8 = document::Utf8FromCp437(all);
  EXPECT_EQ(document::Cp437FromUtf8(utf8), all);
  EXPECT_EQ(document::Utf8FromCp437("\x84\x94\x81\xe1"), "\u00e4\u00f6\u00fc\u00df");
  EXPECT_EQ(document::Cp437FromUtf8("\xff"), std::nullopt);  // no UTF-8
  EXPECT_EQ(document::Cp437FromUtf8("\u20ac"), std::nullopt);  // no euro sign in the code page
}

TEST(Cp437, DisplayGlyphsShowControlBytesAndKeepTheRest) {
  const auto& glyphs = document::DisplayGlyphOfEveryCp437Byte();
  const auto& text = document::Utf8OfEveryCp437Byte();
  EXPECT_EQ(glyphs[0], " ");
  EXPECT_EQ(glyphs[1], "\u263A");
  EXPECT_EQ(glyphs[27], "\u2190");  // ESC is an arrow on the screen, never an escape
  EXPECT_EQ(glyphs[127], "\u2302");
  for (std::size_t b = 0; b < 256; ++b) {
    const bool control = b < 32 || b == 127;
    EXPECT_EQ(glyphs[b] == text[b], !control) << b;
    EXPECT_GE(static_cast<unsigned char>(glyphs[b][0]), 32u) << b;  // nothing a terminal obeys
  }
}

std::string Encode(std::string_view utf8, bool transliterate, std::string& error, std::size_t& replaced) {
  document::Cp437Encoder encoder(transliterate);
  std::string out;
  const bool ok = encoder.Feed(utf8, out) && encoder.Finish();
  error = ok ? "" : encoder.error();
  replaced = encoder.replacements();
  return out;
}

TEST(Cp437, FailuresSayWhatAndWhere) {
  struct Case {
    std::string utf8;
    const char* error;
  } cases[] = {
      {"ab\ncd \xE2\x80\x93 x", "line 2, column 4 (byte 7): the character '\xE2\x80\x93' (U+2013) has no code page 437 form"},
      {"a\r\n\r\n\xC3\xA4\xE2\x82\xAC", "line 3, column 2 (byte 8): the character '\xE2\x82\xAC' (U+20AC)"},
      {"x\ry\xFF", "line 2, column 2 (byte 4): not UTF-8 (byte 0xFF)"},
      {"\xC0\xAF", "column 1 (byte 1): not UTF-8 (byte 0xC0)"},          // overlong
      {"\xE0\x80\xAF", "not UTF-8 (byte 0xE0)"},                           // overlong
      {"\xED\xA0\x80", "not UTF-8 (byte 0xED)"},                           // a surrogate
      {"\xF4\x90\x80\x80", "not UTF-8 (byte 0xF4)"},                      // beyond U+10FFFF
      {"ab\xC3", "line 1, column 3 (byte 3): the text ends inside a UTF-8 character"},
      {"\xE2\x99\xAA", "(U+266A) has no code page 437 form"},  // the glyph of 13 is no line end
      {"a\xC2\x85", "U+0085 has no code page 437 form"},        // a control is not shown
  };
  for (const Case& c : cases) {
    std::string error;
    std::size_t replaced = 0;
    Encode(c.utf8, false, error, replaced);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(Cp437, TransliterationCountsWhatItReplaces) {
  struct Case {
    std::string utf8, cp437;
    std::size_t replaced;
  } cases[] = {
      {"5\xE2\x80\x93" "7", "5-7", 1},
      {"\xE2\x80\x9EGr\xC3\xBC\xC3\x9F" "e\xE2\x80\x9C", "\"Gr\x81\xE1" "e\"", 2},
      {"\xE2\x80\x9Aja\xE2\x80\x98", "'ja'", 2},
      {"10 \xE2\x82\xAC", "10 EUR", 1},
      {"\xE2\x80\xA6", "...", 1},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA, \xC5\x92uvre", "L\xA2" "dz, OEuvre", 3},  // ó is in the code page
      {"\xF0\x9F\x98\x80!", "?!", 1},                // no nearer form
      {"\xEF\xBB\xBF" "a\xEF\xBB\xBF", "a", 1},     // a mark at the start is dropped, one inside replaced
      {"\xC2\xA7 5 \xE2\x99\xA5", "\x15 5 \x03", 0},  // section sign and heart have bytes
  };
  for (const Case& c : cases) {
    std::string error;
    std::size_t replaced = 0;
    EXPECT_EQ(Encode(c.utf8, true, error, replaced), c.cp437) << c.utf8;
    EXPECT_EQ(error, "");
    EXPECT_EQ(replaced, c.replaced) << c.utf8;
  }
}

// Every byte's screen glyph comes back as the byte, but those of the bytes
// that steer text and devices, which have no form (and 0, shown blank).
TEST(Cp437, DisplayGlyphsComeBackWhereHarmless) {
  const std::string steering("\x04\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x12\x18\x1A\x1B");
  for (int b = 1; b < 256; ++b) {
    std::string error;
    std::size_t replaced = 0;
    const std::string back = Encode(document::DisplayGlyphOfEveryCp437Byte()[static_cast<std::size_t>(b)], false, error, replaced);
    if (steering.find(static_cast<char>(b)) != std::string::npos) {
      EXPECT_NE(error.find("no code page 437 form"), std::string::npos) << b;
    } else {
      EXPECT_EQ(back, std::string(1, static_cast<char>(b))) << b;
    }
  }
  EXPECT_EQ(document::DisplayUtf8FromCp437("a\tb\r\nc\rd\ne\x1B"), "a\tb\r\nc\u266Ad\ne\u2190");
}

// Fed in pieces cut anywhere, the text converts as it does whole.
TEST(Cp437, PiecesConvertAsTheWhole) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xF0\x9F\x98\x80 \xE2\x82\xAC\nMaria \xC2\xA7";
  std::string whole_error;
  std::size_t whole_replaced = 0;
  const std::string whole = Encode(text, true, whole_error, whole_replaced);
  for (std::size_t a = 0; a <= text.size(); ++a) {
    for (std::size_t b = a; b <= text.size(); ++b) {
      document::Cp437Encoder encoder(true);
      std::string out;
      ASSERT_TRUE(encoder.Feed(std::string_view(text).substr(0, a), out));
      ASSERT_TRUE(encoder.Feed(std::string_view(text).substr(a, b - a), out));
      ASSERT_TRUE(encoder.Feed(std::string_view(text).substr(b), out));
      ASSERT_TRUE(encoder.Finish());
      EXPECT_EQ(out, whole) << a << " " << b;
      EXPECT_EQ(encoder.replacements(), whole_replaced);
    }
  }
}

TEST(Cp437, TwoThreadsConvertAtOnce) {
  const std::string all = EveryByte();
  const std::string utf8 = document::Utf8FromCp437(all);
  std::vector<int> wrong(2, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (document::Utf8FromCp437(all) != utf8 || document::Cp437FromUtf8(utf8) != all) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(2, 0));
}

}  // namespace
}  // namespace bureau::app
