// The block moves between cells and plain bytes against plain loops, at every
// count a line can have: the same bytes written, and not one byte outside
// the counts (guard bytes on both sides stay as they were).
#include "editor/cell_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace bureau::editor {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kGuard = 40;

Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

TEST(CellRuns, BlockMovesAgreeWithPlainLoopsAtEveryCount) {
  std::mt19937 rng(5);
  for (std::size_t n = 0; n <= 300; ++n) {
    SCOPED_TRACE(n);
    const Bytes chars = RandomBytes(rng, n);
    const std::uint8_t attr = static_cast<std::uint8_t>(rng());

    // SpreadChars writes 2n bytes of cells and nothing around them.
    const Bytes before = RandomBytes(rng, 2 * n + 2 * kGuard);
    Bytes spread = before, plain = before;
    SpreadChars(chars.data(), n, attr, spread.data() + kGuard);
    for (std::size_t k = 0; k < n; ++k) {
      plain[kGuard + 2 * k] = chars[k];
      plain[kGuard + 2 * k + 1] = attr;
    }
    ASSERT_EQ(spread, plain);

    // GatherChars and GatherCharsOfOneAttr take the characters back out;
    // the attribute check sees a single differing cell wherever it is.
    const Bytes out_before = RandomBytes(rng, n + 2 * kGuard);
    Bytes gathered = out_before, want = out_before;
    for (std::size_t k = 0; k < n; ++k) want[kGuard + k] = chars[k];
    GatherChars(spread.data() + kGuard, n, gathered.data() + kGuard);
    ASSERT_EQ(gathered, want);
    gathered = out_before;
    ASSERT_TRUE(GatherCharsOfOneAttr(spread.data() + kGuard, n, attr, gathered.data() + kGuard));
    ASSERT_EQ(gathered, want);
    ASSERT_TRUE(AllAttrsAre(spread.data() + kGuard, n, attr));
    for (std::size_t k = 0; k < n; ++k) {
      Bytes cells = spread;
      cells[kGuard + 2 * k + 1] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      gathered = out_before;
      ASSERT_FALSE(GatherCharsOfOneAttr(cells.data() + kGuard, n, attr, gathered.data() + kGuard)) << k;
      ASSERT_EQ(gathered, want) << k;
      ASSERT_FALSE(AllAttrsAre(cells.data() + kGuard, n, attr)) << k;
    }
    // A different character never counts as a different attribute.
    if (n > 0) {
      Bytes cells = spread;
      cells[kGuard + 2 * (n - 1)] ^= 0x80;
      ASSERT_TRUE(GatherCharsOfOneAttr(cells.data() + kGuard, n, attr, gathered.data() + kGuard));
    }
  }
}

}  // namespace
}  // namespace bureau::editor
