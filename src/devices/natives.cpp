/*
 * Binds the script names of the serial-port, drive and password functions to their C++ entry
 * points and hands the table out as a span.
 */
#include "devices/natives.h"

#include "devices/drive.h"
#include "devices/password.h"
#include "devices/serial_port.h"

namespace bureau::devices {
namespace {

constexpr host::NativeEntry kNatives[] = {
    // serial port, drive, password
    {"ASYINIT", NativeAsyInit},
    {"ASYSET", NativeAsySet},
    {"ASYGET", NativeAsyGet},
    {"ASYSTAT", NativeAsyStat},
    {"ASYINRDY", NativeAsyInReady},
    {"ASYOUTRDY", NativeAsyOutReady},
    {"DRIVEREADY", NativeDriveReady},
    {"PWNUMM", NativePwNumm},
    {"XORTEXT", NativeXorText},
};

}  // namespace

// The span stays valid for the whole run, since the table has static storage.
std::span<const host::NativeEntry> DevicesNatives() { return kNatives; }

}  // namespace bureau::devices
