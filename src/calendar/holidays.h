// German public holidays, church feasts and days of observance, Easter by
// Gauss's rule and the weekday rules of Mother's Day, the day of prayer and
// repentance and Advent.
#ifndef BUREAU_CALENDAR_HOLIDAYS_H_
#define BUREAU_CALENDAR_HOLIDAYS_H_

#include <cstdint>
#include <string_view>

#include "host/function_table.h"

namespace bureau::calendar {

// The names of the holidays as the application shows them, in code page 437
// (\x84 is the umlaut a, \xE1 the sharp s). HolidayName gives these; the
// legal holidays of the states (legal_holidays.h) use the same texts.
namespace holiday_names {
inline constexpr char kNeujahr[] = "Neujahr";
inline constexpr char kErscheinungsfest[] = "Erscheinungsfest";
inline constexpr char kKarfreitag[] = "Karfreitag";
inline constexpr char kOstern[] = "Ostern";
inline constexpr char kOstermontag[] = "Ostermontag";
inline constexpr char kHimmelfahrt[] = "Himmelfahrt";
inline constexpr char kPfingsten[] = "Pfingsten";
inline constexpr char kPfingstmontag[] = "Pfingstmontag";
inline constexpr char kFronleichnam[] = "Fronleichnam";
inline constexpr char kMaifeiertag[] = "Maifeiertag";
inline constexpr char kMuttertag[] = "Muttertag";
inline constexpr char kSiebzehnterJuni[] = "17. Juni";
inline constexpr char kMariaeHimmelfahrt[] = "Mari\x84 Himmelfahrt";
inline constexpr char kEinheit[] = "Tag der deutschen Einheit";
inline constexpr char kAllerheiligen[] = "Allerheiligen";
inline constexpr char kBussUndBettag[] = "Bu\xE1- und Bettag";
inline constexpr char kHeiligabend[] = "Heiligabend";
inline constexpr char kErsterWeihnachtstag[] = "1. Weihnachtstag";
inline constexpr char kZweiterWeihnachtstag[] = "2. Weihnachtstag";
inline constexpr char kSilvester[] = "Silvester";
}  // namespace holiday_names

// Month (3 or 4) and day of Easter Sunday.
struct EasterDate {
  int month = 0;
  int day = 0;
  bool operator==(const EasterDate&) const = default;
};

// Returns Easter Sunday of year y by Gauss's rule. The century constants M
// and N come from a table for the years up to 2299 (every year before 1700
// uses the row of the 1600s); after 2299 they are computed from the century
// by the general form of the rule, which reproduces the table's rows and so
// keeps every later year correct.
EasterDate EasterSunday(int y);

// Returns the day number of Easter Sunday of year y.
std::int32_t EasterDayNumber(int y);
// Returns the day number of the second Sunday in May (8-14 May).
std::int32_t MothersDayNumber(int y);
// Returns the day number of the day of prayer and repentance, the Wednesday
// 16-22 November before the last Sunday before Advent.
std::int32_t PenanceDayNumber(int y);
// Returns the day number of the first Sunday in Advent (27 November to
// 3 December).
std::int32_t FirstAdventDayNumber(int y);

// Returns the code page 437 name of the holiday on day number n, or the empty
// text for an ordinary day. Where two entries meet, the month's first test
// wins (1 May 2008 is "Himmelfahrt", not "Maifeiertag"). Day numbers outside
// 1 January 4713 BC to 31 December 9999 give the empty text.
std::string_view HolidayName(std::int32_t n);

// Script entry points.
void NativeIsFtag(host::Runtime& rt);      // holiday name of a date
void NativeOsterDatum(host::Runtime& rt);  // date of Easter Sunday of a year

}  // namespace bureau::calendar

#endif  // BUREAU_CALENDAR_HOLIDAYS_H_
