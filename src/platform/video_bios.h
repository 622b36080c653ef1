// The emulated video BIOS's one piece of state: the current video mode.
#ifndef BUREAU_PLATFORM_VIDEO_BIOS_H_
#define BUREAU_PLATFORM_VIDEO_BIOS_H_

namespace bureau::platform {

inline constexpr int kVideoModeColourText = 3;  // 80 x 25 colour text, the start mode
inline constexpr int kVideoModeMonoText = 7;    // 80 x 25 monochrome text

// The mode that interrupt 10h function 0Fh reports; function 00h sets it.
class Machine;

int CurrentVideoMode(const Machine& machine);
void SetVideoMode(Machine& machine, int mode);

}  // namespace bureau::platform

#endif  // BUREAU_PLATFORM_VIDEO_BIOS_H_
