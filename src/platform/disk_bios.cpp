#include "platform/interrupts.h"

namespace bureau::platform {

// Not emulated yet: every call fails with the carry flag.
bool DiskBiosService(InterruptRegisters&) { return true; }

}  // namespace bureau::platform
