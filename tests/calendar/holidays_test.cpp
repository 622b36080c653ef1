// Easter, the weekday rules and IS_FTAG / OSTER_DATUM.
#include "calendar/holidays.h"

#include <cstdio>
#include <string>

#include "calendar/day_numbers.h"
#include "support/native_call.h"

namespace bureau::calendar {
namespace {

using testing::CallFn;
using testing::DateText;

// Easter Sunday of the Gregorian calendar by the anonymous (Meeus, Jones,
// Butcher) algorithm: a derivation independent of Gauss's century constants.
EasterDate ComputusGregorian(int y) {
  const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int month = (h + l - 7 * m + 114) / 31;
  const int day = (h + l - 7 * m + 114) % 31 + 1;
  return {month, day};
}

TEST(Easter, KnownDatesAndBothExceptions) {
  const struct { int year; EasterDate date; } cases[] = {
      {1954, {4, 18}}, {2049, {4, 18}}, {1981, {4, 19}}, {2076, {4, 19}},
      {2008, {3, 23}}, {2011, {4, 24}}, {2038, {4, 25}}, {2000, {4, 23}},
      {2285, {3, 22}},
      // After the century table: the constants come from the century.
      {2300, {4, 8}}, {2400, {4, 16}}, {2500, {4, 18}}, {3000, {4, 13}},
  };
  for (const auto& c : cases) EXPECT_EQ(EasterSunday(c.year), c.date) << c.year;
}

// The table up to 2299 and the general rule after it agree with an
// independent computation for every Gregorian year a date text can hold.
TEST(Easter, AgreesWithIndependentComputusFrom1583To9999) {
  for (int y = 1583; y <= 9999; ++y) {
    ASSERT_EQ(EasterSunday(y), ComputusGregorian(y)) << y;
  }
}

// Every year's movable feasts fall on the right weekday within their ranges.
TEST(Holidays, WeekdayRulesHoldEveryYear) {
  for (int y = 1583; y <= 9999; ++y) {
    const std::int32_t mothers = MothersDayNumber(y), penance = PenanceDayNumber(y);
    const std::int32_t advent = FirstAdventDayNumber(y);
    ASSERT_EQ((mothers + 1) % 7, 0) << y;
    ASSERT_EQ((advent + 1) % 7, 0) << y;
    ASSERT_EQ((penance + 1) % 7, 3) << y;  // Wednesday
    ASSERT_EQ(EasterDayNumber(y) % 7, 6) << y;  // Sunday
    ASSERT_TRUE(mothers >= DayNumberFromDate(8, 5, y) && mothers <= DayNumberFromDate(14, 5, y)) << y;
    ASSERT_TRUE(penance >= DayNumberFromDate(16, 11, y) && penance <= DayNumberFromDate(22, 11, y)) << y;
    ASSERT_EQ(advent - penance, 11) << y;
    ASSERT_TRUE(advent >= DayNumberFromDate(27, 11, y) && advent <= DayNumberFromDate(3, 12, y)) << y;
  }
}

std::string FtagOf(const char* yyyymmdd) {
  const host::Value r = CallFn("IS_FTAG", {DateText(yyyymmdd)});
  return r.IsText() ? r.text() : "<not a text>";
}

TEST(IsFtag, NamesAndPrecedence) {
  const struct { const char* date; const char* name; } cases[] = {
      {"20080101", "Neujahr"},          {"20080106", "Erscheinungsfest"},
      {"20080321", "Karfreitag"},       {"20080323", "Ostern"},
      {"20080324", "Ostermontag"},      {"20080501", "Himmelfahrt"},  // not Maifeiertag
      {"20080511", "Pfingsten"},        // not Muttertag
      {"20080512", "Pfingstmontag"},    {"20080522", "Fronleichnam"},
      {"20090501", "Maifeiertag"},      {"20090510", "Muttertag"},
      {"19540617", "17. Juni"},         // not Fronleichnam
      {"19900617", "17. Juni"},         {"19910617", ""},
      {"20230815", "Mari\x84 Himmelfahrt"},
      {"19901003", "Tag der deutschen Einheit"}, {"19891003", ""},
      {"20231101", "Allerheiligen"},    {"20231122", "Bu\xE1- und Bettag"},
      {"20221116", "Bu\xE1- und Bettag"}, {"20221127", "1. Advent"},
      {"20231203", "1. Advent"},        {"20231210", "2. Advent"},
      {"20231217", "3. Advent"},        {"20231224", "Heiligabend"},  // also 4. Advent
      {"20171224", "Heiligabend"},      {"20171217", "3. Advent"},
      {"20241222", "4. Advent"},        {"20231225", "1. Weihnachtstag"},
      {"20231226", "2. Weihnachtstag"}, {"20231231", "Silvester"},
      {"20230314", ""},                 {"20231102", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FtagOf(c.date), c.name) << c.date;
}

TEST(IsFtag, FebruaryJulyAndSeptemberHaveNoHolidays) {
  for (const char* month : {"02", "07", "09"}) {
    for (int day = 1; day <= 28; ++day) {
      const std::string date = "2024" + std::string(month) + (day < 10 ? "0" : "") + std::to_string(day);
      EXPECT_EQ(FtagOf(date.c_str()), "") << date;
    }
  }
}

TEST(IsFtag, EmptyDateIsDayNumberZero) {
  // Day number 0 is 1 January 4713 BC.
  EXPECT_EQ(FtagOf(""), "Neujahr");
}

// Before the reform the host counts Gregorian days backwards; the name is
// that of the date the host shows, read in the Julian calendar.
TEST(IsFtag, DatesBeforeTheReformFollowTheDateTheHostShows) {
  const auto host_date = [](int y, int m, int d) {
    return host::Value::OfDate(host::Date::FromDay(host::HostDayNumber(y, m, d)));
  };
  EXPECT_EQ(CallFn("IS_FTAG", {host_date(1500, 1, 1)}).text(), "Neujahr");
  EXPECT_EQ(CallFn("IS_FTAG", {host_date(1500, 12, 25)}).text(), "1. Weihnachtstag");
  EXPECT_EQ(FtagOf("15000101"), "Neujahr");
  // A dropped day of October 1582 has no Julian reading: the host's day
  // number is taken, which is 30 September 1582 Julian.
  EXPECT_EQ(FtagOf("15821010"), "");
}

TEST(IsFtag, WrongParameterListsGiveFalse) {
  EXPECT_TRUE(testing::IsFalse(CallFn("IS_FTAG")));
  EXPECT_TRUE(testing::IsFalse(CallFn("IS_FTAG", {2451545})));
  EXPECT_TRUE(testing::IsFalse(CallFn("IS_FTAG", {DateText("20080501"), DateText("20080501")})));
}

TEST(OsterDatum, DatesAndLimits) {
  EXPECT_EQ(testing::AsDateText(CallFn("OSTER_DATUM", {2008})), "20080323");
  EXPECT_EQ(testing::AsDateText(CallFn("OSTER_DATUM", {2038})), "20380425");
  EXPECT_EQ(testing::AsDateText(CallFn("OSTER_DATUM", {95})), "00950415");  // the year 95 as it is
  // "00000000" holds no date: the host makes it the empty date.
  EXPECT_EQ(testing::AsDateText(CallFn("OSTER_DATUM", {0})), "        ");
  EXPECT_EQ(testing::AsDateText(CallFn("OSTER_DATUM", {-5})), "        ");
  EXPECT_EQ(testing::AsDateText(CallFn("OSTER_DATUM", {12000})), "        ");
  EXPECT_TRUE(testing::IsFalse(CallFn("OSTER_DATUM")));
  EXPECT_TRUE(testing::IsFalse(CallFn("OSTER_DATUM", {DateText("20080101")})));
}

// The command line prints the holiday's name for a YYYY-MM-DD date.
TEST(IsFtag, CommandLineNamesAscensionDay2008) {
  const std::string command = std::string(BUREAU_BINARY) + " call --typed IS_FTAG 2008-05-01";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[128] = {};
  const std::size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  EXPECT_EQ(std::string(buffer, got), "C:Himmelfahrt\n");
}

}  // namespace
}  // namespace bureau::calendar
