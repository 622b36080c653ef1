// The emulated video BIOS (interrupt 10h): the current mode, set with
// function 00h and reported with function 0Fh. The screen contents live in
// the text screen; no other function is emulated.
#include "platform/video_bios.h"

#include "platform/interrupts.h"
#include "platform/machine.h"

namespace bureau::platform {
namespace {

constexpr std::uint8_t kSetMode = 0x00;
constexpr std::uint8_t kGetMode = 0x0F;
constexpr std::uint8_t kColumns = 80;

}  // namespace

int CurrentVideoMode(const Machine& machine) { return machine.video_mode; }
void SetVideoMode(Machine& machine, int mode) { machine.video_mode = mode & 0x7F; }

// Function 0Fh: AL the mode, AH the columns, BH the active page (always 0).
// Function 00h: the mode from AL. Every other function fails with the carry
// flag and leaves the registers alone.
bool VideoBiosService(Machine& machine, InterruptRegisters& regs) {
  switch (regs.ah()) {
    case kGetMode:
      regs.set_al(static_cast<std::uint8_t>(machine.video_mode));
      regs.set_ah(kColumns);
      regs.bx &= 0x00FF;
      return false;
    case kSetMode:
      SetVideoMode(machine, regs.al());
      return false;
    default:
      return true;
  }
}

}  // namespace bureau::platform
