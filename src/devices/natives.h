// The native functions of the serial port, the drive test and the password number, by name.
#ifndef BUREAU_DEVICES_NATIVES_H_
#define BUREAU_DEVICES_NATIVES_H_

#include <span>

#include "host/function_table.h"

namespace bureau::devices {

std::span<const host::NativeEntry> DevicesNatives();

}  // namespace bureau::devices

#endif  // BUREAU_DEVICES_NATIVES_H_
