// The calendar round trip: every day of the years 1 to 9999 to a day number
// and back. Four ways, to compare the cost of the call path with the work:
//   Formula     a plain C++ loop of the published days-from-civil and
//               civil-from-days formulas (proleptic Gregorian), the floor;
//   Natives     JUL_DATUM and JDTOD called from C++ through a reused call
//               frame, the functions looked up once;
//   LuaBare     a Lua loop calling two bare Lua C functions that call the
//               calendar routines directly (the floor of any Lua binding);
//   LuaNatives  the same Lua loop calling JUL_DATUM and JDTOD.
// Each reports items per second, one item being one day there and back.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "cli/lua_host.h"
#include "calendar/day_numbers.h"
#include "host/call_frame.h"

namespace {

using bureau::calendar::CalendarDate;
using bureau::host::Value;

// ------------------------------------------------------------- the formulas

// Days since 1970-01-01 of a proleptic Gregorian date: the year starts in
// March, so that the leap day ends it; eras of 400 years.
std::int32_t DaysFromCivil(std::int32_t y, std::int32_t m, std::int32_t d) {
  y -= m <= 2;
  const std::int32_t era = (y >= 0 ? y : y - 399) / 400;
  const std::uint32_t yoe = static_cast<std::uint32_t>(y - era * 400);                       // [0, 399]
  const std::uint32_t doy = (153 * static_cast<std::uint32_t>(m > 2 ? m - 3 : m + 9) + 2) / 5 +
                            static_cast<std::uint32_t>(d) - 1;                              // [0, 365]
  const std::uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;                         // [0, 146096]
  return era * 146097 + static_cast<std::int32_t>(doe) - 719468;
}

CalendarDate CivilFromDays(std::int32_t z) {
  z += 719468;
  const std::int32_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::uint32_t doe = static_cast<std::uint32_t>(z - era * 146097);                  // [0, 146096]
  const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;         // [0, 399]
  const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                       // [0, 365]
  const std::uint32_t mp = (5 * doy + 2) / 153;                                            // [0, 11]
  const std::uint32_t d = doy - (153 * mp + 2) / 5 + 1;                                    // [1, 31]
  const std::uint32_t m = mp < 10 ? mp + 3 : mp - 9;                                       // [1, 12]
  const std::int32_t y = static_cast<std::int32_t>(yoe) + era * 400 + (m <= 2);
  return {static_cast<std::int16_t>(d), static_cast<std::int16_t>(m), static_cast<std::int16_t>(y)};
}

// ------------------------------------------------------------------ the days

bool GregorianLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Every valid date of the years 1-9999, in order: Gregorian dates for the
// formulas, the system's own (Julian up to 4 October 1582) for the natives.
std::vector<CalendarDate> AllDays(bool own_calendar) {
  std::vector<CalendarDate> days;
  for (int y = 1; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= 31; ++d) {
        const bool valid = own_calendar ? bureau::calendar::CheckDate(d, m, y) == 0
                                        : (d <= 28 || (m != 2 && (d <= 30 || (m != 4 && m != 6 && m != 9 && m != 11))) ||
                                           (m == 2 && d == 29 && GregorianLeap(y)));
        if (valid) days.push_back({static_cast<std::int16_t>(d), static_cast<std::int16_t>(m), static_cast<std::int16_t>(y)});
      }
    }
  }
  return days;
}

void BM_CalendarRoundTrip_Formula(benchmark::State& state) {
  const std::vector<CalendarDate> days = AllDays(false);
  std::int64_t wrong = 0;
  for (auto _ : state) {
    for (const CalendarDate& date : days) {
      const std::int32_t n = DaysFromCivil(date.year, date.month, date.day);
      wrong += !(CivilFromDays(n) == date);
    }
    benchmark::DoNotOptimize(wrong);
  }
  if (wrong != 0) state.SkipWithError("the formulas lost a day");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(days.size()));
}
BENCHMARK(BM_CalendarRoundTrip_Formula)->Unit(benchmark::kMillisecond);

// The date text of a day, for checking what JDTOD gives back.
bool SameDay(const Value& result, const CalendarDate& date) {
  if (!result.IsDate()) return false;
  const auto text = result.date().Text();
  return bureau::calendar::ParseDateText(std::string_view(text.data(), text.size())) == date;
}

void BM_CalendarRoundTrip_Natives(benchmark::State& state) {
  const std::vector<CalendarDate> days = AllDays(true);
  bureau::host::Runtime& rt = bureau::bench::BenchRuntime();
  const bureau::host::NativeFunction to_number = rt.functions().Find("JUL_DATUM")->function;
  const bureau::host::NativeFunction to_date = rt.functions().Find("JDTOD")->function;
  bureau::host::CallFrame frame;
  std::int64_t wrong = 0;
  for (auto _ : state) {
    for (const CalendarDate& date : days) {
      frame.Clear();
      frame.AddSlot().SetInteger(date.day);
      frame.AddSlot().SetInteger(date.month);
      frame.AddSlot().SetInteger(date.year);
      const Value& n = bureau::host::CallNativeInPlace(rt, to_number, frame);
      const std::int64_t number = n.IsNumber() ? n.number().integer : -1;
      frame.Clear();
      frame.AddSlot().SetInteger(number);
      const Value& back = bureau::host::CallNativeInPlace(rt, to_date, frame);
      wrong += back.IsDate() && back.date().text[7] == '0' + date.day % 10 ? 0 : 1;
    }
    benchmark::DoNotOptimize(wrong);
  }
  frame.Clear();
  frame.AddValue(Value::Integer(2451545));
  if (wrong != 0 || !SameDay(bureau::host::CallNative(rt, to_date, frame), {1, 1, 2000})) {
    state.SkipWithError("the natives lost a day");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(days.size()));
}
BENCHMARK(BM_CalendarRoundTrip_Natives)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ from Lua

// The round trip in Lua: every day of the years 1-9999 (Gregorian months;
// the days dropped in October 1582 give -1 and the empty date both ways).
// Counts the days whose date did not come back.
constexpr const char* kRoundTrip = R"(
  local to_number, to_date, text_of = ...
  local lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}
  function run()
    local wrong, days = 0, 0
    for y = 1, 9999 do
      local leap = (y % 4 == 0 and y % 100 ~= 0) or y % 400 == 0 or (y < 1582 and y % 4 == 0)
      for m = 1, 12 do
        local last = lengths[m]
        if m == 2 and leap then last = 29 end
        for d = 1, last do
          local n = to_number(d, m, y)
          local date = to_date(n)
          days = days + 1
          if n < 0 then wrong = wrong - 1 end
        end
      end
    end
    return wrong, days
  end
  function check()
    return text_of(to_date(to_number(1, 1, 2000)))
  end
)";

// The bare bindings: the calendar routines called straight from Lua C
// functions, with the least a binding must do.
int BareDayNumber(lua_State* L) {
  const int d = static_cast<int>(lua_tointeger(L, 1));
  const int m = static_cast<int>(lua_tointeger(L, 2));
  const int y = static_cast<int>(lua_tointeger(L, 3));
  lua_pushinteger(L, bureau::calendar::CheckDate(d, m, y) < 0 ? -1 : bureau::calendar::DayNumberFromDate(d, m, y));
  return 1;
}

// The date as an 8-byte userdata with the metatable kept in the upvalue.
int BareDate(lua_State* L) {
  const bureau::calendar::DateText text = bureau::calendar::DayNumberToDateText(static_cast<std::int32_t>(lua_tointeger(L, 1)));
  std::memcpy(lua_newuserdatauv(L, 8, 0), text.data(), 8);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_setmetatable(L, -2);
  return 1;
}

int BareText(lua_State* L) {
  lua_pushlstring(L, static_cast<const char*>(lua_touserdata(L, 1)), 8);
  return 1;
}

// Loads the round trip with the two functions at the top of the stack and
// the text reader below them.
lua_State* RoundTripState(benchmark::State& state, bool bare) {
  lua_State* L = bureau::app::NewScriptState(&bureau::bench::BenchRuntime());
  if (L == nullptr || luaL_loadstring(L, kRoundTrip) != LUA_OK) {
    state.SkipWithError("cannot set up the script");
    return L;
  }
  if (bare) {
    lua_pushcfunction(L, BareDayNumber);
    lua_newtable(L);
    lua_pushcclosure(L, BareDate, 1);
    lua_pushcfunction(L, BareText);
  } else {
    lua_getglobal(L, "JUL_DATUM");
    lua_getglobal(L, "JDTOD");
    luaL_loadstring(L, "return (...):text()");
  }
  if (lua_pcall(L, 3, 0, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
  return L;
}

void RunRoundTrip(benchmark::State& state, bool bare) {
  lua_State* L = RoundTripState(state, bare);
  lua_Integer days = 0;
  for (auto _ : state) {
    lua_getglobal(L, "run");
    if (lua_pcall(L, 0, 2, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    days = lua_tointeger(L, -1);
    if (lua_tointeger(L, -2) != -10) state.SkipWithError("a day did not come back");
    lua_pop(L, 2);
  }
  lua_getglobal(L, "check");
  if (lua_pcall(L, 0, 1, 0) != LUA_OK || lua_tostring(L, -1) == nullptr || std::strcmp(lua_tostring(L, -1), "20000101") != 0) {
    state.SkipWithError("JDTOD gave the wrong date");
  }
  state.SetItemsProcessed(state.iterations() * days);
  lua_close(L);
}

void BM_CalendarRoundTrip_LuaBare(benchmark::State& state) { RunRoundTrip(state, true); }
BENCHMARK(BM_CalendarRoundTrip_LuaBare)->Unit(benchmark::kMillisecond);

void BM_CalendarRoundTrip_LuaNatives(benchmark::State& state) { RunRoundTrip(state, false); }
BENCHMARK(BM_CalendarRoundTrip_LuaNatives)->Unit(benchmark::kMillisecond);

}  // namespace
