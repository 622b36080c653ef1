// The law table of the German states' legal holidays, and the named days of
// a year built from it and from HolidayName.
#include "calendar/legal_holidays.h"

#include <algorithm>

#include "calendar/holidays.h"

namespace bureau::calendar {
namespace {

using enum State;
using namespace holiday_names;

// The legal holidays that HolidayName does not name.
constexpr char kFrauentag[] = "Internationaler Frauentag";
constexpr char kBefreiung[] = "Tag der Befreiung";
constexpr char kWeltkindertag[] = "Weltkindertag";
constexpr char kReformationstag[] = "Reformationstag";

constexpr char kStateCodes[kStateCount][3] = {"BW", "BY", "BE", "BB", "HB", "HH", "HE", "MV",
                                              "NI", "NW", "RP", "SL", "SN", "ST", "SH", "TH"};

constexpr int kLastYear = 9999;

// How a holiday's day is found.
enum class Rule : std::uint8_t {
  kFixed,        // a day of a month
  kEaster,       // days after Easter Sunday
  kPenanceDay,   // the Wednesday 16-22 November
};

// One row of the law table: a holiday under its name, the states whose law
// names it state-wide, and the years. A name may take several rows, one per
// time span; a day's states are those of every row that holds that year.
struct Law {
  std::string_view name;
  Rule rule;
  int month_or_offset;  // the month (kFixed), the days after Easter (kEaster)
  int day;              // the day of the month (kFixed)
  StateSet states;
  int first_year = kFirstLegalHolidayYear;
  int last_year = kLastYear;

  bool HoldsIn(int year) const { return year >= first_year && year <= last_year; }
  // The day number of the holiday in a year whose Easter Sunday is `easter`.
  std::int32_t DayIn(int year, std::int32_t easter) const {
    switch (rule) {
      case Rule::kFixed: return DayNumberFromDate(day, month_or_offset, year);
      case Rule::kEaster: return easter + month_or_offset;
      case Rule::kPenanceDay: return PenanceDayNumber(year);
    }
    return 0;
  }
};

constexpr Law Fixed(std::string_view name, int month, int day, StateSet states, int first = kFirstLegalHolidayYear,
                    int last = kLastYear) {
  return {name, Rule::kFixed, month, day, states, first, last};
}
constexpr Law AfterEaster(std::string_view name, int days, StateSet states) {
  return {name, Rule::kEaster, days, 0, states};
}

constexpr StateSet kAll = StateSet::All();

// The states' laws from 1995 on. Easter Sunday and Whit Sunday are
// Brandenburg's by name; Hessen's law makes every Sunday a holiday and names
// neither. Berlin's day of liberation was a holiday on the 75th and 80th
// anniversaries only; Reformation Day was one everywhere in 2017, for its
// 500th anniversary.
constexpr Law kLaws[] = {
    Fixed(kNeujahr, 1, 1, kAll),
    Fixed(kErscheinungsfest, 1, 6, {kBW, kBY, kST}),
    Fixed(kFrauentag, 3, 8, {kBE}, 2019),
    Fixed(kFrauentag, 3, 8, {kMV}, 2023),
    AfterEaster(kKarfreitag, -2, kAll),
    AfterEaster(kOstern, 0, {kBB}),
    AfterEaster(kOstermontag, 1, kAll),
    Fixed(kMaifeiertag, 5, 1, kAll),
    Fixed(kBefreiung, 5, 8, {kBE}, 2020, 2020),
    Fixed(kBefreiung, 5, 8, {kBE}, 2025, 2025),
    AfterEaster(kHimmelfahrt, 39, kAll),
    AfterEaster(kPfingsten, 49, {kBB}),
    AfterEaster(kPfingstmontag, 50, kAll),
    AfterEaster(kFronleichnam, 60, {kBW, kBY, kHE, kNW, kRP, kSL}),
    Fixed(kMariaeHimmelfahrt, 8, 15, {kSL}),
    Fixed(kWeltkindertag, 9, 20, {kTH}, 2019),
    Fixed(kEinheit, 10, 3, kAll),
    Fixed(kReformationstag, 10, 31, {kBB, kMV, kSN, kST, kTH}),
    Fixed(kReformationstag, 10, 31, {kHB, kHH, kNI, kSH}, 2018),
    Fixed(kReformationstag, 10, 31, kAll, 2017, 2017),
    Fixed(kAllerheiligen, 11, 1, {kBW, kBY, kNW, kRP, kSL}),
    {kBussUndBettag, Rule::kPenanceDay, 0, 0, {kSN}},
    Fixed(kErsterWeihnachtstag, 12, 25, kAll),
    Fixed(kZweiterWeihnachtstag, 12, 26, kAll),
};

}  // namespace

std::string_view StateCode(State state) { return kStateCodes[static_cast<int>(state)]; }

std::optional<State> ParseStateCode(std::string_view code) {
  if (code.size() != 2) return std::nullopt;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (int k = 0; k < kStateCount; ++k) {
    if (upper(code[0]) == kStateCodes[k][0] && upper(code[1]) == kStateCodes[k][1]) return static_cast<State>(k);
  }
  return std::nullopt;
}

void NamedDays::Add(const NamedDay& day) {
  // Never full: see kMaxNamedDaysPerYear.
  if (count_ < kMaxNamedDaysPerYear) days_[static_cast<std::size_t>(count_++)] = day;
}

NamedDays NamedDaysOfYear(int year) {
  NamedDays result;
  if (year < 1 || year > kLastYear) return result;
  const std::int32_t first = DayNumberFromDate(1, 1, year);
  const std::int32_t last = DayNumberFromDate(31, 12, year);
  for (std::int32_t n = first; n <= last; ++n) {
    const std::string_view name = HolidayName(n);
    if (!name.empty()) result.Add({n, DateFromDayNumber(n), name, {}, true});
  }
  result.laws_known_ = year >= kFirstLegalHolidayYear;
  if (!result.laws_known_) return result;
  const std::int32_t easter = EasterDayNumber(year);
  for (const Law& law : kLaws) {
    if (!law.HoldsIn(year)) continue;
    const std::int32_t n = law.DayIn(year, easter);
    auto* same = std::find_if(result.days_.begin(), result.days_.begin() + result.count_,
                              [&](const NamedDay& d) { return d.day_number == n && d.name == law.name; });
    if (same != result.days_.begin() + result.count_) same->legal_in |= law.states;
    else result.Add({n, DateFromDayNumber(n), law.name, law.states, false});
  }
  // The days HolidayName names came first, in date order, the law's own
  // names after them in the table's order: a stable sort by day keeps both
  // orders within a day.
  std::stable_sort(result.days_.begin(), result.days_.begin() + result.count_,
                   [](const NamedDay& a, const NamedDay& b) { return a.day_number < b.day_number; });
  return result;
}

std::optional<bool> IsLegalHoliday(std::int32_t n, State state) {
  if (n < DayNumberFromDate(1, 1, kFirstLegalHolidayYear) || n > kLastDayNumber) return std::nullopt;
  const int year = DateFromDayNumber(n).year;
  const std::int32_t easter = EasterDayNumber(year);
  return std::any_of(std::begin(kLaws), std::end(kLaws), [&](const Law& law) {
    return law.HoldsIn(year) && law.states.Contains(state) && law.DayIn(year, easter) == n;
  });
}

}  // namespace bureau::calendar
