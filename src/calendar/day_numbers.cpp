// Day numbers and calendar arithmetic. The conversions use only integer
// arithmetic. A date to its day number scales 365.25 and 30.6001 days to
// 36525/100 and 306001/10000, months counted from March (January and
// February are months 13 and 14 of the previous year) so that the leap day
// is the last day of the counted year. A day number to its date counts days
// from 1 March of year 0 in eras of the calendar's leap cycle (4 Julian
// years, 400 Gregorian ones); the two directions are checked against each
// other for every day number.
#include "calendar/day_numbers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "host/checked_params.h"
#include "host/host.h"

namespace bureau::calendar {
namespace {

static_assert(sizeof(std::int32_t) == 4 && sizeof(std::int16_t) == 2);

// The day number of 0 March of year 0 of the shifted count, less a day.
constexpr std::int64_t kDayBase = 1720995;

// Days of the months before month m (3..14) counted from March, plus the
// offset that makes the formula exact: (306001 * (m + 1)) / 10000.
std::int64_t MonthDays(std::int64_t m) { return (306001 * m + 306001) / 10000; }

bool BeforeReform(int day, int month, int year) {
  return year < 1582 || (year == 1582 && month < 10) || (year == 1582 && month == 10 && day <= 4);
}

// The day numbers of 1 March of year 0 (1 BC) in each calendar: the start of
// the March-based count below.
constexpr std::int32_t kJulianMarch0 = 1721118;
constexpr std::int32_t kGregorianMarch0 = 1721120;

// Year, month and day of the day that lies `z` days after 1 March of year 0
// (z may be negative), in a calendar whose leap rule repeats every
// kEraYears years of kEraDays days: 4 years of 1461 days for the Julian
// calendar, 400 of 146097 for the Gregorian. The year comes out
// astronomical (0 is 1 BC). The year starts in March, so the leap day is
// its last day, and the months from March on follow (153 * mp + 2) / 5.
template <std::int32_t kEraYears, std::int32_t kEraDays>
void CivilFromMarch0(std::int32_t z, int& day, int& month, int& year) {
  const std::int32_t era = (z >= 0 ? z : z - (kEraDays - 1)) / kEraDays;
  const auto doe = static_cast<std::uint32_t>(z - era * kEraDays);  // [0, kEraDays - 1]
  std::uint32_t yoe, doy;
  if constexpr (kEraYears == 4) {
    yoe = (doe - doe / 1460) / 365;      // [0, 3]
    doy = doe - (365 * yoe + yoe / 4);  // [0, 365]
  } else {
    yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // [0, 365]
  }
  const std::uint32_t mp = (5 * doy + 2) / 153;  // [0, 11]
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);       // [1, 31]
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);        // [1, 12]
  year = static_cast<int>(yoe) + era * kEraYears + (month <= 2);
}

// The date of a day number in [kFirstDayNumber, kLastDayNumber], the year
// historical (no year 0). Kept apart from DateFromDayNumber so that it
// inlines into the date-text routines here with its results in registers.
inline void SplitDayNumber(std::int32_t n, int& day, int& month, int& year) {
  if (n >= kFirstGregorianDayNumber) CivilFromMarch0<400, 146097>(n - kGregorianMarch0, day, month, year);
  else CivilFromMarch0<4, 1461>(n - kJulianMarch0, day, month, year);
  if (year <= 0) year -= 1;  // no year 0: 0 is 1 BC
}

void WriteDigits(DateText& buffer, std::size_t first, std::size_t count, int value) {
  unsigned magnitude = static_cast<unsigned>(std::abs(value));
  for (std::size_t k = first + count; k > first; --k) {
    buffer[k - 1] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
}

int MonthEndDay(int month, int year) {
  if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  return 31;
}

}  // namespace

int CheckLeapYear(int year) {
  bool leap;
  if (year <= 0) leap = (year + 1) % 4 == 0;
  else if (year < 1582) leap = year % 4 == 0;
  else leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return leap ? 0 : -1;
}

int CheckDate(int day, int month, int year) {
  if (year == 0 || year < kEarliestYear || month < 1 || month > 12 || day < 1 || day > 31) return -1;
  if (year == 1582 && month == 10 && day >= 5 && day <= 14) return -2;
  if (day == 31 && month != 1 && month != 3 && month != 5 && month != 7 && month != 8 &&
      month != 10 && month != 12)
    return -3;
  if (month == 2 && day >= 30) return -4;
  if (month == 2 && day == 29 && CheckLeapYear(year) == -1) return -5;
  return 0;
}

std::int32_t DayNumberFromDate(int day, int month, int year) {
  // 64-bit intermediates: a nonsense 16-bit month would overflow 32 bits.
  std::int64_t y = year < 0 ? year + 1 : year;  // closes the gap of the missing year 0
  std::int64_t m = month;
  if (month < 3) {
    y -= 1;
    m += 12;
  }
  if (y < 0) return static_cast<std::int32_t>((36525 * y - 75) / 100 + MonthDays(m) + day + kDayBase);
  const std::int64_t b = BeforeReform(day, month, year) ? 0 : 2 - y / 100 + y / 400;
  return static_cast<std::int32_t>((36525 * y) / 100 + MonthDays(m) + day + b + kDayBase);
}

CalendarDate DateFromDayNumber(std::int32_t day_number) {
  int day, month, year;
  SplitDayNumber(std::clamp(day_number, kFirstDayNumber, kLastDayNumber), day, month, year);
  return {static_cast<std::int16_t>(day), static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)};
}

DateText& FormatDateText(DateText& buffer, int day, int month, int year) {
  WriteDigits(buffer, 0, 4, year);
  WriteDigits(buffer, 4, 2, month);
  WriteDigits(buffer, 6, 2, day);
  return buffer;
}

CalendarDate ParseDateText(std::string_view text) {
  int c[8];
  for (std::size_t k = 0; k < 8; ++k) {
    const unsigned char byte = k < text.size() ? static_cast<unsigned char>(text[k]) : ' ';
    c[k] = byte - '0';
  }
  // The sums wrap to 16 bits as the host's integers do.
  return {static_cast<std::int16_t>(10 * c[6] + c[7]), static_cast<std::int16_t>(10 * c[4] + c[5]),
          static_cast<std::int16_t>(1000 * c[0] + 100 * c[1] + 10 * c[2] + c[3])};
}

DateText& FormatMonthEnd(DateText& buffer, int month, int year) {
  return FormatDateText(buffer, MonthEndDay(month, year), month, year);
}

DateText& AddMonthsToDateText(DateText& text, int months, int years) {
  const CalendarDate date = ParseDateText(std::string_view(text.data(), 8));
  int day = date.day;
  int month = date.month + months;
  int year = date.year + years;
  if (month <= 0) {
    const int taken = (12 - month) / 12;
    year -= taken;
    month += 12 * taken;
  } else if (month > 12) {
    const int added = (month - 1) / 12;
    year += added;
    month -= 12 * added;
  }
  const int last = MonthEndDay(month, year);
  if (day > last && day <= 31) {  // runs on into the next month
    day -= last;
    month += 1;
    if (month > 12) {
      month = 1;
      year += 1;
    }
  }
  return FormatDateText(text, day, month, year);
}

namespace {

// DayNumberToDateText into the caller's buffer. A date text returned by value
// travels in registers that are loaded from the bytes just written, which
// stalls; JDTOD writes into its own buffer instead. True when a date was
// written (a sound text), false for kNoDateText.
inline bool WriteDayNumberText(std::int32_t day_number, DateText& text) {
  if (day_number < kFirstDayOfYear1 || day_number > kLastDayNumber) {
    std::copy(kNoDateText.begin(), kNoDateText.end(), text.begin());
    return false;
  }
  int day, month, year;
  SplitDayNumber(day_number, day, month, year);
  // Each digit on its own rather than by repeated division by 10: the
  // divisions then run side by side instead of one after another.
  const auto y = static_cast<unsigned>(year);  // [1, 9999]
  const auto m = static_cast<unsigned>(month);
  const auto d = static_cast<unsigned>(day);
  text[0] = static_cast<char>('0' + y / 1000);
  text[1] = static_cast<char>('0' + y / 100 % 10);
  text[2] = static_cast<char>('0' + y / 10 % 10);
  text[3] = static_cast<char>('0' + y % 10);
  text[4] = static_cast<char>('0' + m / 10);
  text[5] = static_cast<char>('0' + m % 10);
  text[6] = static_cast<char>('0' + d / 10);
  text[7] = static_cast<char>('0' + d % 10);
  return true;
}

}  // namespace

DateText DayNumberToDateText(std::int32_t day_number) {
  DateText text{};
  WriteDayNumberText(day_number, text);
  return text;
}

// ------------------------------------------------------------ script entries

namespace {

// Years below 100 (negative ones too) are taken as 19xx.
int CenturyYear(std::int16_t year) { return year < 100 ? year + 1900 : year; }

// The month and year of LDOFM and FDOFM, or nothing when the parameters are
// wrong (the logical false is set) or name no valid month (-1 is set).
bool MonthParams(host::Runtime& rt, int& month, int& year) {
  if (host::HasParams(rt, {host::kParamNumber, host::kParamNumber})) {
    month = host::HostParamInt(rt, 1);
    year = CenturyYear(host::HostParamInt(rt, 2));
  } else if (host::HasParams(rt, {host::kParamDate})) {
    const CalendarDate date = ParseDateText(host::DateParam(rt, 1));
    month = date.month;
    year = date.year;
  } else {
    host::HostReturnLogical(rt, 0);
    return false;
  }
  // The date form is checked too, so that an empty date gives -1 rather than
  // a date built from the blanks; a year a date text cannot hold is refused.
  if (CheckDate(1, month, year) < 0 || year < 1 || year > 9999) {
    host::HostReturnInt(rt, -1);
    return false;
  }
  return true;
}

}  // namespace

void NativeJulDatum(host::Runtime& rt) {
  CalendarDate date;
  if (std::array<std::int16_t, 3> dmy{}; host::IntParams(rt, dmy)) {
    date = {dmy[0], dmy[1], dmy[2]};
  } else if (host::HasParams(rt, {host::kParamDate})) {
    date = ParseDateText(host::DateParam(rt, 1));
  } else {
    host::HostReturnLogical(rt, 0);
    return;
  }
  if (CheckDate(date.day, date.month, date.year) < 0) {
    host::HostReturnLong(rt, -1);
    return;
  }
  host::HostReturnLong(rt, DayNumberFromDate(date.day, date.month, date.year));
}

void NativeJdtod(host::Runtime& rt) {
  std::int32_t day_number = 0;
  if (!host::LongParam(rt, day_number)) {
    host::HostReturnLogical(rt, 0);
    return;
  }
  // The result is handed over as a copy: no buffer outlives the call.
  DateText jdtod_text{};
  if (WriteDayNumberText(day_number, jdtod_text)) host::HostReturnSoundDate(rt, jdtod_text.data());
  else host::HostReturnDate(rt, jdtod_text.data());
}

void NativeIsSchalt(host::Runtime& rt) {
  int year = 123;  // a common year: anything unreadable is no leap year
  if (host::HasParams(rt, {host::kParamNumber})) year = CenturyYear(host::HostParamInt(rt, 1));
  else if (host::HasParams(rt, {host::kParamDate})) year = ParseDateText(host::DateParam(rt, 1)).year;
  host::HostReturnLogical(rt, CheckLeapYear(year) == 0 ? 1 : 0);
}

void NativeLdofm(host::Runtime& rt) {
  int month = 0, year = 0;
  if (!MonthParams(rt, month, year)) return;
  DateText text{};  // a month 1-12 of a year 1-9999: a sound date text
  host::HostReturnSoundDate(rt, FormatMonthEnd(text, month, year).data());
}

void NativeFdofm(host::Runtime& rt) {
  int month = 0, year = 0;
  if (!MonthParams(rt, month, year)) return;
  DateText text{};  // a month 1-12 of a year 1-9999: a sound date text
  host::HostReturnSoundDate(rt, FormatDateText(text, 1, month, year).data());
}

}  // namespace bureau::calendar
