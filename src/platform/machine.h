// One emulated PC: its text screen, its video mode, its BIOS service table
// and the state behind each service (the tick clock, the serial ports, the
// drive mapping).
//
// Nothing of the emulation lives outside a Machine: two machines in one
// process share no screen, no port and no clock. A machine is used from one
// thread at a time.
#ifndef BUREAU_PLATFORM_MACHINE_H_
#define BUREAU_PLATFORM_MACHINE_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/interrupts.h"
#include "platform/text_screen.h"
#include "platform/tick_clock.h"
#include "platform/video_bios.h"

namespace bureau::platform {

// The open serial devices and the settings of the serial service.
struct SerialState {
  struct Port {
    int fd = -1;
    std::string path;
    int last_modem = 0;  // the modem lines (bits 4-7) at the last status read
  };
  std::map<int, Port> ports;
  std::map<int, std::string> paths;  // port -> device, set by SetSerialDevicePath
  std::optional<std::chrono::milliseconds> timeout;
};

// The time-of-day service's clock.
struct ClockState {
  SteadyTickClock own;                      // used while no other clock is installed
  TickClock* installed = nullptr;
  std::optional<std::uint64_t> last_read_day;  // none right after a clock was installed
};

class Machine {
 public:
  Machine();
  ~Machine();  // closes the serial devices
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  TextScreen screen;
  int video_mode = kVideoModeColourText;
  std::array<InterruptService, 256> services{};
  ClockState clock;
  SerialState serial;
  std::map<int, std::string> drive_paths;  // drive -> device or image, set by SetDrivePath
};

}  // namespace bureau::platform

#endif  // BUREAU_PLATFORM_MACHINE_H_
