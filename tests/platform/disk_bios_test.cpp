// The emulated disk services over image files: verify reads the sectors,
// failures set the carry flag with a status code in AH.
#include "platform/disk_bios.h"

#include <gtest/gtest.h>

#include "support/test_machine.h"
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/interrupts.h"

namespace bureau::platform {
namespace {

std::string MakeImage(const std::string& name, std::size_t bytes) {
  // The process id keeps tests that run side by side apart.
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << std::string(bytes, '\0');
  return path;
}

// Issues interrupt 13h; returns the carry flag and leaves the registers.
bool Disk(InterruptRegisters& regs, std::uint16_t ax, std::uint16_t cx, std::uint16_t dx) {
  regs.ax = ax;
  regs.cx = cx;
  regs.dx = dx;
  return CallInterrupt(testing::TestMachine(), 0x13, regs) != 0;
}

TEST(DiskBios, VerifyAndReset) {
  const std::string three = MakeImage("disk_bios_three.img", 3 * 512);
  SetDrivePath(testing::TestMachine(), 2, three);  // drive C
  SetDrivePath(testing::TestMachine(), 3, "/nonexistent/disk.img");
  SetDrivePath(testing::TestMachine(), 4, ::testing::TempDir());  // a directory is no disk
  const struct {
    const char* label;
    std::uint16_t ax, cx, dx;
    bool carry;
    int ah, al;
  } cases[] = {
      {"first sector", 0x0401, 0x0001, 0x0002, false, kDiskOk, 1},
      {"three sectors", 0x0403, 0x0001, 0x0002, false, kDiskOk, 3},
      {"past the end", 0x0402, 0x0003, 0x0002, true, kDiskSectorNotFound, 0},
      {"sector 0", 0x0401, 0x0000, 0x0002, true, kDiskSectorNotFound, 0},
      {"no sectors", 0x0400, 0x0001, 0x0002, true, kDiskBadCommand, 0},
      {"head 1", 0x0401, 0x0001, 0x0102, true, kDiskBadCommand, 0},
      {"cylinder 1", 0x0401, 0x0101, 0x0002, true, kDiskBadCommand, 0},
      {"missing image", 0x0401, 0x0001, 0x0003, true, kDiskNotReady, 0},
      {"directory", 0x0401, 0x0001, 0x0004, true, kDiskNotReady, 0},
      {"no such drive", 0x0401, 0x0001, 0x0080, true, kDiskNotReady, 0},
      {"reset", 0x0000, 0x0000, 0x0003, false, kDiskOk, 0},
      {"reset no such drive", 0x0000, 0x0000, 0x0080, true, kDiskBadCommand, 0},
      {"other service", 0x0201, 0x0001, 0x0002, true, kDiskBadCommand, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    InterruptRegisters regs;
    EXPECT_EQ(Disk(regs, c.ax, c.cx, c.dx), c.carry);
    EXPECT_EQ(regs.ah(), c.ah);
    EXPECT_EQ(regs.al(), c.al);
  }
  for (int d = 2; d <= 4; ++d) SetDrivePath(testing::TestMachine(), d, std::nullopt);
  std::remove(three.c_str());
}

TEST(DiskBios, DrivesWithoutPathHaveNoDisk) {
  // Drive Q has no usual device; nothing in a test environment names it.
  EXPECT_EQ(DrivePath(testing::TestMachine(), 16), "");
  InterruptRegisters regs;
  EXPECT_TRUE(Disk(regs, 0x0401, 0x0001, 16));
  EXPECT_EQ(regs.ah(), kDiskNotReady);
  SetDrivePath(testing::TestMachine(), 16, "/some/image");
  EXPECT_EQ(DrivePath(testing::TestMachine(), 16), "/some/image");
  SetDrivePath(testing::TestMachine(), 16, std::nullopt);
  EXPECT_EQ(DrivePath(testing::TestMachine(), 16), "");
}

}  // namespace
}  // namespace bureau::platform
