// Software interrupts into the emulated PC BIOS.
//
// Code that would issue a BIOS interrupt fills an InterruptRegisters block and
// calls CallInterrupt. Each interrupt number is served by one service
// function; tests replace a service to count or script what the "hardware"
// does.
#ifndef BUREAU_PLATFORM_INTERRUPTS_H_
#define BUREAU_PLATFORM_INTERRUPTS_H_

#include <cstdint>

namespace bureau::platform {

// The nine 16-bit registers a BIOS call reads and writes, in this order.
struct InterruptRegisters {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, ds = 0, bp = 0;

  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
  std::uint8_t cl() const { return static_cast<std::uint8_t>(cx & 0xFF); }
  std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(dx & 0xFF); }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
};

class Machine;

// A BIOS service of a machine: reads and writes the registers, returns the
// carry flag.
using InterruptService = bool (*)(Machine& machine, InterruptRegisters& regs);

// Issues interrupt `number` with the registers of `regs`, writes the
// registers the service leaves back into `regs`, and returns -1 when the
// carry flag is set afterwards, else 0. An interrupt without a service sets
// the carry flag and changes no register.
int CallInterrupt(Machine& machine, int number, InterruptRegisters& regs);

// Replaces the service of an interrupt and returns the one it had; null
// removes it. Tests restore the old service when they are done.
InterruptService SetInterruptService(Machine& machine, int number, InterruptService service);

// The emulated services, each in its own file.
bool VideoBiosService(Machine& machine, InterruptRegisters& regs);   // 10h video
bool DiskBiosService(Machine& machine, InterruptRegisters& regs);    // 13h disk
bool SerialBiosService(Machine& machine, InterruptRegisters& regs);  // 14h serial ports
bool ClockBiosService(Machine& machine, InterruptRegisters& regs);   // 1Ah time of day

}  // namespace bureau::platform

#endif  // BUREAU_PLATFORM_INTERRUPTS_H_
