// Screen region files: the format byte for byte, round trips, and damaged
// files that must never lead outside a buffer or the screen.
#include "screen/region_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/native_call.h"

namespace bureau::screen {
namespace {


using testing::CallFn;
using testing::IsFalse;
using Bytes = std::vector<std::uint8_t>;

// Tests saving rectangles of the text screen to files and showing them again, mostly through the
// host functions SCRWRITE and SCRREAD, partly by calling CompressCells and ExpandCells directly. A
// typical test paints the shared screen, writes a file and compares its bytes, or reads it back
// and compares a Snapshot of the whole screen. A file holds 'P', a format byte (1 compressed, 2
// plain), top, left, bottom and right, then the cells row by row as character and colour. Since
// the screen outlives a test, the fixture clears it beforehand and restores its size afterwards.
Bytes Snapshot() {
  const auto& s = testing::TestRuntime().screen();
  return Bytes(s.video(), s.video() + s.video_bytes());
}

// Draws from the first entries of the table, as many as alphabet says, so it must be 1 to 8: 0
// would divide by zero and 9 could index past the end. With 1, each character is 255, the run
// marker.
void PaintRandom(std::mt19937& rng, int alphabet) {
  // A small alphabet makes runs; characters 0 and 255 are always among them.
  const std::uint8_t chars[] = {255, 0, 'a', 'b', ' ', 176, 'z', 1};
  auto& s = testing::TestRuntime().screen();
  for (std::size_t k = 0; k < s.video_bytes(); k += 2) {
    s.video()[k] = chars[rng() % static_cast<unsigned>(alphabet)];
    // About two cells in three keep colour 7, so that neighbours often match in both bytes and
    // form runs.
    s.video()[k + 1] = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : 7);
  }
}

// The type is tested first, so a result that is not a logical counts as false.
bool IsTrue(const host::Value& v) { return v.IsLogical() && v.logical(); }

class RegionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestRuntime().screen().Clear();
    path_ = ::testing::TempDir() + "region_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".scr";
    blocks_before_ = host::HostBlocksInUse(testing::TestRuntime());
  }
  void TearDown() override {
    std::remove(path_.c_str());
    // A call that kept a host block would leave the count above the one taken in SetUp.
    EXPECT_EQ(host::HostBlocksInUse(testing::TestRuntime()), blocks_before_);
    testing::TestRuntime().screen().Resize(platform::TextScreen::kDefaultRows, platform::TextScreen::kDefaultCols);
  }
  // Gives an empty vector when the file does not exist, which the wrong-parameter test relies on.
  Bytes FileBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFile(const Bytes& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // All four edges are inclusive: 0, 0, 24, 79 is the whole screen of 25 rows and 80 columns.
  bool Write(int t, int l, int b, int r, bool plain = false) {
    return IsTrue(CallFn("SCRWRITE", {path_, t, l, b, r, plain}));
  }
  bool Read() { return IsTrue(CallFn("SCRREAD", {path_})); }

  std::string path_;
  std::size_t blocks_before_ = 0;
};

TEST_F(RegionFileTest, BlankScreenCompressesToThirtyEightBytes) {
  ASSERT_TRUE(IsTrue(CallFn("SCRWRITE", {path_})));
  // The 2000 blank cells make seven runs of 255 (1785 cells) and one of 215; eight entries of 4
  // bytes and the 6-byte header give 38.
  Bytes expected = {'P', 1, 0, 0, 24, 79};
  for (int k = 0; k < 7; ++k) expected.insert(expected.end(), {255, 255, ' ', 7});
  expected.insert(expected.end(), {255, 215, ' ', 7});
  EXPECT_EQ(FileBytes(), expected);
}

TEST_F(RegionFileTest, PlainFileHoldsTheCellsAsTheyAre) {
  std::mt19937 rng(1);
  PaintRandom(rng, 8);
  ASSERT_TRUE(Write(0, 0, 24, 79, true));
  Bytes expected = {'P', 2, 0, 0, 24, 79};
  const Bytes screen = Snapshot();
  expected.insert(expected.end(), screen.begin(), screen.end());
  EXPECT_EQ(FileBytes().size(), 4006u);
  EXPECT_EQ(FileBytes(), expected);
}

// Character 255 marks a run in the compressed format, so even a single one needs the long form
// with count 1. A plain file has no marker and stores it directly.
TEST_F(RegionFileTest, OneCellRectangles) {
  struct Case { std::uint8_t ch; bool plain; Bytes cells; };
  const Case cases[] = {
      {'A', false, {'A', 0x1E}},
      {255, false, {255, 1, 255, 0x1E}},
      {0, false, {0, 0x1E}},
      {255, true, {255, 0x1E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ch));
    testing::TestRuntime().screen().Put(3, 79, c.ch, 0x1E);
    ASSERT_TRUE(Write(3, 79, 3, 79, c.plain));
    Bytes expected = {'P', static_cast<std::uint8_t>(c.plain ? 2 : 1), 3, 79, 3, 79};
    expected.insert(expected.end(), c.cells.begin(), c.cells.end());
    EXPECT_EQ(FileBytes(), expected);
    // Overwriting the cell makes sure that the values checked below come from the file.
    testing::TestRuntime().screen().Put(3, 79, 'x', 7);
    ASSERT_TRUE(Read());
    EXPECT_EQ(testing::TestRuntime().screen().CharAt(3, 79), c.ch);
    EXPECT_EQ(testing::TestRuntime().screen().ColourAt(3, 79), 0x1E);
  }
}

// A run entry is 255, count, character, colour; a lone cell other than 255 is just character and
// colour. The count is one byte, so 300 cells split into 255 and 45, and 256 into 255 and a lone
// cell.
TEST_F(RegionFileTest, RunsSplitIntoEntriesOf255) {
  struct Case { std::size_t run; std::uint8_t ch; Bytes expected; };
  const Case cases[] = {
      {1, 'A', {'A', 7}},
      {2, 'A', {255, 2, 'A', 7}},
      {255, 'A', {255, 255, 'A', 7}},
      {256, 'A', {255, 255, 'A', 7, 'A', 7}},
      {300, 'A', {255, 255, 'A', 7, 255, 45, 'A', 7}},
      {511, 'A', {255, 255, 'A', 7, 255, 255, 'A', 7, 'A', 7}},
      {256, 255, {255, 255, 255, 7, 255, 1, 255, 7}},
      {3, 0, {255, 3, 0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.run) + " x " + std::to_string(c.ch));
    Bytes cells;
    for (std::size_t k = 0; k < c.run; ++k) cells.insert(cells.end(), {c.ch, 7});
    Bytes out(MaxCompressedBytes(c.run));
    out.resize(CompressCells(cells.data(), c.run, out.data(), out.size()));
    EXPECT_EQ(out, c.expected);
    Bytes back(cells.size());
    EXPECT_EQ(ExpandCells(out.data(), out.size(), back.data(), c.run), c.run);
    EXPECT_EQ(back, cells);
  }
  // Neighbours that differ in the colour only are separate runs.
  const Bytes mixed = {'A', 7, 'A', 7, 'A', 8, 0, 0};
  Bytes out(16);
  out.resize(CompressCells(mixed.data(), 4, out.data(), out.size()));
  EXPECT_EQ(out, (Bytes{255, 2, 'A', 7, 'A', 8, 0, 0}));
  // A short output buffer takes whole entries only.
  Bytes small(5, 0xEE);
  // The first run takes 4 bytes; the next entry needs 2 and only 1 is left, so the result is 4 and
  // the fifth byte stays untouched.
  EXPECT_EQ(CompressCells(mixed.data(), 4, small.data(), 5), 4u);
  EXPECT_EQ(small[4], 0xEE);
}

TEST_F(RegionFileTest, RandomScreensRoundTrip) {
  std::mt19937 rng(2);
  for (int k = 0; k < 200; ++k) {
    SCOPED_TRACE(k);
    PaintRandom(rng, 1 + static_cast<int>(rng() % 8));
    const int t = static_cast<int>(rng() % 25), l = static_cast<int>(rng() % 80);
    // The modulus is at least 1 even for t = 24, so the bottom edge lies between t and 24; the
    // right edge works the same way.
    const int b = t + static_cast<int>(rng() % static_cast<unsigned>(25 - t));
    const int r = l + static_cast<int>(rng() % static_cast<unsigned>(80 - l));
    const Bytes saved = Snapshot();
    ASSERT_TRUE(Write(t, l, b, r, rng() % 2 == 0));
    PaintRandom(rng, 8);
    // The expected screen is the second painting with only the saved rectangle laid over it, so a
    // stray write outside the rectangle fails too.
    Bytes expected = Snapshot();
    for (int row = t; row <= b; ++row) {
      for (int col = l; col <= r; ++col) {
        const std::size_t at = static_cast<std::size_t>(row * 80 + col) * 2;
        expected[at] = saved[at];
        expected[at + 1] = saved[at + 1];
      }
    }
    ASSERT_TRUE(Read());
    ASSERT_EQ(Snapshot(), expected);
  }
}

TEST_F(RegionFileTest, WrongParametersAndRectanglesWriteNothing) {
  // Covers wrong argument counts, wrong types, edges just off the screen (-1, row 25, column 80)
  // and inverted rectangles.
  const std::vector<std::vector<testing::Arg>> cases = {
      {}, {path_, 0}, {path_, 0, 0, 5}, {7}, {path_, "0", 0, 5, 5}, {path_, 0, 0, 5, 5, 1},
      {path_, 0, 0, 5, 5, true, 1}, {path_, -1, 0, 5, 5}, {path_, 0, 0, 25, 5}, {path_, 0, 0, 5, 80},
      {path_, 6, 0, 5, 5}, {path_, 0, 6, 5, 5},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& a = cases[k];
    host::Value result;
    // The length of a braced argument list is fixed in the source, hence one branch per count. A
    // new case with three arguments needs its own branch, because default reads a[6].
    switch (a.size()) {
      case 0: result = CallFn("SCRWRITE", {}); break;
      case 1: result = CallFn("SCRWRITE", {a[0]}); break;
      case 2: result = CallFn("SCRWRITE", {a[0], a[1]}); break;
      case 4: result = CallFn("SCRWRITE", {a[0], a[1], a[2], a[3]}); break;
      case 5: result = CallFn("SCRWRITE", {a[0], a[1], a[2], a[3], a[4]}); break;
      case 6: result = CallFn("SCRWRITE", {a[0], a[1], a[2], a[3], a[4], a[5]}); break;
      default: result = CallFn("SCRWRITE", {a[0], a[1], a[2], a[3], a[4], a[5], a[6]}); break;
    }
    EXPECT_TRUE(IsFalse(result));
    EXPECT_TRUE(FileBytes().empty());
  }
  // Rows and columns past 127 do not fit the header's bytes.
  testing::TestRuntime().screen().Resize(140, 200);
  // Without a rectangle the whole screen is meant, and its last row 139 and column 199 are too
  // large; below, 128 is the first refused value and 127 the last accepted.
  EXPECT_TRUE(IsFalse(CallFn("SCRWRITE", {path_})));
  EXPECT_TRUE(IsFalse(CallFn("SCRWRITE", {path_, 0, 100, 5, 128})));
  EXPECT_TRUE(Write(120, 120, 127, 127));
  EXPECT_EQ(FileBytes()[4], 127);

  EXPECT_TRUE(IsFalse(CallFn("SCRWRITE", {"/nonexistent-dir/x.scr"})));
  EXPECT_TRUE(IsFalse(CallFn("SCRREAD", {"/nonexistent-dir/x.scr"})));
  EXPECT_TRUE(IsFalse(CallFn("SCRREAD", {})));
  EXPECT_TRUE(IsFalse(CallFn("SCRREAD", {5})));
  EXPECT_TRUE(IsFalse(CallFn("SCRREAD", {path_, path_})));
}

TEST_F(RegionFileTest, WriteThatFailsIsFalse) {
  // A device that takes no byte stands for a full disk.
  EXPECT_TRUE(IsFalse(CallFn("SCRWRITE", {"/dev/full"})));
  // Header and one plain cell are only 8 bytes, which buffered output may not pass on until it is
  // flushed or closed; a failure that late must count as well.
  EXPECT_TRUE(IsFalse(CallFn("SCRWRITE", {"/dev/full", 0, 0, 0, 0, true})));
}

TEST_F(RegionFileTest, FifosAndFoldersAreNoFilesToRead) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  // Opening a FIFO for reading can block until a writer comes, so the call runs on its own thread
  // and the test can give up waiting after ten seconds.
  auto read = std::async(std::launch::async, [this] { return Read(); });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ::close(::open(path_.c_str(), O_WRONLY | O_NONBLOCK));  // a writer lets it go
    ADD_FAILURE() << "SCRREAD waits on a FIFO";
  }
  EXPECT_FALSE(read.get());
  std::remove(path_.c_str());
  EXPECT_TRUE(IsFalse(CallFn("SCRREAD", {::testing::TempDir()})));
}

TEST_F(RegionFileTest, FileBeyondTwoGigabytesShowsItsStart) {
  // One cell at row 3, column 4; the zeros that the truncate call adds behind it lie outside the
  // rectangle and must not matter.
  WriteFile({'P', kRegionPlain, 3, 4, 3, 4, 'A', 0x1e});
  // Sparse: three gigabytes that take no room on the disk.
  ASSERT_EQ(::truncate(path_.c_str(), 3LL << 30), 0);
  EXPECT_TRUE(Read());
  EXPECT_EQ(testing::TestRuntime().screen().CharAt(3, 4), 'A');
  EXPECT_EQ(testing::TestRuntime().screen().ColourAt(3, 4), 0x1e);
}

TEST_F(RegionFileTest, OtherFilesGoToStandardOutputAsText) {
  // Text is shown when the header is too short or the format byte is unknown, as with 3. Output
  // stops at a zero byte, so "ab\0cd" shows "ab", and at kRegionReadLimit bytes.
  struct Case { std::string contents, shown; };
  const Case cases[] = {
      {"Hallo Welt\r\n", "Hallo Welt\r\n"},
      {std::string("P\x03rest"), "P\x03rest"},
      {std::string("ab\0cd", 5), "ab"},
      {"P", "P"},
      {"", ""},
      {std::string(70000, 'x'), std::string(kRegionReadLimit, 'x')},
  };
  const Bytes screen = Snapshot();
  for (const Case& c : cases) {
    WriteFile(Bytes(c.contents.begin(), c.contents.end()));
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(Read());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.shown);
    EXPECT_EQ(Snapshot(), screen);
  }
}

// Every cut of a good file, and headers pointing anywhere, show only cells
// the file holds and only on the screen.
TEST_F(RegionFileTest, CutAndDamagedFilesStayInsideFileAndScreen) {
  std::mt19937 rng(3);
  for (const bool plain : {false, true}) {
    // The first four characters of the table include no space, so a painted cell can never be
    // mistaken for a blank one when the prefix is counted below.
    PaintRandom(rng, 4);
    ASSERT_TRUE(Write(4, 10, 9, 40, plain));
    const Bytes good = FileBytes();
    // What a full read gives on a blank screen.
    testing::TestRuntime().screen().Clear();
    const Bytes blank = Snapshot();
    ASSERT_TRUE(Read());
    const Bytes full = Snapshot();
    // Turns the index of a cell in the 31-column rectangle into its byte offset on the screen: k =
    // 31 is row 5, column 10, so (5 * 80 + 10) * 2 = 820.
    auto cell_at = [](std::size_t k) { return static_cast<std::size_t>((4 + k / 31) * 80 + 10 + k % 31) * 2; };
    std::size_t last_prefix = 0;
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
      SCOPED_TRACE(std::to_string(plain) + " cut at " + std::to_string(cut));
      WriteFile(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
      testing::TestRuntime().screen().Clear();
      ::testing::internal::CaptureStdout();
      // A cut inside the header can make the file count as text, so standard output is captured to
      // keep it out of the test log.
      ASSERT_TRUE(Read());
      ::testing::internal::GetCapturedStdout();
      // The cells the file still holds come back from the top left; the
      // rest of the screen stays blank.
      const Bytes got = Snapshot();
      std::size_t prefix = 0;
      while (prefix < 6 * 31 && got[cell_at(prefix)] == full[cell_at(prefix)] &&
             got[cell_at(prefix) + 1] == full[cell_at(prefix) + 1]) {
        ++prefix;
      }
      Bytes expected = blank;
      for (std::size_t k = 0; k < prefix; ++k) {
        expected[cell_at(k)] = full[cell_at(k)];
        expected[cell_at(k) + 1] = full[cell_at(k) + 1];
      }
      ASSERT_EQ(got, expected);
      // A longer piece of the file must never show fewer cells than a shorter one.
      ASSERT_GE(prefix, last_prefix);
      last_prefix = prefix;
      // Only plain cells have a fixed size: a cut at 9 leaves 3 bytes after the header, so at
      // least one whole cell must show.
      if (plain && cut >= 6) {
        EXPECT_GE(prefix, (cut - 6) / 2);
      }
    }
  }
  // Headers with every kind of rectangle: negative, inverted, off the screen.
  for (int k = 0; k < 300; ++k) {
    Bytes file = {'P', static_cast<std::uint8_t>(1 + rng() % 2)};
    for (int c = 0; c < 4; ++c) file.push_back(static_cast<std::uint8_t>(rng()));
    const std::size_t body = rng() % 600;
    // Extra 255 bytes produce many run markers, some of them cut off by the end of the file.
    for (std::size_t b = 0; b < body; ++b) file.push_back(static_cast<std::uint8_t>(rng() % 4 == 0 ? 255 : rng()));
    WriteFile(file);
    // Only the result is compared here; a stray access would have to show as a crash or in a
    // memory checker.
    ASSERT_TRUE(Read());
  }
}

TEST_F(RegionFileTest, CellsBeyondTheRectangleOrScreenAreLeftAlone) {
  // A plain file with far more cells than its 2 x 3 rectangle.
  Bytes file = {'P', 2, 23, 78, 24, 79};
  for (int k = 0; k < 40000; ++k) file.insert(file.end(), {'#', 0x4F});
  WriteFile(file);
  ASSERT_TRUE(Read());
  const Bytes got = Snapshot();
  int changed = 0;
  // Steps over the colour bytes, so only characters count. Rows 23 to 24 and columns 78 to 79 make
  // four cells.
  for (std::size_t at = 0; at < got.size(); at += 2) changed += got[at] == '#';
  EXPECT_EQ(changed, 4);
  // A rectangle reaching past the screen's right and bottom edges.
  testing::TestRuntime().screen().Clear();
  file = {'P', 1, 20, 70, 100, 120, 255, 255, '*', 7, 255, 255, '*', 7};
  WriteFile(file);
  ASSERT_TRUE(Read());
  // 510 cells fill ten rows of 51; the screen shows rows 20 to 24, columns
  // 70 to 79 of them.
  int stars = 0;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const bool inside = row >= 20 && col >= 70;
      EXPECT_EQ(testing::TestRuntime().screen().CharAt(row, col), inside ? '*' : ' ') << row << "," << col;
      stars += inside;
    }
  }
  EXPECT_EQ(stars, 50);
  // Every coordinate byte of 128 and more reads as a negative number.
  testing::TestRuntime().screen().Clear();
  // The header reads as rows -1 to 1 and columns -2 to 1, that is 3 x 4 = 12 cells, of which only
  // the four at rows and columns 0 and 1 are on the screen.
  file = {'P', 2, 0xFF, 0xFE, 1, 1};
  for (int k = 0; k < 12; ++k) file.insert(file.end(), {'#', 7});
  WriteFile(file);
  ASSERT_TRUE(Read());
  EXPECT_EQ(testing::TestRuntime().screen().CharAt(0, 0), '#');
  EXPECT_EQ(testing::TestRuntime().screen().CharAt(1, 1), '#');
  EXPECT_EQ(testing::TestRuntime().screen().CharAt(0, 2), ' ');
}

// Feeds random bytes straight to ExpandCells, including odd lengths and entries that break off.
// Empty data and room for zero cells are within the range drawn.
TEST(RegionExpand, NeverWritesPastItsCellsNorReadsPastItsData) {
  std::mt19937 rng(4);
  for (int k = 0; k < 2000; ++k) {
    Bytes data(rng() % 40);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng() % 3 == 0 ? 255 : rng());
    const std::size_t cells = rng() % 30;
    // The data sits alone in its own allocation, the output has a guard.
    std::vector<std::uint8_t> exact(data.begin(), data.end());
    // The sizes passed and returned count cells of 2 bytes, so the 8 guard bytes start at cells *
    // 2.
    Bytes out(cells * 2 + 8, 0xEE);
    const std::size_t written = ExpandCells(exact.data(), exact.size(), out.data(), cells);
    ASSERT_LE(written, cells);
    for (std::size_t g = cells * 2; g < out.size(); ++g) ASSERT_EQ(out[g], 0xEE);
  }
}

}  // namespace
}  // namespace bureau::screen
