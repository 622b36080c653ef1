// Calendar weeks and WOCHNR.
#include "calendar/week_numbers.h"

#include <chrono>

#include "support/native_call.h"

namespace bureau::calendar {
namespace {

using testing::CallFn;
using testing::DateText;

// The ISO 8601 week of a Gregorian date, from the standard library's
// calendar: the week belongs to the year of its Thursday.
int IsoWeek(std::chrono::year_month_day date) {
  using namespace std::chrono;
  const sys_days day{date};
  const sys_days thursday = day - days{weekday{day}.iso_encoding() - 1} + days{3};
  const year_month_day thursday_date{thursday};
  const sys_days first{thursday_date.year() / January / 1};
  return static_cast<int>((thursday - first).count() / 7 + 1);
}

// Every day of four whole centuries agrees with the standard library.
TEST(WeekNumbers, AgreeWithIsoWeeksFrom1600To1999And2000To2399) {
  using namespace std::chrono;
  const sys_days last{year{2399} / December / 31};
  for (sys_days d{year{1600} / January / 1}; d <= last; d += days{1}) {
    const year_month_day ymd{d};
    const int week = WeekNumber(static_cast<int>(static_cast<unsigned>(ymd.day())),
                                static_cast<int>(static_cast<unsigned>(ymd.month())),
                                static_cast<int>(ymd.year()));
    ASSERT_EQ(week, IsoWeek(ymd)) << static_cast<int>(ymd.year()) << "-"
                                  << static_cast<unsigned>(ymd.month()) << "-"
                                  << static_cast<unsigned>(ymd.day());
  }
}

TEST(WochNr, WeeksAtTheTurnOfTheYear) {
  const struct { int day, month, year, week; } cases[] = {
      {1, 1, 2016, 53},  {3, 1, 2016, 53},   {4, 1, 2016, 1},   {28, 12, 2015, 53},
      {31, 12, 2020, 53}, {1, 1, 2021, 53},  {31, 12, 2026, 53}, {1, 1, 2027, 53},
      {29, 12, 2008, 1},  {31, 12, 2024, 1}, {1, 1, 99, 53},
      // 1582 lost ten days, so its last week is the 51st.
      {1, 1, 1583, 51},   {2, 1, 1583, 51},  {3, 1, 1583, 1},
      {30, 2, 2000, -1},  {10, 10, 1582, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::AsInt(CallFn("WOCHNR", {c.day, c.month, c.year})), c.week)
        << c.day << "." << c.month << "." << c.year;
  }
}

// Across the missing year 0 and at day number 0 the weeks run on: 1 BC
// began on a Thursday and so has 53 weeks, which hold 1 and 2 January of
// AD 1; 1 January 4713 BC, day number 0, is a Monday.
TEST(WeekNumbers, MissingYearZeroAndTheFirstDay) {
  const struct { int day, month, year, week; } cases[] = {
      {1, 1, -1, 1},  {31, 12, -1, 53}, {1, 1, 1, 53}, {2, 1, 1, 53}, {3, 1, 1, 1},
      {1, 1, -4713, 1}, {7, 1, -4713, 1}, {8, 1, -4713, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WeekNumber(c.day, c.month, c.year), c.week) << c.day << "." << c.month << "." << c.year;
  }
}

TEST(WochNr, DateFormAndNonsense) {
  EXPECT_EQ(testing::AsInt(CallFn("WOCHNR", {DateText("20160101")})), 53);
  EXPECT_EQ(testing::AsInt(CallFn("WOCHNR", {DateText("20081229")})), 1);
  EXPECT_EQ(testing::AsInt(CallFn("WOCHNR", {DateText("")})), -1);
  EXPECT_EQ(testing::AsInt(CallFn("WOCHNR", {DateText("00000000")})), -1);
  EXPECT_TRUE(testing::IsFalse(CallFn("WOCHNR")));
  EXPECT_TRUE(testing::IsFalse(CallFn("WOCHNR", {1, 1})));
  EXPECT_TRUE(testing::IsFalse(CallFn("WOCHNR", {testing::Text("20160101")})));
}

}  // namespace
}  // namespace bureau::calendar
