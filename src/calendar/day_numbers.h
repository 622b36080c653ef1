// Day numbers and calendar arithmetic: the Julian Day Number of a date, the
// date of a day number, leap years, month ends and the host's date texts.
//
// A day number is a signed 32-bit Julian Day Number: 0 is 1 January 4713 BC
// of the Julian calendar and every following day counts one more. Dates up to
// 4 October 1582 are Julian, dates from 15 October 1582 on Gregorian; the
// days in between do not exist. Years are counted historically: there is no
// year 0, year -1 is 1 BC. The weekday of day number n is n mod 7 with
// 0 = Monday ... 6 = Sunday.
//
// The routines here know nothing of the host and are shared by the holiday
// and week-number functions. The Native* functions are the script entry
// points.
#ifndef BUREAU_CALENDAR_DAY_NUMBERS_H_
#define BUREAU_CALENDAR_DAY_NUMBERS_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "host/function_table.h"

namespace bureau::calendar {

// Fixed points of the day count.
inline constexpr std::int32_t kFirstDayNumber = 0;               // 1 January 4713 BC
inline constexpr std::int32_t kLastJulianDayNumber = 2299160;    // 4 October 1582
inline constexpr std::int32_t kFirstGregorianDayNumber = 2299161;  // 15 October 1582
inline constexpr std::int32_t kFirstDayOfYear1 = 1721424;        // 1 January of year 1
inline constexpr std::int32_t kLastDayNumber = 5373484;          // 31 December 9999
inline constexpr int kEarliestYear = -4713;

// A calendar date; the year is historical (no year 0).
struct CalendarDate {
  std::int16_t day = 0;
  std::int16_t month = 0;
  std::int16_t year = 0;
  bool operator==(const CalendarDate&) const = default;
};

// A date text YYYYMMDD with room for a terminating zero byte.
using DateText = std::array<char, 9>;

// Returns 0 when the year is a leap year, -1 when it is a common one. Years up
// to 0 follow the Julian rule shifted by the missing year 0 (1 BC, 5 BC ...
// are leap years), years 1 to 1581 the Julian rule, later years the
// Gregorian rule.
int CheckLeapYear(int year);

// Returns 0 for a valid date, else the first failing code: -1 year 0, year
// before 4713 BC, month outside 1-12 or day outside 1-31; -2 one of the days
// 5-14 October 1582 dropped at the calendar reform; -3 day 31 in a 30-day
// month; -4 30 or 31 February; -5 29 February of a common year.
int CheckDate(int day, int month, int year);

// Returns the day number of a date. Does not validate: callers run CheckDate
// first where the date comes from outside. Any 16-bit inputs are safe (the
// arithmetic cannot overflow), though nonsense inputs give nonsense numbers.
std::int32_t DayNumberFromDate(int day, int month, int year);

// Returns the date of a day number; the inverse of DayNumberFromDate. Numbers
// outside [kFirstDayNumber, kLastDayNumber] are first clamped into it, so the
// routine always ends and its year always fits 16 bits.
CalendarDate DateFromDayNumber(std::int32_t day_number);

// Writes the date text of day, month and year into characters 0-7 of the
// buffer and returns it; character 8 keeps what it held. The year's last four
// decimal digits are written; a negative value is written as its magnitude,
// so callers must keep years before 1 away from it.
DateText& FormatDateText(DateText& buffer, int day, int month, int year);

// Splits a date text into day, month and year, taking each character's code
// minus '0' without testing for digits (the eight blanks of an empty date
// give day -176, month -176, year -17776, which CheckDate rejects). A text
// shorter than 8 characters reads as if padded with blanks.
CalendarDate ParseDateText(std::string_view text);

// Writes the date text of the last day of the month and returns the buffer.
// February follows the Gregorian rule for every year (unlike CheckLeapYear);
// months 4, 6, 9, 11 end on the 30th and every other month value on the 31st.
DateText& FormatMonthEnd(DateText& buffer, int month, int year);

// Adds months and years to the date text in place, bringing the month back
// into 1-12; a day the new month lacks runs on into the next month (Gregorian
// February as in FormatMonthEnd). Not bound to a script name.
DateText& AddMonthsToDateText(DateText& text, int months, int years);

// The date text that stands for "no date": "00000000", the empty host date.
// The characters live in an array of their own: a view of a string literal
// in a header may point at one copy of the literal where the compiler folds
// it and at another where the program reads it, so that its begin and end
// would belong to different copies.
inline constexpr char kNoDateChars[] = "00000000";
inline constexpr std::string_view kNoDateText{kNoDateChars, 8};

// Returns the date text JDTOD gives for a day number: the date for day
// numbers of years 1 to 9999, else kNoDateText (negative numbers, dates
// before year 1 whose year has no four-digit form, and numbers after
// 31 December 9999).
DateText DayNumberToDateText(std::int32_t day_number);

// Script entry points.
void NativeJulDatum(host::Runtime& rt);  // day number of (day, month, year) or a date
void NativeJdtod(host::Runtime& rt);     // date of a day number
void NativeIsSchalt(host::Runtime& rt);  // leap year test
void NativeLdofm(host::Runtime& rt);     // last day of a month
void NativeFdofm(host::Runtime& rt);     // first day of a month

}  // namespace bureau::calendar

#endif  // BUREAU_CALENDAR_DAY_NUMBERS_H_
