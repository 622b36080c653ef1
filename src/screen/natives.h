// The native functions of the window stack and screen-region files, by name.
#ifndef BUREAU_SCREEN_NATIVES_H_
#define BUREAU_SCREEN_NATIVES_H_

#include <span>

#include "host/function_table.h"

namespace bureau::screen {

std::span<const host::NativeEntry> ScreenNatives();

}  // namespace bureau::screen

#endif  // BUREAU_SCREEN_NATIVES_H_
