// Code page 437 and UTF-8: every byte both ways, and two threads converting
// at the same time (two hosts in one process, each on a runtime of its own).
#include "bureau/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace bureau::app {
namespace {

std::string EveryByte() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

TEST(Cp437, EveryByteGoesToUtf8AndBack) {
  const std::string all = EveryByte();
  const std::string utf8 = Utf8FromCp437(all);
  EXPECT_EQ(Cp437FromUtf8(utf8), all);
  EXPECT_EQ(Utf8FromCp437("\x84\x94\x81\xe1"), "\u00e4\u00f6\u00fc\u00df");
  EXPECT_EQ(Cp437FromUtf8("\xff"), std::nullopt);  // no UTF-8
  EXPECT_EQ(Cp437FromUtf8("\u20ac"), std::nullopt);  // no euro sign in the code page
}

TEST(Cp437, DisplayGlyphsShowControlBytesAndKeepTheRest) {
  const auto& glyphs = DisplayGlyphOfEveryCp437Byte();
  const auto& text = Utf8OfEveryCp437Byte();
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

TEST(Cp437, TwoThreadsConvertAtOnce) {
  const std::string all = EveryByte();
  const std::string utf8 = Utf8FromCp437(all);
  std::vector<int> wrong(2, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (Utf8FromCp437(all) != utf8 || Cp437FromUtf8(utf8) != all) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(2, 0));
}

}  // namespace
}  // namespace bureau::app
