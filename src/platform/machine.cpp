/*
 * Hooks four BIOS services into the machine's interrupt table at construction and closes its
 * serial devices at destruction.
 */
#include "platform/machine.h"

#include "platform/serial_bios.h"

namespace bureau::platform {

Machine::Machine() {
  services[0x10] = VideoBiosService;
  services[0x13] = DiskBiosService;
  services[0x14] = SerialBiosService;
  services[0x1A] = ClockBiosService;
}

Machine::~Machine() { CloseSerialPorts(*this); }

}  // namespace bureau::platform
