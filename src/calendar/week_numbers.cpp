// Calendar weeks, counted from the Monday of the week that holds 4 January.
#include "calendar/week_numbers.h"

#include "calendar/day_numbers.h"
#include "host/checked_params.h"
#include "host/host.h"

namespace bureau::calendar {
namespace {

// Weekday with 1 = Monday ... 7 = Sunday. The remainder is taken upwards so
// that the weeks of 4714 BC, before day number 0, come out right too.
int MondayWeekday(std::int32_t s) { return (s % 7 + 7) % 7 + 1; }

// The year before or after, skipping the year 0 that the count lacks.
int PreviousYear(int year) { return year == 1 ? -1 : year - 1; }
int NextYear(int year) { return year == -1 ? 1 : year + 1; }

}  // namespace

std::int32_t FirstWeekStart(int x) {
  std::int32_t s = DayNumberFromDate(1, 1, x);
  // 1 January on Tuesday to Thursday: week 1 starts in the old year.
  const int w = MondayWeekday(s);
  if (w >= 2 && w <= 4) s -= 7;
  for (int step = 0; step < 7 && MondayWeekday(s) != 1; ++step) ++s;
  return s;
}

int WeekNumber(int day, int month, int year) {
  if (CheckDate(day, month, year) < 0) return -1;
  const std::int32_t j = DayNumberFromDate(day, month, year);
  std::int32_t distance = j - FirstWeekStart(year);
  // Before week 1 of its own year: the date belongs to the previous year's
  // weeks. A valid date is then at least week 1 of that year.
  if (distance < 0) distance = j - FirstWeekStart(PreviousYear(year));
  int week = distance / 7 + 1;
  if (week == 53) {
    // Week 53 is week 1 of the next year when that year begins on Monday to
    // Thursday.
    const int w = MondayWeekday(DayNumberFromDate(1, 1, NextYear(year)));
    if (w <= 4) week = 1;
  }
  return week;
}

void NativeWochNr(host::Runtime& rt) {
  int day = 0, month = 0, year = 0;
  if (host::HasParams(rt, {host::kParamNumber, host::kParamNumber, host::kParamNumber})) {
    day = host::HostParamInt(rt, 1);
    month = host::HostParamInt(rt, 2);
    const int y = host::HostParamInt(rt, 3);
    year = y < 100 ? y + 1900 : y;  // two-digit years are 19xx, negative ones too
  } else if (host::HasParams(rt, {host::kParamDate})) {
    const CalendarDate date = ParseDateText(host::DateParam(rt, 1));
    day = date.day;
    month = date.month;
    year = date.year;
  } else {
    host::HostReturnLogical(rt, 0);
    return;
  }
  // The date form is checked as well: a text that holds no valid date (the
  // empty date) gives -1.
  host::HostReturnInt(rt, static_cast<std::int16_t>(WeekNumber(day, month, year)));
}

}  // namespace bureau::calendar
