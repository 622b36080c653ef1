// The states' legal holidays: every state's days 1995-2030 against a list
// written per state from its law, with the dates computed here on their own
// (std::chrono and the anonymous Gregorian Easter algorithm).
#include "calendar/legal_holidays.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "calendar/holidays.h"

namespace bureau::calendar {
namespace {

namespace chr = std::chrono;

// A holiday a state's law names, and the years it did.
struct Holiday {
  std::string name;
  int first = 1995;
  int last = 9999;
};

const std::vector<Holiday> kEveryState = {
    {"Neujahr"}, {"Karfreitag"}, {"Ostermontag"}, {"Maifeiertag"}, {"Himmelfahrt"}, {"Pfingstmontag"},
    {"Tag der deutschen Einheit"}, {"1. Weihnachtstag"}, {"2. Weihnachtstag"},
};
const Holiday kReformation2017 = {"Reformationstag", 2017, 2017};

// Each state's holidays besides those of every state.
const std::map<std::string, std::vector<Holiday>> kStateLaws = {
    {"BW", {{"Erscheinungsfest"}, {"Fronleichnam"}, {"Allerheiligen"}, kReformation2017}},
    {"BY", {{"Erscheinungsfest"}, {"Fronleichnam"}, {"Allerheiligen"}, kReformation2017}},
    {"BE", {{"Internationaler Frauentag", 2019}, {"Tag der Befreiung", 2020, 2020}, {"Tag der Befreiung", 2025, 2025},
            kReformation2017}},
    {"BB", {{"Ostern"}, {"Pfingsten"}, {"Reformationstag"}}},
    {"HB", {{"Reformationstag", 2017}}},
    {"HH", {{"Reformationstag", 2017}}},
    {"HE", {{"Fronleichnam"}, kReformation2017}},  // Easter and Whit Sunday only as Sundays
    {"MV", {{"Internationaler Frauentag", 2023}, {"Reformationstag"}}},
    {"NI", {{"Reformationstag", 2017}}},
    {"NW", {{"Fronleichnam"}, {"Allerheiligen"}, kReformation2017}},
    {"RP", {{"Fronleichnam"}, {"Allerheiligen"}, kReformation2017}},
    {"SL", {{"Fronleichnam"}, {"Mari\x84 Himmelfahrt"}, {"Allerheiligen"}, kReformation2017}},
    {"SN", {{"Reformationstag"}, {"Bu\xE1- und Bettag"}}},
    {"ST", {{"Erscheinungsfest"}, {"Reformationstag"}}},
    {"SH", {{"Reformationstag", 2017}}},
    {"TH", {{"Weltkindertag", 2019}, {"Reformationstag"}}},
};

chr::sys_days Easter(int y) {
  const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
  const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return chr::year{y} / month / day;
}

chr::sys_days DateOf(const std::string& name, int y) {
  const auto on = [y](unsigned m, unsigned d) { return chr::sys_days(chr::year{y} / m / d); };
  const std::map<std::string, chr::sys_days> fixed = {
      {"Neujahr", on(1, 1)}, {"Erscheinungsfest", on(1, 6)}, {"Internationaler Frauentag", on(3, 8)},
      {"Maifeiertag", on(5, 1)}, {"Tag der Befreiung", on(5, 8)}, {"Mari\x84 Himmelfahrt", on(8, 15)},
      {"Weltkindertag", on(9, 20)}, {"Tag der deutschen Einheit", on(10, 3)}, {"Reformationstag", on(10, 31)},
      {"Allerheiligen", on(11, 1)}, {"1. Weihnachtstag", on(12, 25)}, {"2. Weihnachtstag", on(12, 26)},
      {"Ostern", Easter(y)}, {"Karfreitag", Easter(y) - chr::days{2}}, {"Ostermontag", Easter(y) + chr::days{1}},
      {"Himmelfahrt", Easter(y) + chr::days{39}}, {"Pfingsten", Easter(y) + chr::days{49}},
      {"Pfingstmontag", Easter(y) + chr::days{50}}, {"Fronleichnam", Easter(y) + chr::days{60}},
      // the Wednesday before 23 November
      {"Bu\xE1- und Bettag", on(11, 22) - (chr::weekday(on(11, 22)) - chr::Wednesday)},
  };
  return fixed.at(name);
}

using Entry = std::tuple<int, int, std::string>;  // month, day, name

Entry EntryOf(chr::sys_days day, const std::string& name) {
  const chr::year_month_day ymd(day);
  return {static_cast<int>(unsigned(ymd.month())), static_cast<int>(unsigned(ymd.day())), name};
}

std::set<Entry> Expected(const std::string& state, int y) {
  std::set<Entry> out;
  std::vector<Holiday> laws = kEveryState;
  laws.insert(laws.end(), kStateLaws.at(state).begin(), kStateLaws.at(state).end());
  for (const Holiday& h : laws) {
    if (y >= h.first && y <= h.last) out.insert(EntryOf(DateOf(h.name, y), h.name));
  }
  return out;
}

// Both the year's list and the day-by-day query agree with the laws, for
// every state and every day of 1995-2030; the list is in date order with
// the calendar's own name first on each day.
TEST(LegalHolidays, EveryStateAgreesWithItsLaw1995To2030) {
  for (int y = 1995; y <= 2030; ++y) {
    const NamedDays days = NamedDaysOfYear(y);
    ASSERT_TRUE(days.laws_known()) << y;
    for (int k = 0; k < days.size(); ++k) {
      const NamedDay& d = days[k];
      ASSERT_EQ(d.day_number, DayNumberFromDate(d.date.day, d.date.month, d.date.year)) << y;
      if (k > 0) {
        ASSERT_LE(days[k - 1].day_number, d.day_number) << y;
        if (days[k - 1].day_number == d.day_number) {
          ASSERT_FALSE(d.general) << y << " " << d.name;
        }
      }
      ASSERT_EQ(d.general, HolidayName(d.day_number) == d.name) << y << " " << d.name;
    }
    for (const auto& [code, laws] : kStateLaws) {
      const State state = *ParseStateCode(code);
      const std::set<Entry> want = Expected(code, y);
      std::set<Entry> listed;
      for (const NamedDay& d : days) {
        if (d.legal_in.Contains(state)) listed.insert({d.date.month, d.date.day, std::string(d.name)});
      }
      EXPECT_EQ(listed, want) << code << " " << y;
      std::set<std::pair<int, int>> want_days;
      for (const auto& [m, d, name] : want) want_days.insert({m, d});
      for (std::int32_t n = DayNumberFromDate(1, 1, y); n <= DayNumberFromDate(31, 12, y); ++n) {
        const CalendarDate date = DateFromDayNumber(n);
        ASSERT_EQ(IsLegalHoliday(n, state), want_days.contains({date.month, date.day}))
            << code << " " << date.day << "." << date.month << "." << y;
      }
    }
  }
}

// Hessen's law makes every Sunday a holiday and names neither Easter Sunday
// nor Whit Sunday; Brandenburg's names both.
TEST(LegalHolidays, EasterAndWhitSundayAreBrandenburgsNotHessens) {
  for (int y : {1995, 2025, 2030}) {
    for (const NamedDay& d : NamedDaysOfYear(y)) {
      if (d.name == "Ostern" || d.name == "Pfingsten") {
        EXPECT_EQ(d.legal_in, StateSet{State::kBB}) << y << " " << d.name;
        EXPECT_EQ(IsLegalHoliday(d.day_number, State::kHE), false) << y << " " << d.name;
        EXPECT_EQ(IsLegalHoliday(d.day_number, State::kBB), true) << y << " " << d.name;
      }
    }
  }
}

// Days with two names: the calendar's own first, the law's after it; a
// name only the law gives appears only where it is a legal holiday.
TEST(LegalHolidays, DaysWithSeveralNamesOrOnlyALegalName) {
  const struct {
    CalendarDate date;
    std::vector<std::tuple<std::string, bool, bool>> names;  // name, general, legal everywhere
  } cases[] = {
      {{1, 5, 2008}, {{"Himmelfahrt", true, true}, {"Maifeiertag", false, true}}},
      {{11, 5, 2008}, {{"Pfingsten", true, false}}},  // also Mother's Day
      {{24, 12, 2017}, {{"Heiligabend", true, false}}},  // also the fourth Sunday in Advent
      {{31, 10, 2017}, {{"Reformationstag", false, true}}},
      {{31, 10, 2016}, {{"Reformationstag", false, false}}},
      {{8, 3, 2018}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::tuple<std::string, bool, bool>> got;
    for (const NamedDay& d : NamedDaysOfYear(c.date.year)) {
      if (d.date == c.date) got.emplace_back(std::string(d.name), d.general, d.legal_in.IsAll());
    }
    EXPECT_EQ(got, c.names) << c.date.day << "." << c.date.month << "." << c.date.year;
  }
}

// Before 1995 the law table says nothing: the calendar's named days come
// without states and the query has no answer. Outside 1-9999 nothing.
TEST(LegalHolidays, BeforeTheLawTable) {
  const NamedDays y1994 = NamedDaysOfYear(1994);
  EXPECT_FALSE(y1994.laws_known());
  ASSERT_FALSE(y1994.empty());
  for (const NamedDay& d : y1994) {
    EXPECT_TRUE(d.general && d.legal_in.empty()) << d.name;
  }
  EXPECT_EQ(y1994[0].name, "Neujahr");
  EXPECT_EQ(IsLegalHoliday(DayNumberFromDate(31, 12, 1994), State::kBY), std::nullopt);
  EXPECT_EQ(IsLegalHoliday(DayNumberFromDate(1, 1, 1995), State::kBY), true);
  EXPECT_EQ(IsLegalHoliday(kLastDayNumber, State::kBY), false);
  EXPECT_EQ(IsLegalHoliday(kLastDayNumber + 1, State::kBY), std::nullopt);
  EXPECT_TRUE(NamedDaysOfYear(0).empty());
  EXPECT_TRUE(NamedDaysOfYear(10000).empty());
  EXPECT_FALSE(NamedDaysOfYear(9999).empty());
}

TEST(LegalHolidays, StateCodes) {
  for (int k = 0; k < kStateCount; ++k) {
    const State state = static_cast<State>(k);
    EXPECT_EQ(ParseStateCode(StateCode(state)), state);
  }
  EXPECT_EQ(ParseStateCode("by"), State::kBY);
  EXPECT_EQ(ParseStateCode("sH"), State::kSH);
  for (const char* bad : {"", "B", "BYX", "XX", "B ", "\xE1Y"}) EXPECT_EQ(ParseStateCode(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace bureau::calendar
