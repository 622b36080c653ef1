#include "platform/interrupts.h"

#include <array>

namespace bureau::platform {
namespace {

std::array<InterruptService, 256>& Services() {
  static std::array<InterruptService, 256> services = [] {
    std::array<InterruptService, 256> s{};
    s[0x10] = VideoBiosService;
    s[0x13] = DiskBiosService;
    s[0x14] = SerialBiosService;
    s[0x1A] = ClockBiosService;
    return s;
  }();
  return services;
}

}  // namespace

int CallInterrupt(int number, InterruptRegisters& regs) {
  if (number < 0 || number > 255) return -1;
  const InterruptService service = Services()[static_cast<std::size_t>(number)];
  if (service == nullptr) return -1;
  InterruptRegisters work = regs;
  const bool carry = service(work);
  regs = work;
  return carry ? -1 : 0;
}

InterruptService SetInterruptService(int number, InterruptService service) {
  if (number < 0 || number > 255) return nullptr;
  InterruptService& slot = Services()[static_cast<std::size_t>(number)];
  const InterruptService old = slot;
  slot = service;
  return old;
}

}  // namespace bureau::platform
