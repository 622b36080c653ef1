// The drive-readiness test over image files, with the disk service wrapped
// so that every verification and reset is seen.
#include "devices/drive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/disk_bios.h"
#include "platform/interrupts.h"
#include "support/native_call.h"

namespace bureau::devices {
namespace {

using platform::InterruptRegisters;
using testing::CallFn;
using testing::IsFalse;

// The calls the disk service received, and how many verifications a
// scripted service still fails (-1: pass every call to the real service).
std::vector<InterruptRegisters> calls;
int failures_left = -1;

// The request is stored before it is passed on, so `calls` holds the registers as asked, not as
// answered. Returning true reports a failed operation. In scripted mode a reset succeeds without
// using up a failure.
bool WatchingService(platform::Machine& machine, InterruptRegisters& regs) {
  calls.push_back(regs);
  if (failures_left < 0) return platform::DiskBiosService(machine, regs);
  if (regs.ah() != 4) return false;
  if (failures_left == 0) return false;
  --failures_left;
  return true;
}

// "V" for each verification, "R" for each reset, in order.
std::string Trace() {
  std::string t;
  // Functions other than verify and reset show as "?", so an unexpected call spoils the comparison
  // with the expected string.
  for (const InterruptRegisters& r : calls) t += r.ah() == 4 ? 'V' : r.ah() == 0 ? 'R' : '?';
  return t;
}

std::string MakeImage(const std::string& name, std::size_t bytes) {
  // The process id keeps tests that run side by side apart.
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before its path is handed out.
  std::ofstream(path, std::ios::binary) << std::string(bytes, '\xF6');
  return path;
}

// Drive A gets a readable image and drive B a path that does not exist, with interrupt 13h going
// through WatchingService. TearDown undoes this because the settings live in the machine of
// TestRuntime(), not in the fixture.
class Drive : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    failures_left = -1;
    old_ = platform::SetInterruptService(testing::TestRuntime().machine(), 0x13, WatchingService);
    // 1474560 bytes are 2880 sectors of 512 bytes; the short image ends one byte before its first
    // sector is complete.
    good_ = MakeImage("drive_good.img", 1474560);
    short_ = MakeImage("drive_short.img", 511);
    platform::SetDrivePath(testing::TestRuntime().machine(), 0, good_);
    platform::SetDrivePath(testing::TestRuntime().machine(), 1, "/nonexistent/drive_b.img");
  }
  void TearDown() override {
    platform::SetInterruptService(testing::TestRuntime().machine(), 0x13, old_);
    platform::SetDrivePath(testing::TestRuntime().machine(), 0, std::nullopt);
    platform::SetDrivePath(testing::TestRuntime().machine(), 1, std::nullopt);
    std::remove(good_.c_str());
    std::remove(short_.c_str());
  }
  platform::InterruptService old_ = nullptr;
  std::string good_, short_;
};

TEST_F(Drive, ReadableImageIsReadyAfterOneVerification) {
  EXPECT_TRUE(DriveReady(testing::TestRuntime().machine(), 0));
  EXPECT_EQ(Trace(), "V");
  const InterruptRegisters& v = calls[0];
  EXPECT_EQ(v.ax, 0x0401);  // verify one sector
  EXPECT_EQ(v.cx, 0x0001);  // cylinder 0, sector 1
  EXPECT_EQ(v.dx, 0x0000);  // head 0, drive A
}

TEST_F(Drive, UnreadableDiskFailsAfterFiveVerificationsAndFiveResets) {
  const std::string one_sector = MakeImage("drive_one_sector.img", 512);
  for (const std::string& path : {std::string("/nonexistent/drive.img"), short_,
                                  ::testing::TempDir()}) {
    SCOPED_TRACE(path);
    calls.clear();
    platform::SetDrivePath(testing::TestRuntime().machine(), 0, path);
    EXPECT_FALSE(DriveReady(testing::TestRuntime().machine(), 0));
    // Each of the five attempts is a verification followed by a reset, the last one included.
    EXPECT_EQ(Trace(), "VRVRVRVRVR");
    for (const InterruptRegisters& r : calls) EXPECT_EQ(r.dx, 0x0000);
  }
  calls.clear();
  platform::SetDrivePath(testing::TestRuntime().machine(), 0, one_sector);  // exactly one sector is enough
  EXPECT_TRUE(DriveReady(testing::TestRuntime().machine(), 0));
  std::remove(one_sector.c_str());
}

// Up to four failures give that many "VR" pairs and a final "V", so four failures make nine calls.
// Five and nine look alike, since the fifth failure ends the attempts. The missing image of drive
// 1 does not matter, because the scripted service never reaches the real one.
TEST_F(Drive, SuccessEndsTheRetriesAtOnce) {
  const struct {
    int failures;
    bool ready;
    const char* trace;
  } cases[] = {
      {0, true, "V"},           {1, true, "VRV"},         {4, true, "VRVRVRVRV"},
      {5, false, "VRVRVRVRVR"}, {9, false, "VRVRVRVRVR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    calls.clear();
    failures_left = c.failures;
    EXPECT_EQ(DriveReady(testing::TestRuntime().machine(), 1), c.ready);
    EXPECT_EQ(Trace(), c.trace);
  }
}

// A single text picks the drive by its first letter; an empty list, two texts, a number or a
// logical fall back to drive 0.
TEST_F(Drive, ParametersNameTheDrive) {
  const struct {
    const char* label;
    std::initializer_list<testing::Arg> args;
    int drive;
    bool ready;
  } cases[] = {
      {"a", {"a"}, 0, true},     {"A", {"A"}, 0, true},        {"A:\\", {"A:\\"}, 0, true},
      {"B:", {"B:"}, 1, false},  {"b", {"b"}, 1, false},       {"none", {}, 0, true},
      {"number", {1}, 0, true},  {"two texts", {"B", "B"}, 0, true},
      {"logical", {true}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    calls.clear();
    const host::Value result = CallFn("DRIVEREADY", c.args);
    ASSERT_TRUE(result.IsLogical());
    EXPECT_EQ(result.logical(), c.ready);
    ASSERT_FALSE(calls.empty());
    for (const InterruptRegisters& r : calls) EXPECT_EQ(r.dx, c.drive);
  }
}

TEST_F(Drive, ByReferenceTextNamesTheDrive) {
  host::Value letter = testing::Text("b");
  EXPECT_TRUE(IsFalse(CallFn("DRIVEREADY", {testing::Arg::Ref(letter)})));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].dl(), 1);
}

// "@" and "[" are the neighbours of "A" and "Z" in the character set, and " A" shows that a
// leading blank is not skipped.
TEST_F(Drive, TextNotStartingWithALetterIsNotReadyWithoutAsking) {
  // "\xE1" (sharp s) would otherwise give drive number 128, the first hard
  // disk, in DL.
  for (const char* text : {"", "1", ":", "@", "[", "\xE1", "\x81", " A"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(IsFalse(CallFn("DRIVEREADY", {text})));
  }
  EXPECT_TRUE(calls.empty());
}

TEST(DriveNumber, LettersOfEitherCaseGiveZeroToTwentyFive) {
  for (int c = 0; c < 256; ++c) {
    const std::string text(1, static_cast<char>(c));
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const int n = DriveNumber(text);
    // For a non-letter the number must just lie outside 0 to 25; no particular value is asked for.
    EXPECT_EQ(n >= 0 && n <= 25, letter) << c;
    if (letter) {
      // Setting bit 5 folds upper case to lower: "C" is 43h, becomes 63h, and less 61h gives 2.
      EXPECT_EQ(n, (c | 0x20) - 'a') << c;
    }
  }
  // An empty text gives the same result as character code 0: 0 - 65 is -65, outside the drive
  // range.
  EXPECT_EQ(DriveNumber(""), -65);
  EXPECT_EQ(DriveNumber("C:\\DATEN"), 2);
}

}  // namespace
}  // namespace bureau::devices
