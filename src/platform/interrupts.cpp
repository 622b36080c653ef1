/*
 * Dispatches BIOS calls through the machine's table of service functions, indexed by interrupt
 * number, and lets callers swap an entry.
 */
#include "platform/interrupts.h"

#include "platform/machine.h"

namespace bureau::platform {

int CallInterrupt(Machine& machine, int number, InterruptRegisters& regs) {
  if (number < 0 || number > 255) return -1;
  const InterruptService service = machine.services[static_cast<std::size_t>(number)];
  if (service == nullptr) return -1;
  // The service works on a copy, copied back even when it returns carry.
  InterruptRegisters work = regs;
  const bool carry = service(machine, work);
  regs = work;
  return carry ? -1 : 0;
}

InterruptService SetInterruptService(Machine& machine, int number, InterruptService service) {
  // Null also means the slot was empty.
  if (number < 0 || number > 255) return nullptr;
  InterruptService& slot = machine.services[static_cast<std::size_t>(number)];
  const InterruptService old = slot;
  slot = service;
  return old;
}

}  // namespace bureau::platform
