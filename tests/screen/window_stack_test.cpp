// The window stack, checked cell by cell on the emulated screen.
#include "screen/window_stack.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "platform/interrupts.h"
#include "platform/tick_clock.h"
#include "support/native_call.h"

namespace bureau::screen {
namespace {


using testing::Arg;
using testing::CallFn;
using testing::IsFalse;
using Screen = std::vector<std::uint8_t>;

// The eight characters run clockwise from the top left corner: corner, top edge, corner, right
// side, corner, bottom edge, corner, left side.
constexpr const char* kFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
// The first three values are the foreground's red, green and blue, the fourth holds its flags, and
// the next three are the background's parts.
const host::ColourSetting kCallerColour = {255, 255, 0, 0, 0, 0, 255, 0};  // yellow on blue

// Copies the video bytes, characters and colours alike, so that later drawing leaves the copy as
// it was. The cursor and the current colour are not in it; tests check those apart.
Screen Snapshot() {
  const auto& s = testing::TestRuntime().screen();
  return Screen(s.video(), s.video() + s.video_bytes());
}

// Fills the screen with a pattern of characters and colours.
void PaintBase(std::uint32_t seed) {
  // The standard fixes the sequence of this generator, so one seed gives the same screen on each
  // run. With noise in the cells, one that is not put back will almost surely show up in a
  // comparison.
  std::mt19937 rng(seed);
  auto& s = testing::TestRuntime().screen();
  for (std::size_t k = 0; k < s.video_bytes(); ++k) s.video()[k] = static_cast<std::uint8_t>(rng());
}

// Calls WOPEN with top, left, bottom and right, then up to four more in order: frame, title,
// animate, colours. The result is the window's number, -1 when the table is full, or false for
// wrong parameters.
host::Value Open(int t, int l, int b, int r, std::initializer_list<Arg> more = {}) {
  std::vector<Arg> args = {Arg(t), Arg(l), Arg(b), Arg(r)};
  args.insert(args.end(), more.begin(), more.end());
  // A braced list has its length fixed in the source, so each number of arguments needs a call of
  // its own. The last branch reads args[7], so it expects exactly eight.
  switch (args.size()) {
    case 4: return CallFn("WOPEN", {args[0], args[1], args[2], args[3]});
    case 5: return CallFn("WOPEN", {args[0], args[1], args[2], args[3], args[4]});
    case 6: return CallFn("WOPEN", {args[0], args[1], args[2], args[3], args[4], args[5]});
    case 7: return CallFn("WOPEN", {args[0], args[1], args[2], args[3], args[4], args[5], args[6]});
    default: return CallFn("WOPEN", {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]});
  }
}

// Reads one edge of the top window's usable area: 1 is the top row, 2 the left column, 3 the
// bottom row, 4 the right column.
int Offset(int k) { return static_cast<int>(testing::AsInt(CallFn("_WOFFMAX", {k}))); }

class WindowStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the count below, so buffers of windows still open from before are not
    // taken into the starting figure.
    ResetWindowStack(testing::TestRuntime());
    testing::TestRuntime().screen().Clear();
    blocks_before_ = host::HostBlocksInUse(testing::TestRuntime());
  }
  void TearDown() override {
    // Windows a test leaves open are dropped before the count, so only buffers that no longer
    // belong to the stack are reported as leaked.
    ResetWindowStack(testing::TestRuntime());
    // Lifted here as well, because a failed assertion or an exception can leave a test before it
    // lifts its own limit.
    host::HostSetMemoryLimit(testing::TestRuntime(), std::nullopt);
    EXPECT_EQ(host::HostBlocksInUse(testing::TestRuntime()), blocks_before_) << "window buffers leaked";
    testing::TestRuntime().screen().Clear();
  }
  // Every reading moves the clock on by one tick, so waits end at once.
  platform::SimulatedTickClock clock_{0, 1};
  // Declared after clock_ because members are destroyed in reverse order: the scope, which was
  // given the clock's address, ends before the clock does.
  platform::ScopedTickClock clock_scope_{testing::TestRuntime().machine(), &clock_};
  std::size_t blocks_before_ = 0;
};

TEST_F(WindowStackTest, UsableAreaOfFramedAndFramelessWindows) {
  EXPECT_EQ(Offset(1), 0) << "no window open";
  EXPECT_EQ(testing::AsInt(Open(5, 10, 15, 50, {kFrame})), 1);
  // The frame takes one cell on each side, so rows 5 to 15 leave 6 to 14 and columns 10 to 50
  // leave 11 to 49.
  EXPECT_EQ((std::vector<int>{Offset(1), Offset(2), Offset(3), Offset(4)}), (std::vector<int>{6, 11, 14, 49}));
  // A number outside 1 to 4 is answered with 0, unlike a missing, extra or non-numeric parameter,
  // which gives false.
  EXPECT_EQ(Offset(0), 0);
  EXPECT_EQ(Offset(5), 0);
  EXPECT_EQ(testing::AsInt(Open(5, 10, 15, 50)), 2);
  EXPECT_EQ((std::vector<int>{Offset(1), Offset(2), Offset(3), Offset(4)}), (std::vector<int>{5, 10, 15, 50}));
  EXPECT_TRUE(IsFalse(CallFn("_WOFFMAX", {})));
  EXPECT_TRUE(IsFalse(CallFn("_WOFFMAX", {"1"})));
  EXPECT_TRUE(IsFalse(CallFn("_WOFFMAX", {1, 2})));
}

TEST_F(WindowStackTest, WrongParametersOrRectanglesAreRefusedWithoutDrawing) {
  PaintBase(1);
  const Screen before = Snapshot();
  const std::vector<std::vector<Arg>> cases = {
      {Arg(1), Arg(1), Arg(5)},                                   // too few
      {Arg("1"), Arg(1), Arg(5), Arg(5)},                         // top not a number
      {Arg(1), Arg(1), Arg(5), Arg(5), Arg(7)},                   // frame not a text
      {Arg(1), Arg(1), Arg(5), Arg(5), Arg(kFrame), Arg(3)},      // title not a text
      {Arg(1), Arg(1), Arg(5), Arg(5), Arg(kFrame), Arg("t"), Arg(1)},          // animate not logical
      {Arg(1), Arg(1), Arg(5), Arg(5), Arg(kFrame), Arg("t"), Arg(true), Arg(2)},  // colours
      {Arg(1), Arg(1), Arg(5), Arg(5), Arg(kFrame), Arg("t"), Arg(true), Arg("W"), Arg(1)},  // 9
      {Arg(-1), Arg(0), Arg(5), Arg(5)},                          // off the top
      {Arg(0), Arg(0), Arg(25), Arg(5)},                          // below the last row
      {Arg(0), Arg(0), Arg(5), Arg(80)},                          // right of the last column
      {Arg(6), Arg(0), Arg(5), Arg(5)},                           // bottom above top
      {Arg(0), Arg(6), Arg(5), Arg(5)},                           // right left of left
      {Arg(3), Arg(3), Arg(4), Arg(20), Arg(kFrame)},             // framed, 2 rows
      {Arg(3), Arg(3), Arg(20), Arg(4), Arg(kFrame)},             // framed, 2 columns
  };
  // No case may open a window, so they can all run on the same stack and be compared with the one
  // snapshot taken at the start.
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    const auto& a = cases[k];
    host::Value result;
    switch (a.size()) {
      case 3: result = CallFn("WOPEN", {a[0], a[1], a[2]}); break;
      case 4: result = CallFn("WOPEN", {a[0], a[1], a[2], a[3]}); break;
      case 5: result = CallFn("WOPEN", {a[0], a[1], a[2], a[3], a[4]}); break;
      case 6: result = CallFn("WOPEN", {a[0], a[1], a[2], a[3], a[4], a[5]}); break;
      case 7: result = CallFn("WOPEN", {a[0], a[1], a[2], a[3], a[4], a[5], a[6]}); break;
      case 8: result = CallFn("WOPEN", {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]}); break;
      default: result = CallFn("WOPEN", {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]}); break;
    }
    EXPECT_TRUE(IsFalse(result));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(ActiveWindowStack(testing::TestRuntime()).current_window, 0);
  }
  // Without a frame two rows, or one cell, are enough.
  EXPECT_EQ(testing::AsInt(Open(3, 3, 4, 20)), 1);
  EXPECT_EQ(testing::AsInt(Open(24, 79, 24, 79, {""})), 2);
}

TEST_F(WindowStackTest, SixteenthWindowGivesMinusOne) {
  // Window k covers rows k to k + 3 and columns k to k + 10, so even the fifteenth, ending at row
  // 18 and column 25, lies on the screen.
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(testing::AsInt(Open(k, k, k + 3, k + 10, {kFrame})), k);
  const Screen full = Snapshot();
  // The rectangle itself is a good one, so -1 can only come from the full table. The same call
  // succeeds below once an entry is free.
  EXPECT_EQ(testing::AsInt(Open(0, 0, 5, 5)), -1);
  EXPECT_EQ(testing::AsInt(CallFn("WOPEN", {})), -1) << "a full table answers before the parameters";
  EXPECT_EQ(Snapshot(), full);
  // WCLOSE answers with the number of the window that is now on top. Number 15 is free again, so
  // the next open takes it.
  EXPECT_EQ(testing::AsInt(CallFn("WCLOSE")), 14);
  EXPECT_EQ(testing::AsInt(Open(0, 0, 5, 5)), 15);
}

// A title may use the window's width less four: two corners and a blank on either side. Columns 10
// to 30 are 21 wide, which leaves 17. "Test" with its blanks takes 6, and (21 - 6) / 2 rounds down
// to 7, so the first blank stands at column 17.
TEST_F(WindowStackTest, TitlesAreCutAndCentred) {
  struct Case {
    int left, right;
    std::string frame, title;
    int first_blank;       // column of the blank before the title; -1: no title
    std::string shown;     // the title as written
  };
  const std::vector<Case> cases = {
      {10, 30, kFrame, "Test", 17, "Test"},
      {10, 30, kFrame, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 11, "ABCDEFGHIJKLMNOPQ"},  // 17 of 26
      {10, 31, kFrame, "ab", 19, "ab"},
      {10, 14, kFrame, "xyz", 11, "x"},
      {10, 13, kFrame, "xyz", -1, ""},  // no room between the corners
      {10, 30, "", "Test", -1, ""},     // no frame, no title
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + " in " + std::to_string(c.left) + ".." + std::to_string(c.right));
    // Starting afresh for each case gives each window the number 1 and leaves no earlier frame in
    // row 2.
    ResetWindowStack(testing::TestRuntime());
    testing::TestRuntime().screen().Clear();
    ASSERT_EQ(testing::AsInt(Open(2, c.left, 8, c.right, {c.frame, c.title})), 1);
    // Forty columns are enough, since the widest case ends at column 31; the rest of the row is
    // not compared.
    std::string top_row = testing::TestRuntime().screen().RowText(2).substr(0, 40);
    std::string expected(40, ' ');
    if (!c.frame.empty()) {
      // The expected row is built in the order of the layers: the edge over the full width, the
      // corners over its ends, and then the title with its blanks over the edge.
      expected.replace(c.left, c.right - c.left + 1, std::string(c.right - c.left + 1, '\xCD'));
      expected[c.left] = '\xC9';
      expected[c.right] = '\xBB';
    }
    if (c.first_blank >= 0) expected.replace(c.first_blank, c.shown.size() + 2, " " + c.shown + " ");
    EXPECT_EQ(top_row, expected);
  }
}

// The window is opened over noise with a cursor and colour that differ from its own, so anything
// the drawing fails to clear or to give back is seen.
TEST_F(WindowStackTest, OpenDrawsInItsColoursAndGivesBackCursorAndColour) {
  PaintBase(2);
  host::HostSetColour(testing::TestRuntime(), kCallerColour);
  host::HostSetCursor(testing::TestRuntime(), 20, 70);
  const std::uint8_t caller = platform::ColourByteFromSetting(kCallerColour);
  // The colours text holds two colours parted by a comma, the frame's first and the title's
  // second.
  ASSERT_EQ(testing::AsInt(Open(2, 10, 8, 30, {kFrame, "Test", true, "W+/B,GR+/B"})), 1);
  auto& s = testing::TestRuntime().screen();
  EXPECT_EQ(s.cursor_row, 20);
  EXPECT_EQ(s.cursor_col, 70);
  EXPECT_EQ(s.colour, kCallerColour);
  EXPECT_EQ(s.ColourAt(2, 10), 0x1F) << "frame: bright white on blue";
  EXPECT_EQ(s.ColourAt(8, 30), 0x1F);
  // Column 17 is the blank before the title and 18 its first letter, so the blanks are drawn in
  // the title's colour too.
  EXPECT_EQ(s.ColourAt(2, 17), 0x1E) << "title: bright yellow on blue";
  EXPECT_EQ(s.ColourAt(2, 18), 0x1E);
  EXPECT_EQ(s.CharAt(5, 10), 0xBA);
  for (int r = 3; r <= 7; ++r) {
    for (int c = 11; c <= 29; ++c) {
      ASSERT_EQ(s.CharAt(r, c), ' ');
      ASSERT_EQ(s.ColourAt(r, c), caller) << "the inside is cleared in the caller's colour";
    }
  }
  // A window opened above keeps this one's cursor and colour for it.
  host::HostSetCursor(testing::TestRuntime(), 4, 12);
  host::HostSetColour(testing::TestRuntime(), {255, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(testing::AsInt(Open(10, 10, 12, 12)), 2);
  // Cursor and colour are changed inside window 2, so that the close has something to undo.
  host::HostSetCursor(testing::TestRuntime(), 11, 11);
  host::HostSetColour(testing::TestRuntime(), {0, 255, 0, 0, 0, 0, 0, 0});
  // Closing brings back the cursor and colour in force when the window was opened, which are those
  // window 1 had been given in the meantime.
  EXPECT_EQ(testing::AsInt(CallFn("WCLOSE")), 1);
  EXPECT_EQ(s.cursor_row, 4);
  EXPECT_EQ(s.cursor_col, 12);
  EXPECT_EQ(s.colour, (host::ColourSetting{255, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(testing::AsInt(CallFn("WCLOSE")), 0);
  // These are the values from before the first open, not those window 1 used, so each window must
  // keep its own pair.
  EXPECT_EQ(s.cursor_row, 20);
  EXPECT_EQ(s.cursor_col, 70);
  EXPECT_EQ(s.colour, kCallerColour);
}

TEST_F(WindowStackTest, SelectReordersAndClosingRestoresEachLayer) {
  PaintBase(3);
  const Screen base = Snapshot();
  ASSERT_EQ(testing::AsInt(Open(2, 2, 12, 40, {kFrame, "one"})), 1);
  ASSERT_EQ(testing::AsInt(Open(5, 20, 15, 60, {kFrame, "two"})), 2);
  ASSERT_EQ(testing::AsInt(Open(8, 30, 20, 70)), 3);
  // The text lies at row 9, columns 31 to 35, inside the area of window 1 as well. Raising window
  // 1 hides it, so it must be kept somewhere to reappear later.
  host::HostWriteAt(testing::TestRuntime(), 9, 31, "three", 5);
  // The order from bottom to top changes from 1, 2, 3 to 2, 3, 1; the other two keep their places
  // relative to each other.
  EXPECT_EQ(testing::AsInt(CallFn("WSELECT", {1})), 1);
  EXPECT_EQ(Offset(1), 3) << "window 1 is on top";
  EXPECT_EQ(testing::TestRuntime().screen().CharAt(2, 2), 0xC9) << "window 1 is drawn whole again";
  // Closing 1 leaves 2 with 3 above it: the screen as before the select,
  // when 3 was the top.
  EXPECT_EQ(testing::AsInt(CallFn("WCLOSE")), 3);
  EXPECT_EQ(testing::TestRuntime().screen().RowText(9).substr(31, 5), "three");
  EXPECT_EQ(testing::AsInt(CallFn("WCLOSE")), 2);
  // This corner lies under window 1 while that is on top, and window 3 begins only at row 8, so
  // finding it here shows that window 2 came back whole.
  EXPECT_EQ(testing::TestRuntime().screen().CharAt(5, 20), 0xC9);
  EXPECT_EQ(testing::AsInt(CallFn("WCLOSE")), 0);
  // Equality over the whole screen holds only if the saved areas were put in the new order by the
  // select; a stale one would leave pieces of a closed window behind.
  EXPECT_EQ(Snapshot(), base);
  EXPECT_EQ(testing::AsInt(CallFn("WCLOSE")), 0) << "nothing left to close";
  EXPECT_EQ(Snapshot(), base);
}

TEST_F(WindowStackTest, SelectOfTopZeroOrUnknownChangesNothing) {
  PaintBase(4);
  EXPECT_EQ(testing::AsInt(CallFn("WSELECT", {1})), 0) << "no window open";
  Open(2, 2, 12, 40, {kFrame});
  Open(5, 20, 15, 60, {kFrame});
  const Screen before = Snapshot();
  // 2 is already the top, 3 and 15 are numbers with no open window, and 0, -1 and 99 lie outside 1
  // to 15. The answer in each case is the window that stays on top.
  for (int n : {0, 2, 3, 15, -1, 99}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(testing::AsInt(CallFn("WSELECT", {n})), 2);
    EXPECT_EQ(Snapshot(), before);
  }
  // Wrong parameters give false, so a caller can tell them from a number that merely matches no
  // window.
  EXPECT_TRUE(IsFalse(CallFn("WSELECT", {})));
  EXPECT_TRUE(IsFalse(CallFn("WSELECT", {"1"})));
  EXPECT_TRUE(IsFalse(CallFn("WSELECT", {1, 1})));
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(WindowStackTest, AnimatedWindowsEndAsPlainOnesAndWaitForTicks) {
  struct Case { int t, l, b, r; };
  // The shapes are an ordinary box, the full screen, a tall narrow one, the smallest framed one of
  // 3 by 3, and a flat wide one. An animation that grows both sides alike has to end exactly on
  // each.
  for (const Case& c : {Case{2, 10, 8, 30}, Case{0, 0, 24, 79}, Case{3, 5, 22, 9}, Case{4, 4, 6, 6}, Case{1, 1, 3, 78}}) {
    SCOPED_TRACE(std::to_string(c.t) + "," + std::to_string(c.l) + "," + std::to_string(c.b) + "," + std::to_string(c.r));
    ResetWindowStack(testing::TestRuntime());
    PaintBase(5);
    const Screen base = Snapshot();
    // The window opened without animation gives the picture that the animated one must end with.
    ASSERT_EQ(testing::AsInt(Open(c.t, c.l, c.b, c.r, {kFrame, "T", false})), 1);
    const Screen plain = Snapshot();
    CallFn("WCLOSE");
    ASSERT_EQ(Snapshot(), base);
    // The clock counts its readings, so a higher count afterwards shows that the animation asked
    // for the time.
    const std::uint64_t reads = clock_.reads();
    ASSERT_EQ(testing::AsInt(Open(c.t, c.l, c.b, c.r, {kFrame, "T", true})), 1);
    EXPECT_EQ(Snapshot(), plain);
    CallFn("WCLOSE");
    EXPECT_EQ(Snapshot(), base);
    // Only a window with a side of at least five cells must wait. The 3 by 3 one is left out,
    // since its sides differ by just 2, while the flat one qualifies through its width.
    if (c.b - c.t >= 4 || c.r - c.l >= 4) {
      EXPECT_GT(clock_.reads(), reads) << "the animation waits for ticks";
    }
  }
}

TEST_F(WindowStackTest, FramelessAnimatedWindowsOfAnySizeClose) {
  PaintBase(6);
  const Screen base = Snapshot();
  // The sizes run from a single cell through one column, one row and 2 by 2 to 16 by 36. They
  // share a corner and stay open together, so the loop below closes them from the last to the
  // first.
  for (const auto& [b, r] : {std::pair{5, 5}, std::pair{6, 5}, std::pair{5, 30}, std::pair{6, 6}, std::pair{20, 40}}) {
    ASSERT_GT(testing::AsInt(Open(5, 5, b, r, {"", "", true})), 0);
  }
  for (int k = 0; k < 5; ++k) CallFn("WCLOSE");
  EXPECT_EQ(Snapshot(), base);
  // A frameless window opens at once but closes with the animation.
  const std::uint64_t before_open = clock_.reads();
  ASSERT_EQ(testing::AsInt(Open(2, 10, 12, 40, {"", "", true})), 1);
  EXPECT_EQ(clock_.reads(), before_open);
  CallFn("WCLOSE");
  EXPECT_GT(clock_.reads(), before_open) << "the closing animation waits for ticks";
  EXPECT_EQ(Snapshot(), base);
  // The animations themselves cope with a side of one or two cells.
  for (const auto& [b, r] : {std::pair{5, 5}, std::pair{6, 5}, std::pair{5, 30}, std::pair{20, 6}}) {
    // Called directly because WOPEN refuses a frame with fewer than three rows or columns. Nothing
    // is compared: the calls need only come back, even when there is no inside to shrink to.
    ExplodeBox(testing::TestRuntime(), 5, 5, b, r, kFrame);
    ImplodeBox(testing::TestRuntime(), 5, 5, b, r, kFrame);
  }
}

// The tick counter starts again from 0 at midnight, so the elapsed ticks have to be reckoned
// across the end of the day; comparing with a plain target value would never end here.
TEST_F(WindowStackTest, WaitTicksEndsAcrossMidnightAndWhenTheCounterFails) {
  clock_.Set(platform::kTicksPerDay - 2);
  clock_.set_step(1);
  WaitTicks(testing::TestRuntime(), 5);
  // The first reading sets the start, two ticks before the end of the day. The next five give the
  // last tick, 0, 1, 2 and 3, which makes five ticks passed in six readings. The reading after
  // that is 4.
  EXPECT_EQ(clock_.reads(), 6u);
  EXPECT_EQ(ReadTicks(testing::TestRuntime()), std::optional<std::uint32_t>(4)) << "waited from the last two ticks of the day into the next";

  // A jump over midnight ends the wait too.
  clock_.Set(platform::kTicksPerDay - 1);
  clock_.set_step(2);
  // The counter goes from the last tick straight to 1 and never shows 0, so the wait must end on
  // at least one tick passed, not on an exact value. The next reading is then 3.
  WaitTicks(testing::TestRuntime(), 1);
  EXPECT_EQ(ReadTicks(testing::TestRuntime()), std::optional<std::uint32_t>(3));

  // Interrupt 0x1A is the BIOS time service. Without a handler the counter cannot be read, and the
  // old handler is kept so that it can be put back for the tests that follow.
  const auto old = platform::SetInterruptService(testing::TestRuntime().machine(), 0x1A, nullptr);
  EXPECT_EQ(ReadTicks(testing::TestRuntime()), std::nullopt);
  WaitTicks(testing::TestRuntime(), 1);  // returns rather than spin on a counter it cannot read
  platform::SetInterruptService(testing::TestRuntime().machine(), 0x1A, old);
}

// The processor time this thread has used.
std::chrono::nanoseconds ThreadCpuTime() {
  // This clock stands still while the thread sleeps, which is what tells a sleeping wait from a
  // spinning one.
  timespec t {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

TEST_F(WindowStackTest, WaitTicksOnTheRealClockSleeps) {
  // The null clock takes the place of the fixture's simulated one, under which the wait would end
  // at once and measure nothing.
  platform::ScopedTickClock real(testing::TestRuntime().machine(), nullptr);
  const auto wall_start = std::chrono::steady_clock::now();
  const auto cpu_start = ThreadCpuTime();
  // The first tick may be nearly over when the wait begins, so only two of the three are certain
  // to last their full 55 ms.
  WaitTicks(testing::TestRuntime(), 3);  // two whole ticks at least: 110 ms
  const auto wall = std::chrono::steady_clock::now() - wall_start;
  const auto cpu = ThreadCpuTime() - cpu_start;
  // The bound lies a little under 110 ms to leave room for rounding.
  EXPECT_GE(wall, std::chrono::milliseconds(105));
  // For a wait of 110 ms this allows about 27 ms of processor time; a loop that only polls would
  // use nearly all of it.
  EXPECT_LT(cpu, wall / 4) << "the wait spins";
}

TEST_F(WindowStackTest, ColourTextsParse) {
  // Whatever a text leaves out is taken from the current colour, so the expected values below
  // depend on this one. It has to stay in force for all cases, so parsing must not change it.
  host::HostSetColour(testing::TestRuntime(), {255, 255, 0, 32, 0, 0, 255, 0});  // bright yellow on blue
  using C = host::ColourSetting;
  struct Case { const char* text; C expected; };
  // In the fourth value "+" gives 32, "U" 64 and "*" 128. Naming a foreground drops the current
  // flag: "R//G" ends with 0 although the current colour has 32. Letters count in either case.
  const Case cases[] = {
      {"W+/B", {255, 255, 255, 32, 0, 0, 255, 0}},
      {"GR+/B", {255, 255, 0, 32, 0, 0, 255, 0}},
      {"r/g", {255, 0, 0, 0, 0, 255, 0, 0}},
      {" \t\nbg*/w", {0, 255, 255, 128, 255, 255, 255, 0}},
      {"U", {0, 0, 255, 64, 0, 0, 255, 0}},     // background kept
      {"R+*", {255, 0, 0, 128, 0, 0, 255, 0}},  // the last flag counts
      {"R//G", {255, 0, 0, 0, 0, 255, 0, 0}},
      {"G/", {0, 255, 0, 0, 0, 0, 255, 0}},
      {"xyz?", {0, 0, 255, 32, 0, 0, 255, 0}},  // X: foreground takes the background's parts
      {"I", {0, 0, 255, 32, 255, 255, 0, 0}},   // I: parts swapped, flags stay
      {"i/R", {0, 0, 255, 32, 255, 255, 0, 0}},
      {"", {255, 255, 0, 32, 0, 0, 255, 0}},
      {"   ", {255, 255, 0, 32, 0, 0, 255, 0}},
      {"/R", {255, 0, 0, 0, 0, 0, 255, 0}},     // leading "/" passed over: R is the foreground
      {"//G/R", {0, 255, 0, 0, 255, 0, 0, 0}},
      {" //", {255, 255, 0, 32, 0, 0, 255, 0}},  // no foreground: the current colour
      {"N", {0, 0, 0, 0, 0, 0, 255, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColour(testing::TestRuntime(), c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(WindowStackTest, ColoursTextIsReadToTwentyCharacters) {
  // The title colour begins at character 20, so only its first letter counts.
  const std::string colours = "R" + std::string(17, ' ') + ",GB";
  ASSERT_EQ(testing::AsInt(Open(2, 10, 8, 30, {kFrame, "Test", false, colours})), 1);
  EXPECT_EQ(testing::TestRuntime().screen().ColourAt(2, 10), 0x04);
  // Green alone is 2; had the "B" been read as well, the foreground would be 3, cyan.
  EXPECT_EQ(testing::TestRuntime().screen().ColourAt(2, 18), 0x02);
}

TEST_F(WindowStackTest, MoveCarriesTheTopWindowAndCloseAllRestoresTheScreen) {
  PaintBase(7);
  host::HostSetCursor(testing::TestRuntime(), 1, 1);
  host::HostSetColour(testing::TestRuntime(), kCallerColour);
  const Screen base = Snapshot();
  EXPECT_TRUE(IsFalse(CallFn("WMOVE", {1, 1}))) << "no window open";
  Open(2, 2, 10, 30, {kFrame});
  Open(5, 20, 12, 50, {kFrame, "move"});
  host::HostWriteAt(testing::TestRuntime(), 6, 21, "hello", 5);
  const Screen top_before = Snapshot();
  // The parameters are distances, rows first: the window goes from rows 5 to 12 and columns 20 to
  // 50 to rows 8 to 15 and columns 16 to 46.
  ASSERT_FALSE(IsFalse(CallFn("WMOVE", {3, -4})));
  EXPECT_EQ(testing::TestRuntime().screen().RowText(9).substr(17, 5), "hello");
  // Writing "hello" left the cursor at row 6, column 26, and it moves with the window to row 9,
  // column 22.
  EXPECT_EQ(testing::TestRuntime().screen().cursor_row, 9);
  EXPECT_EQ(testing::TestRuntime().screen().cursor_col, 22);
  EXPECT_EQ(Offset(1), 9);
  EXPECT_EQ(Offset(2), 17);
  // The bottom row would become 15 + 13 = 28, past 24. In the next case the left column would
  // become 16 - 17 = -1.
  EXPECT_TRUE(IsFalse(CallFn("WMOVE", {13, 0}))) << "would pass the last row";
  EXPECT_TRUE(IsFalse(CallFn("WMOVE", {0, -17}))) << "would pass the first column";
  EXPECT_TRUE(IsFalse(CallFn("WMOVE", {1})));
  ASSERT_FALSE(IsFalse(CallFn("WMOVE", {-3, 4})));
  // Moving back by the same distances must give the earlier picture cell for cell, including the
  // part of the first window that was uncovered and covered again.
  EXPECT_EQ(Snapshot(), top_before);

  EXPECT_EQ(testing::AsInt(CallFn("WACLOSE")), 0);
  EXPECT_EQ(Snapshot(), base);
  EXPECT_EQ(testing::TestRuntime().screen().cursor_row, 1);
  EXPECT_EQ(testing::TestRuntime().screen().colour, kCallerColour);
  EXPECT_EQ(ActiveWindowStack(testing::TestRuntime()).current_window, 0);
  // Checked before the fixture's own reset, which would otherwise free the buffers and hide that
  // WACLOSE had kept them.
  EXPECT_EQ(host::HostBlocksInUse(testing::TestRuntime()), blocks_before_);
  EXPECT_EQ(testing::AsInt(Open(0, 0, 3, 3)), 1) << "every entry is free again";
}

TEST_F(WindowStackTest, ShortMemoryEndsTheCallAndLeavesTheStackAsItWas) {
  PaintBase(8);
  ASSERT_EQ(testing::AsInt(Open(2, 2, 10, 30, {kFrame})), 1);
  const Screen before = Snapshot();
  // The second window covers 8 rows of 31 columns, 496 bytes at two a cell, so the 100 bytes left
  // cannot hold a copy of the area beneath it.
  host::HostSetMemoryLimit(testing::TestRuntime(), host::HostMemoryInUse(testing::TestRuntime()) + 100);
  EXPECT_THROW(Open(5, 20, 12, 50, {kFrame}), host::HostRuntimeError);
  host::HostSetMemoryLimit(testing::TestRuntime(), std::nullopt);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(ActiveWindowStack(testing::TestRuntime()).current_window, 1);
  // The failed open must not keep the entry it was going to use, so 2 is still the first free
  // number.
  EXPECT_EQ(FreeWindowEntry(testing::TestRuntime()), 2);
  EXPECT_EQ(testing::AsInt(CallFn("WCLOSE")), 0);
}

// Random WOPEN, WSELECT, WCLOSE and writing into the top window, against a
// model: the screen always equals the base screen with each open window's
// own cells painted over it in stack order.
TEST_F(WindowStackTest, RandomSequencesMatchAPaintedModel) {
  // The model keeps its windows from bottom to top, so the last element is the current window. The
  // cells are stored row by row, a character and a colour byte each.
  struct ModelWindow {
    int number;
    host::ScreenRegion rect;
    std::vector<std::uint8_t> cells;
  };
  auto read_rect = [](const host::ScreenRegion& r) {
    std::vector<std::uint8_t> cells(static_cast<std::size_t>((r.bottom - r.top + 1) * (r.right - r.left + 1) * 2));
    host::HostSaveRegion(testing::TestRuntime(), r, cells.data());
    return cells;
  };
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ResetWindowStack(testing::TestRuntime());
    PaintBase(seed * 7919);
    const Screen base = Snapshot();
    std::vector<ModelWindow> model;
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int step = 0; step < 60; ++step) {
      // Of the ten values four open a window, two select, two close and two write. Opening is the
      // most frequent, so stacks grow deep enough to overlap and at times to fill the table.
      const int op = pick(0, 9);
      if (op < 4) {
        const int t = pick(0, 22), l = pick(0, 77);
        // At least three rows and three columns, so the rectangle is accepted with a frame as well
        // as without one.
        const int b = pick(t + 2, 24), r = pick(l + 2, 79);
        const bool framed = pick(0, 1) == 1;
        const int got = static_cast<int>(testing::AsInt(
            Open(t, l, b, r, {framed ? kFrame : "", "title", pick(0, 3) == 0})));
        // A new window takes the lowest number not in use; with all fifteen taken the expected
        // answer remains -1.
        int expected = -1;
        for (int n = 1; n <= 15 && expected < 0; ++n) {
          if (std::none_of(model.begin(), model.end(), [n](const ModelWindow& w) { return w.number == n; })) expected = n;
        }
        ASSERT_EQ(got, expected);
        // The new window is on top and nothing covers it, so its cells can be read straight from
        // the screen.
        if (got > 0) model.push_back({got, {t, l, b, r}, read_rect({t, l, b, r})});
      } else if (op < 6) {
        // The range goes one past the table at either end, so unknown numbers are tried along with
        // open ones.
        const int n = pick(0, 16);
        const auto it = std::find_if(model.begin(), model.end(), [n](const ModelWindow& w) { return w.number == n; });
        const int top = model.empty() ? 0 : model.back().number;
        const int got = static_cast<int>(testing::AsInt(CallFn("WSELECT", {n})));
        if (it != model.end() && n != top) {
          // Moves the chosen window to the end and the ones above it down by one: selecting 1 in
          // 1, 2, 3 gives 2, 3, 1.
          std::rotate(it, it + 1, model.end());
          ASSERT_EQ(got, n);
        } else {
          ASSERT_EQ(got, top);
        }
      } else if (op < 8) {
        // The model drops its top first, so that its last element is the window WCLOSE should
        // name.
        if (!model.empty()) model.pop_back();
        ASSERT_EQ(testing::AsInt(CallFn("WCLOSE")), model.empty() ? 0 : model.back().number);
      } else if (!model.empty()) {
        // The script writes into its window's usable area.
        const int t = Offset(1), l = Offset(2), b = Offset(3), r = Offset(4);
        for (int k = 0; k < 6; ++k) {
          testing::TestRuntime().screen().Put(pick(t, b), pick(l, r), static_cast<std::uint8_t>(pick(0, 255)),
                             static_cast<std::uint8_t>(pick(0, 255)));
        }
        // Read back from the screen, so the model need not track which cells the random writes hit
        // or which of them were hit twice.
        model.back().cells = read_rect(model.back().rect);
      }
      // Painted anew from the base after each step, bottom window first, so later windows cover
      // earlier ones and a mismatch is reported at the step that caused it.
      platform::TextScreen expected_screen;
      std::copy(base.begin(), base.end(), expected_screen.video());
      for (const ModelWindow& w : model) {
        const std::uint8_t* in = w.cells.data();
        for (int row = w.rect.top; row <= w.rect.bottom; ++row) {
          for (int col = w.rect.left; col <= w.rect.right; ++col, in += 2) expected_screen.Put(row, col, in[0], in[1]);
        }
      }
      ASSERT_EQ(Snapshot(), Screen(expected_screen.video(), expected_screen.video() + expected_screen.video_bytes()))
          << "after step " << step << " (op " << op << ")";
    }
  }
}

}  // namespace
}  // namespace bureau::screen
