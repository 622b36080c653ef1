#include "calendar/natives.h"

#include "calendar/day_numbers.h"
#include "calendar/holidays.h"
#include "calendar/week_numbers.h"

namespace bureau::calendar {
namespace {

constexpr host::NativeEntry kNatives[] = {
    // day numbers, holidays, week numbers
    {"JUL_DATUM", NativeJulDatum},
    {"JDTOD", NativeJdtod},
    {"ISSCHALT", NativeIsSchalt},
    {"LDOFM", NativeLdofm},
    {"FDOFM", NativeFdofm},
    {"IS_FTAG", NativeIsFtag},
    {"OSTER_DATUM", NativeOsterDatum},  // found by its first ten characters
    {"WOCHNR", NativeWochNr},
};

}  // namespace

std::span<const host::NativeEntry> CalendarNatives() { return kNatives; }

}  // namespace bureau::calendar
