// The serial-port services of the emulated BIOS (interrupt 14h) over the
// serial devices of this machine.
//
// DX selects the port, AH the service:
//   0  initialise with the byte in AL (baud rate, parity, stop bits, word
//      length); AH line status, AL modem status
//   1  send the character in AL; AH line status, bit 7 when it was not sent
//   2  receive a character into AL; AH 0 on success, bit 7 on time-out
//   3  status; AH line status, AL modem status
// Another AH answers with the time-out bit. The carry flag is never set: the
// status bits carry every failure.
#include "platform/serial_bios.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "platform/interrupts.h"
#include "platform/machine.h"

namespace bureau::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kDefaultTimeout{1000};

using Port = SerialState::Port;

milliseconds Timeout(const Machine& machine) {
  if (machine.serial.timeout) return *machine.serial.timeout;
  if (const char* env = std::getenv("BUREAU_SERIAL_TIMEOUT_MS")) {
    char* end = nullptr;
    const long ms = std::strtol(env, &end, 10);
    if (end != env && *end == '\0' && ms >= 0 && ms <= 600000) return milliseconds(ms);
  }
  return kDefaultTimeout;
}

void ClosePort(Port& port) {
  if (port.fd >= 0) close(port.fd);
  port.fd = -1;
  port.path.clear();
  port.last_modem = 0;
}

// Raw bytes both ways: no echo, no line editing, no character translation,
// no flow control, and the modem lines do not gate reading.
void MakeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// The modem lines in bits 4-7 of the modem status; 0 for a device without
// modem lines (a pseudo-terminal).
int ModemLines(int fd) {
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return 0;
  int now = 0;
  if (lines & TIOCM_CTS) now |= kModemCts;
  if (lines & TIOCM_DSR) now |= kModemDsr;
  if (lines & TIOCM_RNG) now |= kModemRing;
  if (lines & TIOCM_CAR) now |= kModemCarrier;
  return now;
}

// The open port `number`, opening its device (in raw mode, the rest of its
// settings kept) when it is not open or its path has changed; null when the
// device cannot be opened or is no terminal.
Port* OpenPort(Machine& machine, int number) {
  const std::string path = SerialDevicePath(machine, number);
  Port& port = machine.serial.ports[number];
  if (port.fd >= 0 && port.path == path) return &port;
  ClosePort(port);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    close(fd);
    return nullptr;
  }
  MakeRaw(t);
  tcsetattr(fd, TCSANOW, &t);
  port.fd = fd;
  port.path = path;
  port.last_modem = ModemLines(fd);
  return &port;
}

int LineStatus(const Port& port) {
  int status = 0;
  int waiting = 0;
  if (ioctl(port.fd, FIONREAD, &waiting) == 0 && waiting > 0) status |= kLineDataReady;
  int queued = 0;
  if (ioctl(port.fd, TIOCOUTQ, &queued) == 0 && queued == 0) {
    status |= kLineHoldingEmpty | kLineShiftEmpty;
  } else {
    pollfd p{port.fd, POLLOUT, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) status |= kLineHoldingEmpty;
  }
  return status;
}

// The modem status of the port, remembering its lines for the next read.
int ModemStatus(Port& port) {
  const int now = ModemLines(port.fd);
  const int status = ModemStatusBits(now, port.last_modem);
  port.last_modem = now;
  return status;
}

// Waits until `events` are ready on fd or the deadline passes; false on
// time-out, hang-up or error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count() > 0 ? left.count() : 0));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    return (p.revents & events) != 0;
  }
}

bool SendByte(const Port& port, std::uint8_t byte, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const ssize_t n = write(port.fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    if (!WaitFor(port.fd, POLLOUT, deadline)) return false;
  }
}

std::optional<std::uint8_t> ReceiveByte(const Port& port, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t n = read(port.fd, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) return std::nullopt;
    if (!WaitFor(port.fd, POLLIN, deadline)) return std::nullopt;
  }
}

void Initialise(Port& port, std::uint8_t byte) {
  termios t{};
  if (tcgetattr(port.fd, &t) == 0) {
    MakeRaw(t);
    ApplySerialInitByte(t, byte);
    tcsetattr(port.fd, TCSANOW, &t);
  }
}

}  // namespace

void SetSerialDevicePath(Machine& machine, int port, std::optional<std::string> path) {
  if (path) machine.serial.paths[port] = std::move(*path);
  else machine.serial.paths.erase(port);
}

std::string SerialDevicePath(const Machine& machine, int port) {
  const auto it = machine.serial.paths.find(port);
  if (it != machine.serial.paths.end()) return it->second;
  const std::string name = "BUREAU_COM" + std::to_string(port + 1);
  if (const char* env = std::getenv(name.c_str()); env != nullptr && *env != '\0') return env;
  return "/dev/ttyS" + std::to_string(port);
}

void ApplySerialInitByte(termios& t, std::uint8_t byte) {
  static constexpr std::array<speed_t, 8> kBaud = {B110,  B150,  B300,  B600,
                                                   B1200, B2400, B4800, B9600};
  static constexpr std::array<tcflag_t, 4> kSize = {CS5, CS6, CS7, CS8};
  cfsetispeed(&t, kBaud[byte >> 5]);
  cfsetospeed(&t, kBaud[byte >> 5]);
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CSTOPB | CSIZE);
  t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  const int parity = (byte >> 3) & 3;
  if (parity == 1) t.c_cflag |= PARENB | PARODD;
  if (parity == 3) t.c_cflag |= PARENB;
  if (parity & 1) t.c_iflag |= INPCK;
  if (byte & 0x04) t.c_cflag |= CSTOPB;
  t.c_cflag |= kSize[byte & 3];
}

int ModemStatusBits(int lines, int previous) {
  const int changed = lines ^ previous;
  int deltas = 0;
  if (changed & kModemCts) deltas |= kModemDeltaCts;
  if (changed & kModemDsr) deltas |= kModemDeltaDsr;
  if ((previous & kModemRing) && !(lines & kModemRing)) deltas |= kModemRingEnded;
  if (changed & kModemCarrier) deltas |= kModemDeltaCarrier;
  return lines | deltas;
}

void SetSerialTimeout(Machine& machine, std::optional<milliseconds> timeout) {
  machine.serial.timeout = timeout;
}

void CloseSerialPorts(Machine& machine) {
  for (auto& [number, port] : machine.serial.ports) ClosePort(port);
  machine.serial.ports.clear();
}

bool SerialBiosService(Machine& machine, InterruptRegisters& regs) {
  const int service = regs.ah();
  Port* port = service <= 3 ? OpenPort(machine, regs.dx) : nullptr;
  if (port == nullptr) {
    regs.set_ah(kLineTimeOut);
    if (service == 0 || service == 3) regs.set_al(0);
    return false;
  }
  switch (service) {
    case 0:
      Initialise(*port, regs.al());
      [[fallthrough]];
    case 3:
      regs.set_ah(static_cast<std::uint8_t>(LineStatus(*port)));
      regs.set_al(static_cast<std::uint8_t>(ModemStatus(*port)));
      break;
    case 1: {
      const bool sent = SendByte(*port, regs.al(), Timeout(machine));
      regs.set_ah(static_cast<std::uint8_t>(LineStatus(*port) | (sent ? 0 : kLineTimeOut)));
      break;
    }
    case 2: {
      // No error bits reach this layer: the device delivers only good bytes.
      const auto byte = ReceiveByte(*port, Timeout(machine));
      if (byte) regs.ax = *byte;
      else regs.set_ah(kLineTimeOut);
      break;
    }
  }
  return false;
}

}  // namespace bureau::platform
