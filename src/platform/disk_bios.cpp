// The disk services of the emulated BIOS (interrupt 13h): reset and verify,
// over the devices and image files that disk_bios.h maps to drive numbers.
//
// DL selects the drive, AH the service:
//   0  reset the disk system; succeeds for drives 0-25
//   4  verify AL sectors from sector CL of cylinder CH, head DH: the sectors
//      are read and dropped; AL gives the count verified
// Cylinder 0, head 0 is the only track the emulation knows, as the disk's
// geometry is not known. A failure sets the carry flag and leaves a status
// code in AH: no path, no medium or a device that cannot be opened gives
// "not ready", a read that ends early "sector not found", any other service
// or track "bad command".
#include "platform/disk_bios.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "platform/interrupts.h"
#include "platform/machine.h"

namespace bureau::platform {
namespace {

constexpr int kDriveCount = 26;
constexpr int kSectorsPerTrackLimit = 63;  // sector numbers fit in CL's low 6 bits

// Opens the drive's device or image for reading without waiting on a FIFO;
// -1 when there is none or the path names no disk (a directory, a FIFO).
int OpenDrive(const Machine& machine, int drive) {
  const std::string path = DrivePath(machine, drive);
  if (path.empty()) return -1;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode))) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads `count` sectors from `first` (from 0) of the drive; the status code.
int ReadSectors(const Machine& machine, int drive, int first, int count) {
  const int fd = OpenDrive(machine, drive);
  if (fd < 0) return kDiskNotReady;
  std::array<std::uint8_t, kSectorSize> sector{};
  int status = kDiskOk;
  for (int k = 0; k < count && status == kDiskOk; ++k) {
    const off_t offset = static_cast<off_t>(first + k) * kSectorSize;
    if (pread(fd, sector.data(), sector.size(), offset) != kSectorSize) status = kDiskSectorNotFound;
  }
  close(fd);
  return status;
}

int Verify(const Machine& machine, const InterruptRegisters& regs) {
  const int sector = regs.cl() & 0x3F;
  const int cylinder = regs.ch() | ((regs.cl() & 0xC0) << 2);
  const int count = regs.al();
  if (cylinder != 0 || regs.dh() != 0 || count == 0) return kDiskBadCommand;
  if (sector == 0 || sector + count - 1 > kSectorsPerTrackLimit) return kDiskSectorNotFound;
  return ReadSectors(machine, regs.dl(), sector - 1, count);
}

}  // namespace

void SetDrivePath(Machine& machine, int drive, std::optional<std::string> path) {
  if (path) machine.drive_paths[drive] = std::move(*path);
  else machine.drive_paths.erase(drive);
}

std::string DrivePath(const Machine& machine, int drive) {
  const auto it = machine.drive_paths.find(drive);
  if (it != machine.drive_paths.end()) return it->second;
  if (drive < 0 || drive >= kDriveCount) return {};
  const std::string name = std::string("BUREAU_DRIVE_") + static_cast<char>('A' + drive);
  if (const char* env = std::getenv(name.c_str()); env != nullptr && *env != '\0') return env;
  if (drive == 0) return "/dev/fd0";
  if (drive == 1) return "/dev/fd1";
  return {};
}

bool DiskBiosService(Machine& machine, InterruptRegisters& regs) {
  const bool known_drive = regs.dl() < kDriveCount;
  int status = kDiskBadCommand;
  if (regs.ah() == 0 && known_drive) status = kDiskOk;
  if (regs.ah() == 4) status = known_drive ? Verify(machine, regs) : kDiskNotReady;
  if (regs.ah() == 4 && status != kDiskOk) regs.set_al(0);
  regs.set_ah(static_cast<std::uint8_t>(status));
  return status != kDiskOk;
}

}  // namespace bureau::platform
