// Day numbers, date texts and the script functions JUL_DATUM, JDTOD,
// ISSCHALT, LDOFM and FDOFM.
#include "calendar/day_numbers.h"

#include <cstdint>
#include <string>

#include "support/native_call.h"

namespace bureau::calendar {
namespace {

using testing::CallFn;
using testing::DateText;
using testing::Int;
using testing::Text;

// Pins down the mapping between day numbers and calendar dates, the leap and validity rules, the
// eight-character date texts, and the script functions built on them. Two exhaustive walks, one
// from numbers and one from dates, show the mapping is one-to-one; tables then fix the edges, such
// as the days dropped in October 1582 and the missing year 0. The calendar functions are called
// directly, the script functions through CallFn with host values. TextOf takes exactly eight
// characters, so it does not depend on a terminator in the buffer.
std::string TextOf(const calendar::DateText& t) { return std::string(t.data(), 8); }

// Orders dates: year, then month, then day.
long Key(const CalendarDate& d) { return d.year * 10000L + d.month * 100 + d.day; }

// Every day number converts to a valid date and back, and the dates rise
// strictly, one calendar day per number: together a one-to-one walk across
// the calendar reform and the missing year 0.
TEST(DayNumbers, EveryDayNumberRoundTrips) {
  CalendarDate previous = DateFromDayNumber(0);
  ASSERT_EQ(previous, (CalendarDate{1, 1, -4713}));
  for (std::int32_t n = 0; n <= kLastDayNumber; ++n) {
    const CalendarDate d = DateFromDayNumber(n);
    // A plain condition with FAIL stops at the first bad number, which keeps more than five
    // million rounds cheap and the log short.
    if (CheckDate(d.day, d.month, d.year) != 0 || DayNumberFromDate(d.day, d.month, d.year) != n) {
      FAIL() << "day number " << n << " gives " << d.day << "." << d.month << "." << d.year;
    }
    // Number 0 is skipped because previous already holds its date. Keys also rise across the
    // missing year: 31 December of year -1 gives -8769, 1 January of year 1 gives 10101.
    if (n > 0 && Key(previous) >= Key(d)) FAIL() << "dates do not rise at " << n;
    previous = d;
  }
  EXPECT_EQ(previous, (CalendarDate{31, 12, 9999}));
}

// The other direction: every valid date from 4713 BC to AD 9999 has a number
// in range, and the numbers of consecutive valid dates are consecutive.
TEST(DayNumbers, EveryValidDateNumbersConsecutively) {
  std::int32_t expected = 0;
  for (int year = kEarliestYear; year <= 9999; ++year) {
    if (year == 0) continue;
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        // Filters out impossible days such as 31 April and also 5 to 14 October 1582, so 4 and 15
        // October must get neighbouring numbers.
        if (CheckDate(day, month, year) != 0) continue;
        // The increment sits inside the comparison, so expected advances once per valid date and
        // ends as their count, one more than the last number.
        if (DayNumberFromDate(day, month, year) != expected++) {
          FAIL() << day << "." << month << "." << year;
        }
      }
    }
  }
  EXPECT_EQ(expected, kLastDayNumber + 1);
}

TEST(DayNumbers, OutOfRangeNumbersAreClampedSoTheConversionEnds) {
  // Numbers below 0 give the first date and numbers above kLastDayNumber the last one, so a caller
  // cannot tell a clamped result from a real end date.
  EXPECT_EQ(DateFromDayNumber(-1), (CalendarDate{1, 1, -4713}));
  EXPECT_EQ(DateFromDayNumber(13689263), (CalendarDate{31, 12, 9999}));
  EXPECT_EQ(DateFromDayNumber(INT32_MAX), (CalendarDate{31, 12, 9999}));
}

TEST(DayNumbers, WeekdayOfFirstJanuary2000IsSaturday) {
  // Remainder 0 is therefore Monday and 6 Sunday: 2451545 % 7 is 5, a Saturday.
  EXPECT_EQ(DayNumberFromDate(1, 1, 2000) % 7, 5);
}

TEST(DayNumbers, CheckLeapYearUsesJulianThenGregorianRule) {
  // Code 0 means leap year and -1 means none, so the result must not be used as a truth value.
  // With no year 0, the leap years before year 1 are -1, -5 and so on. The century years 100 and
  // 1500 are leap under the Julian rule, 1700 and 1900 are not under the Gregorian.
  const struct { int year; int code; } cases[] = {
      {-1, 0}, {-5, 0}, {-2, -1}, {-4, -1}, {4, 0}, {100, 0}, {1500, 0}, {1581, -1},
      {1600, 0}, {1700, -1}, {1900, -1}, {2000, 0}, {2024, 0}, {2100, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckLeapYear(c.year), c.code) << c.year;
}

TEST(DayNumbers, CheckDateGivesTheFirstFailingCode) {
  // The order of checks shows where several could fail: 31 February gives -3, for a month without
  // a 31st, and not the -4 of 30 February. Code -2 marks the dropped days and -5 a 29 February
  // outside a leap year. Year 32767 passes, so a valid date may still lie beyond the last day
  // number.
  const struct { int day, month, year, code; } cases[] = {
      {1, 1, 0, -1},     {1, 1, -4714, -1}, {1, 0, 2000, -1},   {1, 13, 2000, -1},
      {0, 1, 2000, -1},  {32, 1, 2000, -1}, {5, 10, 1582, -2},  {14, 10, 1582, -2},
      {4, 10, 1582, 0},  {15, 10, 1582, 0}, {31, 4, 2000, -3},  {31, 2, 2000, -3},
      {30, 2, 2000, -4}, {29, 2, 1900, -5}, {29, 2, 1500, 0},   {29, 2, 2000, 0},
      {1, 1, -4713, 0},  {31, 12, 32767, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckDate(c.day, c.month, c.year), c.code) << c.day << "." << c.month << "." << c.year;
  }
}

TEST(DayNumbers, DateTextsFormatAndParse) {
  calendar::DateText buffer{};
  buffer[8] = 'x';  // the terminator position is left alone
  EXPECT_EQ(TextOf(FormatDateText(buffer, 5, 7, 1995)), "19950705");
  EXPECT_EQ(buffer[8], 'x');
  EXPECT_EQ(TextOf(FormatDateText(buffer, 1, 1, 12345)), "23450101");  // last four digits
  EXPECT_EQ(ParseDateText("20240229"), (CalendarDate{29, 2, 2024}));
  // Parsing does no digit check: a blank counts as 32 - 48 = -16, so two blanks give -176 and four
  // give -17776. Callers have to validate the result with CheckDate.
  EXPECT_EQ(ParseDateText("        "), (CalendarDate{-176, -176, -17776}));
  EXPECT_EQ(ParseDateText("2024"), ParseDateText("2024    "));  // short texts read as blank-padded
}

TEST(DayNumbers, MonthEndFollowsTheGregorianFebruary) {
  // February 1500 ends on the 28th here, although CheckLeapYear and CheckDate treat 1500 as a leap
  // year.
  const struct { int month, year; const char* text; } cases[] = {
      {2, 2000, "20000229"}, {2, 1900, "19000228"}, {2, 1500, "15000228"},
      {2, 2024, "20240229"}, {4, 1999, "19990430"}, {12, 2023, "20231231"},
  };
  calendar::DateText buffer{};
  for (const auto& c : cases) EXPECT_EQ(TextOf(FormatMonthEnd(buffer, c.month, c.year)), c.text);
}

TEST(DayNumbers, AddMonthsNormalisesTheMonthAndRunsOverShortMonths) {
  // The day is kept and its excess runs into the next month: 31 January 2023 plus one month is 31
  // February, three days past the 28th, hence 3 March. In 2024 the excess is two days. Going back
  // 13 months from January 2023 borrows two years and lands in December 2021.
  const struct { const char* text; int months, years; const char* result; } cases[] = {
      {"20230115", 1, 0, "20230215"},  {"20231115", 2, 0, "20240115"},
      {"20230115", -1, 0, "20221215"}, {"20230115", -13, 0, "20211215"},
      {"20230115", 0, 2, "20250115"},  {"20230131", 1, 0, "20230303"},
      {"20240131", 1, 0, "20240302"},  {"20230531", 1, 0, "20230701"},
      {"20231231", 0, 0, "20231231"},  {"20230115", 24, 0, "20250115"},
  };
  for (const auto& c : cases) {
    calendar::DateText t{};
    std::copy(c.text, c.text + 8, t.begin());
    EXPECT_EQ(TextOf(AddMonthsToDateText(t, c.months, c.years)), c.result) << c.text << " " << c.months;
  }
}

TEST(JulDatum, FixedPointsAndInvalidDates) {
  // Invalid dates give -1, which cannot be mistaken for a number because the earliest date is 0.
  // The year is taken as it stands: 95 is the year 95, not 1995.
  const struct { int day, month, year; std::int64_t number; } cases[] = {
      {1, 1, 1900, 2415021},  {1, 1, 2000, 2451545},   {4, 10, 1582, 2299160},
      {15, 10, 1582, 2299161}, {10, 10, 1582, -1},     {1, 1, -4713, 0},
      {31, 12, -1, 1721423},  {1, 1, 1, 1721424},      {1, 1, 0, -1},
      {29, 2, 1900, -1},      {29, 2, 1500, 2268992},  {1, 3, 1500, 2268993},
      {31, 12, 9999, 5373484}, {1, 1, 95, 1755757},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::AsInt(CallFn("JUL_DATUM", {c.day, c.month, c.year})), c.number)
        << c.day << "." << c.month << "." << c.year;
  }
}

TEST(JulDatum, DateFormReadsTheDateText) {
  // The host keeps the text of 29 February 1500, a Julian leap day.
  EXPECT_EQ(testing::AsInt(CallFn("JUL_DATUM", {DateText("15000229")})), 2268992);
  EXPECT_EQ(testing::AsInt(CallFn("JUL_DATUM", {DateText("20000101")})), 2451545);
  EXPECT_EQ(testing::AsInt(CallFn("JUL_DATUM", {DateText("")})), -1);
}

TEST(JulDatum, WrongParameterListsGiveFalse) {
  // A wrong count or type of parameters gives false, distinct from the -1 for a well-formed call
  // with an invalid date.
  EXPECT_TRUE(testing::IsFalse(CallFn("JUL_DATUM")));
  EXPECT_TRUE(testing::IsFalse(CallFn("JUL_DATUM", {1, 1})));
  EXPECT_TRUE(testing::IsFalse(CallFn("JUL_DATUM", {1, 1, Text("2000")})));
  EXPECT_TRUE(testing::IsFalse(CallFn("JUL_DATUM", {Text("20000101")})));
  EXPECT_TRUE(testing::IsFalse(CallFn("JUL_DATUM", {DateText("20000101"), 1})));
}

TEST(Jdtod, DatesOfDayNumbers) {
  const struct { std::int64_t number; const char* text; } cases[] = {
      {2299160, "15821004"}, {2299161, "15821015"}, {2451545, "20000101"},
      {1721424, "00010101"}, {5373484, "99991231"},
      // No four-digit date: negative numbers, years before 1, after 9999.
      // The text "00000000" holds no date, so the host makes it the empty
      // date (8 blanks).
      {-5, "        "},      {0, "        "},       {1721423, "        "},
      {5373485, "        "}, {13689263, "        "}, {INT32_MAX, "        "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::AsDateText(CallFn("JDTOD", {Int(c.number)})), c.text) << c.number;
  }
  // Unlike an unrepresentable number, which gives the empty date, a missing or non-numeric
  // parameter gives false.
  EXPECT_TRUE(testing::IsFalse(CallFn("JDTOD")));
  EXPECT_TRUE(testing::IsFalse(CallFn("JDTOD", {DateText("20000101")})));
}

TEST(IsSchalt, TwoDigitYearsDatesAndFallback) {
  // Not a plain wrapper around CheckLeapYear: year -1 is false here, while CheckLeapYear(-1)
  // reports a leap year. The fallback year 123 is not divisible by 4, so other types give false.
  const struct { testing::Arg arg; bool leap; } cases[] = {
      {96, true},     {1996, true},  {0, false},  {1900, false}, {1700, false},
      {2000, true},   {1500, true},  {-1, false}, {DateText("20240101"), true},
      {DateText("00960101"), true},  // the date's year as it is: 96
      {Text("2000"), false},         // anything else tests the year 123
  };
  for (const auto& c : cases) {
    const host::Value r = CallFn("ISSCHALT", {c.arg});
    ASSERT_TRUE(r.IsLogical());
    EXPECT_EQ(r.logical(), c.leap) << testing::FormatForTrace(c.arg.value);
  }
  EXPECT_TRUE(testing::IsFalse(CallFn("ISSCHALT")));
  EXPECT_TRUE(testing::IsFalse(CallFn("ISSCHALT", {2000, 2000})));
}

TEST(MonthEnds, LdofmAndFdofm) {
  // Two-digit years get 1900 added, so 99 is 1999 and 24 is 1924, unlike in JUL_DATUM.
  const struct { const char* name; int month, year; const char* text; } cases[] = {
      {"LDOFM", 2, 2000, "20000229"}, {"LDOFM", 2, 1900, "19000228"},
      {"LDOFM", 2, 1500, "15000228"}, {"LDOFM", 4, 99, "19990430"},
      {"FDOFM", 7, 2024, "20240701"}, {"FDOFM", 2, 24, "19240201"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::AsDateText(CallFn(c.name, {c.month, c.year})), c.text) << c.name;
  }
  // In the date form the day is ignored; month and year come from the date.
  EXPECT_EQ(testing::AsDateText(CallFn("LDOFM", {DateText("20240215")})), "20240229");
  EXPECT_EQ(testing::AsDateText(CallFn("FDOFM", {DateText("20240215")})), "20240201");
}

TEST(MonthEnds, InvalidMonthsAndWrongParameters) {
  for (const char* name : {"LDOFM", "FDOFM"}) {
    // Well-formed calls without a usable month or year give -1; the wrong parameter lists further
    // down give false. A text month is not converted to a number, even when it reads "2".
    EXPECT_EQ(testing::AsInt(CallFn(name, {13, 2000})), -1) << name;
    EXPECT_EQ(testing::AsInt(CallFn(name, {0, 2000})), -1) << name;
    EXPECT_EQ(testing::AsInt(CallFn(name, {1, 12000})), -1) << name;  // no four-digit year
    EXPECT_EQ(testing::AsInt(CallFn(name, {DateText("")})), -1) << name;
    EXPECT_EQ(testing::AsInt(CallFn(name, {DateText("00001201")})), -1) << name;
    EXPECT_TRUE(testing::IsFalse(CallFn(name))) << name;
    EXPECT_TRUE(testing::IsFalse(CallFn(name, {2}))) << name;
    EXPECT_TRUE(testing::IsFalse(CallFn(name, {Text("2"), 2000}))) << name;
  }
}

}  // namespace
}  // namespace bureau::calendar
