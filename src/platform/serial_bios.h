// Configuration of the emulated serial-port services (interrupt 14h).
//
// Port n of the BIOS is a serial device of this machine: the path set with
// SetSerialDevicePath, else the path in the environment variable
// BUREAU_COM<n+1> (BUREAU_COM1 for port 0), else /dev/ttyS<n>. A port that
// cannot be opened answers every service with the time-out bit.
//
// Sending and receiving wait at most the serial time-out: the value set with
// SetSerialTimeout, else BUREAU_SERIAL_TIMEOUT_MS from the environment, else
// one second.
#ifndef BUREAU_PLATFORM_SERIAL_BIOS_H_
#define BUREAU_PLATFORM_SERIAL_BIOS_H_

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace bureau::platform {

// Line status bits (AH) and modem status bits (AL) of the serial services.
inline constexpr int kLineDataReady = 0x01;
inline constexpr int kLineOverrun = 0x02;
inline constexpr int kLineParityError = 0x04;
inline constexpr int kLineFramingError = 0x08;
inline constexpr int kLineBreak = 0x10;
inline constexpr int kLineHoldingEmpty = 0x20;
inline constexpr int kLineShiftEmpty = 0x40;
inline constexpr int kLineTimeOut = 0x80;
inline constexpr int kModemDeltaCts = 0x01;
inline constexpr int kModemDeltaDsr = 0x02;
inline constexpr int kModemRingEnded = 0x04;
inline constexpr int kModemDeltaCarrier = 0x08;
inline constexpr int kModemCts = 0x10;
inline constexpr int kModemDsr = 0x20;
inline constexpr int kModemRing = 0x40;
inline constexpr int kModemCarrier = 0x80;

// Makes `path` the device of serial port `port`; nullopt returns the port to
// the environment's or the usual device. A port open on another device is
// closed at its next use.
class Machine;

void SetSerialDevicePath(Machine& machine, int port, std::optional<std::string> path);

// The device path that port `port` uses now.
std::string SerialDevicePath(const Machine& machine, int port);

// Sets how long sending and receiving wait; nullopt returns to the
// environment's value or the one-second default.
void SetSerialTimeout(Machine& machine, std::optional<std::chrono::milliseconds> timeout);

// Sets the baud rate, parity, stop bits and word length of `t` from an
// initialisation byte: bits 7-5 the baud rate (0 = 110, 1 = 150, 2 = 300,
// 3 = 600, 4 = 1200, 5 = 2400, 6 = 4800, 7 = 9600), bits 4-3 the parity (0 or
// 2 none, 1 odd, 3 even), bit 2 the stop bits (0 one, 1 two), bits 1-0 the
// word length (0 five, 1 six, 2 seven, 3 eight bits). Other settings stay.
void ApplySerialInitByte(termios& t, std::uint8_t byte);

// The modem status from the modem lines now and at the previous read (both
// in bits 4-7): the lines, plus in bits 0-3 which of CTS, DSR and carrier
// changed and whether the ring indicator went off.
int ModemStatusBits(int lines, int previous);

// Closes every open port, so that the next use opens the device afresh.
void CloseSerialPorts(Machine& machine);

}  // namespace bureau::platform

#endif  // BUREAU_PLATFORM_SERIAL_BIOS_H_
