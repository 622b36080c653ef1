// The table of every native function: the rooms' tables joined.
#ifndef BUREAU_NATIVES_NATIVES_H_
#define BUREAU_NATIVES_NATIVES_H_

#include <span>

#include "host/function_table.h"

namespace bureau::natives {

// Every native function, room by room: editor, screen, calendar, numeric,
// devices.
std::span<const host::NativeEntry> AllNatives();

}  // namespace bureau::natives

#endif  // BUREAU_NATIVES_NATIVES_H_
