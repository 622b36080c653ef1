// Configuration of the emulated disk services (interrupt 13h).
//
// Drive n of the BIOS (0 for A, 1 for B, ... 25 for Z) is a block device or a
// disk image file: the path set with SetDrivePath, else the path in the
// environment variable BUREAU_DRIVE_<letter> (BUREAU_DRIVE_A for drive 0),
// else /dev/fd0 for A and /dev/fd1 for B. Other drives have no path unless
// one is set; a drive without a path is a drive without a disk.
#ifndef BUREAU_PLATFORM_DISK_BIOS_H_
#define BUREAU_PLATFORM_DISK_BIOS_H_

#include <optional>
#include <string>

namespace bureau::platform {

// The size of a sector, in bytes.
inline constexpr int kSectorSize = 512;

// Status codes left in AH by the disk services.
inline constexpr int kDiskOk = 0x00;
inline constexpr int kDiskBadCommand = 0x01;
inline constexpr int kDiskSectorNotFound = 0x04;
inline constexpr int kDiskNotReady = 0x80;

// Makes `path` the device or image of drive `drive` (0 for A); nullopt
// returns the drive to the environment's or the usual path.
class Machine;

void SetDrivePath(Machine& machine, int drive, std::optional<std::string> path);

// The path drive `drive` uses now; empty when the drive has none.
std::string DrivePath(const Machine& machine, int drive);

}  // namespace bureau::platform

#endif  // BUREAU_PLATFORM_DISK_BIOS_H_
