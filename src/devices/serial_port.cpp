// The serial-port functions over interrupt 14h.
#include "devices/serial_port.h"

#include "host/host.h"
#include "platform/interrupts.h"
#include "platform/serial_bios.h"

namespace bureau::devices {
namespace {

constexpr int kSerialInterrupt = 0x14;
constexpr int kServiceInit = 0;
constexpr int kServiceSend = 1;
constexpr int kServiceReceive = 2;
constexpr int kServiceStatus = 3;

// Whether exactly `count` parameters were passed, all of them numbers.
bool NumericParams(int count) {
  if (host::HostParamInfo(0) != count) return false;
  for (int n = 1; n <= count; ++n) {
    if (!(host::HostParamInfo(n) & host::kParamNumber)) return false;
  }
  return true;
}

int LineStatus(int port) { return SerialCall(port, kServiceStatus, 0) >> 8; }

}  // namespace

std::uint16_t SerialCall(int port, int service, int value) {
  platform::InterruptRegisters regs;
  regs.ax = static_cast<std::uint16_t>(service * 256 + value);
  regs.dx = static_cast<std::uint16_t>(port);
  platform::CallInterrupt(kSerialInterrupt, regs);
  return regs.ax;
}

std::int16_t InitPort(int port, int init_byte) {
  return static_cast<std::int16_t>(SerialCall(port, kServiceInit, init_byte & 0xFF));
}

int SendChar(int port, int code) {
  // Added unmasked to the service number, a larger code would select
  // another service.
  if (code < 0 || code > 255) return platform::kLineTimeOut;
  return SerialCall(port, kServiceSend, code) >> 8;
}

int ReceiveChar(int port) {
  const std::uint16_t ax = SerialCall(port, kServiceReceive, 0);
  return (ax >> 8) == 0 ? (ax & 0xFF) : -1;
}

std::int16_t PortStatus(int port) {
  return static_cast<std::int16_t>(SerialCall(port, kServiceStatus, 0));
}

bool InputReady(int port) { return (LineStatus(port) & platform::kLineDataReady) != 0; }

bool OutputReady(int port) { return (LineStatus(port) & platform::kLineHoldingEmpty) != 0; }

void NativeAsyInit() {
  if (!NumericParams(2)) return host::HostReturnLogical(0);
  host::HostReturnInt(InitPort(host::HostParamInt(1), host::HostParamInt(2)));
}

void NativeAsySet() {
  if (!NumericParams(2)) return host::HostReturnLogical(0);
  host::HostReturnInt(static_cast<std::int16_t>(SendChar(host::HostParamInt(1), host::HostParamInt(2))));
}

void NativeAsyGet() {
  if (!NumericParams(1)) return host::HostReturnLogical(0);
  host::HostReturnInt(static_cast<std::int16_t>(ReceiveChar(host::HostParamInt(1))));
}

void NativeAsyStat() {
  if (!NumericParams(1)) return host::HostReturnLogical(0);
  host::HostReturnInt(PortStatus(host::HostParamInt(1)));
}

void NativeAsyInReady() {
  if (!NumericParams(1)) return host::HostReturnLogical(0);
  host::HostReturnLogical(InputReady(host::HostParamInt(1)));
}

void NativeAsyOutReady() {
  if (!NumericParams(1)) return host::HostReturnLogical(0);
  host::HostReturnLogical(OutputReady(host::HostParamInt(1)));
}

}  // namespace bureau::devices
