// The serial-port functions: initialise a port, send, receive and read its
// status through the serial services of the BIOS (interrupt 14h).
//
// Ports count from 0 as the BIOS counts them and go to the BIOS unchanged.
// The line status (high byte) and modem status (low byte) keep the BIOS's bit
// layout; platform/serial_bios.h names the bits.
#ifndef BUREAU_DEVICES_SERIAL_PORT_H_
#define BUREAU_DEVICES_SERIAL_PORT_H_

#include <cstdint>

#include "host/function_table.h"
#include "platform/machine.h"

namespace bureau::devices {

// Issues interrupt 14h with AX = service * 256 + value (a 16-bit sum) and
// DX = port, no other register set, and returns the AX the BIOS leaves.
std::uint16_t SerialCall(platform::Machine& machine, int port, int service, int value);

// Initialises the port with the low 8 bits of `init_byte` (baud rate, parity,
// stop bits, word length) and returns line status * 256 + modem status as a
// signed 16-bit word, so a time-out makes it negative.
std::int16_t InitPort(platform::Machine& machine, int port, int init_byte);

// Sends the character `code` and returns the line status (0-255); bit 7 set
// means it was not sent. A code outside 0-255 is no character: nothing is
// sent, no BIOS service is called, and the result is 128.
int SendChar(platform::Machine& machine, int port, int code);

// The character received (0-255), or -1 on any failure, time-out included.
int ReceiveChar(platform::Machine& machine, int port);

// Line status * 256 + modem status as a signed 16-bit word.
std::int16_t PortStatus(platform::Machine& machine, int port);

// Whether a received character is waiting (line status bit 0).
bool InputReady(platform::Machine& machine, int port);

// Whether the port takes a character now (line status bit 5).
bool OutputReady(platform::Machine& machine, int port);

// The native functions. ASYINIT (port, byte) and ASYSET (port, code) take two
// numbers, the others one number, the port; a parameter list of another
// count or type returns the logical false.
void NativeAsyInit(host::Runtime& rt);
void NativeAsySet(host::Runtime& rt);
void NativeAsyGet(host::Runtime& rt);
void NativeAsyStat(host::Runtime& rt);
void NativeAsyInReady(host::Runtime& rt);
void NativeAsyOutReady(host::Runtime& rt);

}  // namespace bureau::devices

#endif  // BUREAU_DEVICES_SERIAL_PORT_H_
