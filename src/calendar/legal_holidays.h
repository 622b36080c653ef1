// Legal public holidays of the sixteen German states: the calendar's named
// days of a year (HolidayName's, plus the legal holidays it does not name,
// such as Reformation Day), each with the states in which it is a legal
// holiday under that name.
//
// The law table holds from 1995, the first year without the day of prayer
// and repentance as a holiday everywhere. Only holidays of a whole state
// count: Assumption in Bavaria's Catholic municipalities, Corpus Christi in
// parts of Saxony and Thuringia and Augsburg's peace festival are no
// state's. Sundays are holidays by being Sundays; Easter Sunday and Whit
// Sunday count as legal holidays only where the law names them
// (Brandenburg), not where it covers them as Sundays (Hessen).
#ifndef BUREAU_CALENDAR_LEGAL_HOLIDAYS_H_
#define BUREAU_CALENDAR_LEGAL_HOLIDAYS_H_

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "calendar/day_numbers.h"

namespace bureau::calendar {

// The states, in the order of their codes BW BY BE BB HB HH HE MV NI NW RP
// SL SN ST SH TH.
enum class State : std::uint8_t { kBW, kBY, kBE, kBB, kHB, kHH, kHE, kMV, kNI, kNW, kRP, kSL, kSN, kST, kSH, kTH };
inline constexpr int kStateCount = 16;

// A set of states.
class StateSet {
 public:
  constexpr StateSet() = default;
  constexpr StateSet(std::initializer_list<State> states) {
    for (State s : states) bits_ |= Bit(s);
  }
  static constexpr StateSet All() {
    StateSet all;
    all.bits_ = (1u << kStateCount) - 1;
    return all;
  }

  constexpr bool Contains(State s) const { return (bits_ & Bit(s)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool IsAll() const { return *this == All(); }
  constexpr StateSet& operator|=(StateSet other) {
    bits_ |= other.bits_;
    return *this;
  }
  constexpr bool operator==(const StateSet&) const = default;

 private:
  static constexpr std::uint16_t Bit(State s) { return static_cast<std::uint16_t>(1u << static_cast<int>(s)); }
  std::uint16_t bits_ = 0;
};

// The state's two-letter code, "BW" ... "TH".
std::string_view StateCode(State state);
// The state of a two-letter code in either case ("by", "BY"); nullopt for
// anything else.
std::optional<State> ParseStateCode(std::string_view code);

// The first year of the law table.
inline constexpr int kFirstLegalHolidayYear = 1995;

// One name of one day.
struct NamedDay {
  std::int32_t day_number = 0;
  CalendarDate date;
  std::string_view name;  // code page 437
  // Where the day is a legal holiday under this name; empty before 1995.
  StateSet legal_in;
  // True for the calendar's own name of the day (HolidayName's), which every
  // state's calendar shows; false for a legal holiday the calendar names
  // otherwise or not at all, which only the states in legal_in show.
  bool general = false;

  // Whether the calendar of the state shows this name on this day.
  bool NamedIn(State state) const { return general || legal_in.Contains(state); }
};

// No year has more: each of the 24 names HolidayName gives and of the four
// names only the law gives falls on one day of a year.
inline constexpr int kMaxNamedDaysPerYear = 32;

// The named days of a year in date order; on a day with several names the
// calendar's own comes first, then the legal holidays in a fixed order.
// Holds no pointers to free: the names are constants of the library.
class NamedDays {
 public:
  const NamedDay* begin() const { return days_.data(); }
  const NamedDay* end() const { return days_.data() + count_; }
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const NamedDay& operator[](int k) const { return days_[static_cast<std::size_t>(k)]; }

  // False for years before 1995 (and for a year outside 1-9999, whose list
  // is empty): the law table does not reach there, so every legal_in is
  // empty; that says nothing of the law of the time.
  bool laws_known() const { return laws_known_; }

 private:
  friend NamedDays NamedDaysOfYear(int year);
  void Add(const NamedDay& day);

  std::array<NamedDay, kMaxNamedDaysPerYear> days_{};
  int count_ = 0;
  bool laws_known_ = false;
};

// The named days of year y (1-9999): every day HolidayName names, under that
// name, and from 1995 on the legal holidays of every state, each day and
// name once with the states where it is a legal holiday. Before 1995 only
// HolidayName's days, with no state and laws_known() false. Outside 1-9999
// the list is empty.
NamedDays NamedDaysOfYear(int year);

// Whether day number n is a legal holiday in the state; nullopt for a day
// before 1 January 1995 or after 31 December 9999, which the law table does
// not cover.
std::optional<bool> IsLegalHoliday(std::int32_t n, State state);

}  // namespace bureau::calendar

#endif  // BUREAU_CALENDAR_LEGAL_HOLIDAYS_H_
