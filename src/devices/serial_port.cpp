// The serial-port functions over interrupt 14h.
#include "devices/serial_port.h"

#include "host/checked_params.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/serial_bios.h"

namespace bureau::devices {
namespace {

constexpr int kSerialInterrupt = 0x14;
constexpr int kServiceInit = 0;
constexpr int kServiceSend = 1;
constexpr int kServiceReceive = 2;
constexpr int kServiceStatus = 3;

// The status service returns the line status in AH and the modem status in AL; the shift keeps the
// line status as 0-255, since the unsigned value has no sign to extend.
int LineStatus(platform::Machine& machine, int port) { return SerialCall(machine, port, kServiceStatus, 0) >> 8; }

}  // namespace

// All the port functions here reach the BIOS through this call. The registers are local, so
// nothing carries over from one call to the next; the result is AX as the interrupt leaves it.
std::uint16_t SerialCall(platform::Machine& machine, int port, int service, int value) {
  platform::InterruptRegisters regs;
  // Service in AH, value in AL: sending code 65 gives 1 * 256 + 65 = 0x0141. The value must be
  // 0-255, which the callers ensure by a mask, a range check or a constant 0.
  regs.ax = static_cast<std::uint16_t>(service * 256 + value);
  regs.dx = static_cast<std::uint16_t>(port);
  platform::CallInterrupt(machine, kSerialInterrupt, regs);
  return regs.ax;
}

// The mask keeps the service number at 0 whatever init_byte holds. A result with bit 15 set, the
// time-out bit of the line status, comes out negative.
std::int16_t InitPort(platform::Machine& machine, int port, int init_byte) {
  return static_cast<std::int16_t>(SerialCall(machine, port, kServiceInit, init_byte & 0xFF));
}

int SendChar(platform::Machine& machine, int port, int code) {
  // Added unmasked to the service number, a larger code would select
  // another service.
  if (code < 0 || code > 255) return platform::kLineTimeOut;
  return SerialCall(machine, port, kServiceSend, code) >> 8;
}

// A nonzero AH reports an error, and the character is then dropped for -1. AX = 0x0041 gives 65,
// and a received zero byte gives 0, so it stays distinct from a failure.
int ReceiveChar(platform::Machine& machine, int port) {
  const std::uint16_t ax = SerialCall(machine, port, kServiceReceive, 0);
  return (ax >> 8) == 0 ? (ax & 0xFF) : -1;
}

std::int16_t PortStatus(platform::Machine& machine, int port) {
  return static_cast<std::int16_t>(SerialCall(machine, port, kServiceStatus, 0));
}

// Only asks for the status, so a waiting character stays in the port for ReceiveChar to fetch.
bool InputReady(platform::Machine& machine, int port) { return (LineStatus(machine, port) & platform::kLineDataReady) != 0; }

bool OutputReady(platform::Machine& machine, int port) { return (LineStatus(machine, port) & platform::kLineHoldingEmpty) != 0; }

// As in the other entry points below, a wrong parameter list returns a logical false before the
// port is touched, while a valid call returns a number.
void NativeAsyInit(host::Runtime& rt) {
  if (!host::HasParamsOf(rt, 2, host::kParamNumber)) return host::HostReturnLogical(rt, 0);
  host::HostReturnInt(rt, InitPort(rt.machine(), host::HostParamInt(rt, 1), host::HostParamInt(rt, 2)));
}

void NativeAsySet(host::Runtime& rt) {
  if (!host::HasParamsOf(rt, 2, host::kParamNumber)) return host::HostReturnLogical(rt, 0);
  host::HostReturnInt(rt, static_cast<std::int16_t>(SendChar(rt.machine(), host::HostParamInt(rt, 1), host::HostParamInt(rt, 2))));
}

void NativeAsyGet(host::Runtime& rt) {
  if (!host::HasParamsOf(rt, 1, host::kParamNumber)) return host::HostReturnLogical(rt, 0);
  // The values -1 to 255 all fit in 16 bits, so the cast loses nothing.
  host::HostReturnInt(rt, static_cast<std::int16_t>(ReceiveChar(rt.machine(), host::HostParamInt(rt, 1))));
}

void NativeAsyStat(host::Runtime& rt) {
  if (!host::HasParamsOf(rt, 1, host::kParamNumber)) return host::HostReturnLogical(rt, 0);
  host::HostReturnInt(rt, PortStatus(rt.machine(), host::HostParamInt(rt, 1)));
}

void NativeAsyInReady(host::Runtime& rt) {
  if (!host::HasParamsOf(rt, 1, host::kParamNumber)) return host::HostReturnLogical(rt, 0);
  host::HostReturnLogical(rt, InputReady(rt.machine(), host::HostParamInt(rt, 1)));
}

void NativeAsyOutReady(host::Runtime& rt) {
  if (!host::HasParamsOf(rt, 1, host::kParamNumber)) return host::HostReturnLogical(rt, 0);
  host::HostReturnLogical(rt, OutputReady(rt.machine(), host::HostParamInt(rt, 1)));
}

}  // namespace bureau::devices
