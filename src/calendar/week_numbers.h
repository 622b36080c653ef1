// Calendar weeks: Monday to Sunday, week 1 being the week that holds the
// year's first Thursday (the week of 4 January). From 1583 on the numbers are
// those of ISO 8601; 1582 lost ten days at the calendar reform, so its last
// week is the 51st and 1 and 2 January 1583 belong to it.
#ifndef BUREAU_CALENDAR_WEEK_NUMBERS_H_
#define BUREAU_CALENDAR_WEEK_NUMBERS_H_

#include <cstdint>

#include "host/function_table.h"

namespace bureau::calendar {

// Returns the day number of the Monday that starts week 1 of year x.
std::int32_t FirstWeekStart(int x);

// Returns the week number 1-53 of a date, or -1 when CheckDate rejects it.
// The year is taken as it is (no two-digit rule here).
int WeekNumber(int day, int month, int year);

// Script entry point: the week of (day, month, year) or of a date.
void NativeWochNr(host::Runtime& rt);

}  // namespace bureau::calendar

#endif  // BUREAU_CALENDAR_WEEK_NUMBERS_H_
