/*
 * Converts between calendar dates and day numbers, and builds the two forms of Date on top of
 * that. A date holds either a checked eight-character text or a plain day number, and the kept
 * text takes precedence whenever both could answer. Text turns a number into characters and
 * DayNumber turns characters into a number, each only when asked. Both conversions pass through a
 * count of days from 1970, shifted by one shared constant.
 */
#include "host/value.h"

#include <cstdio>

namespace bureau::host {
namespace {

constexpr std::int32_t kUnixEpochDay = 2440588;  // day number of 1970-01-01

// Days from 1970-01-01 in the Gregorian calendar extended backwards; the
// March-based steps of era, year of era and day of year.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the previous year, which puts the leap day at
  // the year's end.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years: year -1 falls in era -1 as
  // year 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);             // [0, 399]
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // [0, 146096]
  // For 1 March 2000 the era is 5 and the rest is 0, so 730485 - 719468 gives 11017.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);                // [0, 146096]
  // The divisions take out the leap days gathered so far, so that dividing by 365 cannot run over
  // into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // [0, 365]
  const unsigned mp = (5 * doy + 2) / 153;                                     // [0, 11]
  d = doy - (153 * mp + 2) / 5 + 1;                                            // [1, 31]
  m = mp < 10 ? mp + 3 : mp - 9;                                               // [1, 12]
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

}  // namespace

std::int32_t HostDayNumber(int year, int month, int day) {
  // The day is added outside the conversion, so day 0 is the last day of the previous month. The
  // month is not checked and must be 1 to 12.
  return static_cast<std::int32_t>(DaysFromCivil(year, static_cast<unsigned>(month), 1) +
                                   (day - 1) + kUnixEpochDay);
}

void HostCivilDate(std::int32_t day_number, int& year, int& month, int& day) {
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(static_cast<std::int64_t>(day_number) - kUnixEpochDay, y, m, d);
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

Date Date::FromDay(std::int32_t day) {
  Date d;
  d.day = day < 0 ? 0 : day;
  return d;
}

Date Date::FromText(std::string_view yyyymmdd) {
  Date d;
  // Characters after the eighth are ignored.
  if (yyyymmdd.size() < 8) return d;  // padded with blanks: no date
  int digit[8];
  for (std::size_t i = 0; i < 8; ++i) {
    digit[i] = yyyymmdd[i] - '0';
    if (digit[i] < 0 || digit[i] > 9) return d;  // no date in the text: the empty date
  }
  const int m = 10 * digit[4] + digit[5];
  const int day = 10 * digit[6] + digit[7];
  if (m < 1 || m > 12 || day < 1 || day > 31) return d;
  for (std::size_t i = 0; i < 8; ++i) d.text[i] = yyyymmdd[i];
  d.has_text = true;
  return d;
}

std::int32_t Date::DayNumber() const {
  if (!has_text) return day;
  // FromText let only digits, a month 1-12 and a day 1-31 in.
  const auto field = [this](std::size_t from, std::size_t count) {
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i) v = 10 * v + (text[i] - '0');
    return v;
  };
  return HostDayNumber(field(0, 4), field(4, 2), field(6, 2));
}

std::array<char, 8> Date::Text() const {
  std::array<char, 8> out;
  if (has_text) return text;
  out.fill(' ');
  // Day 0 stands for the empty date, so it becomes blanks and not a calendar date.
  if (day <= 0) return out;
  int y, m, dd;
  HostCivilDate(day, y, m, dd);
  char buf[32];
  // Years outside 0-9999 cannot be written in four digits; keep the last four.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", ((y % 10000) + 10000) % 10000, m, dd);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = buf[i];
  return out;
}

bool Date::IsEmpty() const {
  // Judged by the text, as operator== is, so both agree on what is empty.
  const auto t = Text();
  for (char c : t)
    if (c != ' ') return false;
  return true;
}

Value Value::NewArray(std::size_t size) {
  auto a = std::make_shared<Array>();
  a->items.resize(size);
  return OfArray(std::move(a));
}

}  // namespace bureau::host
