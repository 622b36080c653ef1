// The drive-readiness test: does a drive hold a disk whose first sector can
// be read? Asked of the disk services of the BIOS (interrupt 13h), with
// retries, and no file-system call.
#ifndef BUREAU_DEVICES_DRIVE_H_
#define BUREAU_DEVICES_DRIVE_H_

#include <string_view>

#include "host/function_table.h"
#include "platform/machine.h"

namespace bureau::devices {

// The drive number of a text: the code of its first character with bit 5
// cleared (so that "a" counts as "A") minus the code of "A". "A" and "a" give
// 0, "B:" 1; only the letters give 0-25, an empty text gives -65.
int DriveNumber(std::string_view text);

// Verifies sector 1 of cylinder 0, head 0 of the drive up to five times,
// resetting the disk system after every failed verification, and tells
// whether the last verification succeeded. A drive number outside 0-25 (a
// text that does not start with a letter) gives false without asking the
// BIOS, which would take the low byte of such a number for a hard disk.
bool DriveReady(platform::Machine& machine, int drive);

// DRIVEREADY (text): the readiness of the drive the text's first character
// names; any parameter list other than one text tests drive A. Returns a
// logical.
void NativeDriveReady(host::Runtime& rt);

}  // namespace bureau::devices

#endif  // BUREAU_DEVICES_DRIVE_H_
