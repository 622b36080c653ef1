// The native functions of day numbers, holidays and week numbers, by name.
#ifndef BUREAU_CALENDAR_NATIVES_H_
#define BUREAU_CALENDAR_NATIVES_H_

#include <span>

#include "host/function_table.h"

namespace bureau::calendar {

std::span<const host::NativeEntry> CalendarNatives();

}  // namespace bureau::calendar

#endif  // BUREAU_CALENDAR_NATIVES_H_
