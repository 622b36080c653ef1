// German holidays. The movable feasts hang on Easter Sunday; the rest are
// fixed dates or found by weekday rules. Names are code page 437 texts.
#include "calendar/holidays.h"

#include <algorithm>

#include "calendar/day_numbers.h"
#include "host/checked_params.h"
#include "host/host.h"

namespace bureau::calendar {
namespace {

using namespace holiday_names;

constexpr std::string_view kAdvent[4] = {"1. Advent", "2. Advent", "3. Advent", "4. Advent"};

// Gauss's century constants M and N, row k = (year / 100) - 16.
struct CenturyRow {
  int m;
  int n;
};
constexpr CenturyRow kEasterCenturyTable[] = {
    {22, 2},  // up to 1699
    {23, 3},  // 1700-1799
    {23, 4},  // 1800-1899
    {24, 5},  // 1900-1999
    {24, 5},  // 2000-2099
    {24, 6},  // 2100-2199
    {25, 0},  // 2200-2299
};

// M and N of the general rule for the century of year y (the solar and lunar
// corrections); for 1583-2299 they equal the table's rows.
CenturyRow CenturyConstants(int y) {
  const int k = y / 100;
  const int p = (13 + 8 * k) / 25;
  const int q = k / 4;
  return {(15 - p + k - q) % 30, (4 + k - q) % 7};
}

CenturyRow EasterConstants(int y) {
  const int k = std::max(y / 100 - 16, 0);
  if (k < static_cast<int>(std::size(kEasterCenturyTable))) return kEasterCenturyTable[k];
  return CenturyConstants(y);
}

// Weekday with 0 = Sunday ... 6 = Saturday.
int SundayWeekday(std::int32_t n) { return (n + 1) % 7; }

// Entries tested in every month from March to June: the feasts after Easter.
std::string_view EasterCycleName(std::int32_t n, std::int32_t e) {
  if (n == e + 39) return kHimmelfahrt;
  if (n == e + 49) return kPfingsten;
  if (n == e + 50) return kPfingstmontag;
  return {};
}

std::string_view SpringName(std::int32_t n, const CalendarDate& date) {
  const std::int32_t e = EasterDayNumber(date.year);
  switch (date.month) {
    case 3:
    case 4:
      if (n == e - 2) return kKarfreitag;
      if (n == e) return kOstern;
      if (n == e + 1) return kOstermontag;
      return EasterCycleName(n, e);
    case 5:
      if (auto name = EasterCycleName(n, e); !name.empty()) return name;
      if (n == e + 60) return kFronleichnam;
      if (date.day == 1) return kMaifeiertag;
      if (n == MothersDayNumber(date.year)) return kMuttertag;
      return {};
    default:  // June
      if (auto name = EasterCycleName(n, e); !name.empty()) return name;
      if (date.day == 17 && date.year <= 1990) return kSiebzehnterJuni;
      if (n == e + 60) return kFronleichnam;
      return {};
  }
}

std::string_view AutumnName(std::int32_t n, const CalendarDate& date) {
  if (date.month == 11) {
    if (date.day == 1) return kAllerheiligen;
    if (n == PenanceDayNumber(date.year)) return kBussUndBettag;
    if (n == FirstAdventDayNumber(date.year)) return kAdvent[0];
    return {};
  }
  switch (date.day) {  // December
    case 24: return kHeiligabend;
    case 25: return kErsterWeihnachtstag;
    case 26: return kZweiterWeihnachtstag;
    case 31: return kSilvester;
  }
  const std::int32_t a = FirstAdventDayNumber(date.year);
  for (int week = 0; week < 4; ++week) {
    if (n == a + 7 * week) return kAdvent[week];
  }
  return {};
}

}  // namespace

EasterDate EasterSunday(int y) {
  const CenturyRow row = EasterConstants(y);
  const int a = y % 19;
  const int d = (19 * a + row.m) % 30;
  const int e = (2 * (y % 4) + 4 * (y % 7) + 6 * d + row.n) % 7;
  if (d + e < 10) return {3, 22 + d + e};
  const int day = d + e - 9;
  if (day == 26) return {4, 19};
  if (day == 25 && d == 28 && e == 6 && a > 10) return {4, 18};
  return {4, day};
}

std::int32_t EasterDayNumber(int y) {
  const EasterDate easter = EasterSunday(y);
  return DayNumberFromDate(easter.day, easter.month, y);
}

std::int32_t MothersDayNumber(int y) {
  const std::int32_t n = DayNumberFromDate(1, 5, y);
  const int w = SundayWeekday(n);
  return w == 0 ? n + 7 : n - w + 14;
}

std::int32_t PenanceDayNumber(int y) {
  const std::int32_t n = DayNumberFromDate(26, 11, y);
  return n - SundayWeekday(n) - 4;
}

std::int32_t FirstAdventDayNumber(int y) {
  const std::int32_t n = DayNumberFromDate(26, 11, y);
  return n - SundayWeekday(n) + 7;
}

std::string_view HolidayName(std::int32_t n) {
  if (n < kFirstDayNumber || n > kLastDayNumber) return {};
  const CalendarDate date = DateFromDayNumber(n);
  switch (date.month) {
    case 1:
      if (date.day == 1) return kNeujahr;
      if (date.day == 6) return kErscheinungsfest;
      return {};
    case 3:
    case 4:
    case 5:
    case 6: return SpringName(n, date);
    case 8: return date.day == 15 ? kMariaeHimmelfahrt : std::string_view();
    case 10: return date.day == 3 && date.year >= 1990 ? kEinheit : std::string_view();
    case 11:
    case 12: return AutumnName(n, date);
    default: return {};  // February, July, September
  }
}

namespace {

// The library's day number of the date the host shows. The host counts days
// by the Gregorian rules extended backwards, the library by the Julian
// calendar before 15 October 1582; the host's date text is the date the user
// sees, so a valid text is read in the library's calendar. Without one (the
// empty date, or a text naming a dropped day of October 1582) the host's day
// number is taken as it is; from 15 October 1582 on both agree.
std::int32_t HostDateDayNumber(host::Runtime& rt, int n) {
  const CalendarDate date = ParseDateText(host::DateParam(rt, n));
  if (CheckDate(date.day, date.month, date.year) == 0) {
    return DayNumberFromDate(date.day, date.month, date.year);
  }
  return host::HostParamLong(rt, n);
}

}  // namespace

void NativeIsFtag(host::Runtime& rt) {
  if (!host::HasParams(rt, {host::kParamDate})) {
    host::HostReturnLogical(rt, 0);
    return;
  }
  const std::string_view name = HolidayName(HostDateDayNumber(rt, 1));
  host::HostReturnText(rt, name.data(), name.size());
}

void NativeOsterDatum(host::Runtime& rt) {
  if (!host::HasParams(rt, {host::kParamNumber})) {
    host::HostReturnLogical(rt, 0);
    return;
  }
  const int y = host::HostParamInt(rt, 1);  // taken as it is: 95 is the year 95
  DateText easter_text = {'j', 'j', 'j', 'j', 'm', 'm', 't', 't', '\0'};
  if (y < 1 || y > 9999) {
    // A year outside 1-9999 has no four-digit date text.
    std::copy(kNoDateText.begin(), kNoDateText.end(), easter_text.begin());
  } else {
    const EasterDate easter = EasterSunday(y);
    FormatDateText(easter_text, easter.day, easter.month, y);
  }
  host::HostReturnDate(rt, easter_text.data());
}

}  // namespace bureau::calendar
