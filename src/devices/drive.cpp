// The drive-readiness test over interrupt 13h.
#include "devices/drive.h"

#include <cstdint>

#include "host/checked_params.h"
#include "platform/interrupts.h"
#include "platform/machine.h"

namespace bureau::devices {
namespace {

constexpr int kDiskInterrupt = 0x13;
constexpr int kAttempts = 5;
constexpr int kLastDrive = 25;  // Z

// AH = 0: reset the disk system; DX = the drive, head 0.
void ResetDisk(platform::Machine& machine, platform::InterruptRegisters& regs, int drive) {
  regs.ax = 0x0000;
  regs.dx = static_cast<std::uint16_t>(drive);
  platform::CallInterrupt(machine, kDiskInterrupt, regs);
}

// AH = 4, AL = 1: verify one sector, CH = cylinder 0, CL = sector 1,
// DH = head 0, DL = the drive. Returns whether the carry flag was set.
bool VerifyFailed(platform::Machine& machine, platform::InterruptRegisters& regs, int drive) {
  regs.ax = 0x0401;
  regs.cx = 0x0001;
  regs.dx = static_cast<std::uint16_t>(drive);
  return platform::CallInterrupt(machine, kDiskInterrupt, regs) != 0;
}

}  // namespace

int DriveNumber(std::string_view text) {
  const int first = text.empty() ? 0 : static_cast<unsigned char>(text.front());
  return (first & ~0x20) - 'A';
}

bool DriveReady(platform::Machine& machine, int drive) {
  if (drive < 0 || drive > kLastDrive) return false;
  platform::InterruptRegisters regs;
  bool failed = false;
  int attempts = kAttempts;
  do {
    if (failed) ResetDisk(machine, regs, drive);
    failed = VerifyFailed(machine, regs, drive);
    if (failed) --attempts;
  } while (failed && attempts != 0);
  if (failed) ResetDisk(machine, regs, drive);
  return !failed;
}

void NativeDriveReady(host::Runtime& rt) {
  int drive = 0;
  if (host::HasParams(rt, {host::kParamText})) drive = DriveNumber(host::TextParam(rt, 1));
  host::HostReturnLogical(rt, DriveReady(rt.machine(), drive));
}

}  // namespace bureau::devices
