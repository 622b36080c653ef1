// legal_holidays(year [, state]) and is_legal_holiday(date, state): the
// calendar's named days with the German states' legal holidays.
#include "lua/lua_calendar.h"

#include <lua.hpp>

#include <optional>
#include <type_traits>

#include "calendar/day_numbers.h"
#include "calendar/legal_holidays.h"
#include "lua/lua_values.h"

namespace bureau::app {
namespace {

using calendar::NamedDay;
using calendar::State;

// A Lua error may end any function here by a long jump: nothing that lives
// across a Lua call may need its destructor run.
static_assert(std::is_trivially_destructible_v<calendar::NamedDays>);
static_assert(std::is_trivially_destructible_v<std::optional<State>>);

// Upvalue 1 is the ScriptState, upvalue 2 the library's `date`.
ScriptState& StateOf(lua_State* L) {
  return CheckOpen(L, *static_cast<ScriptState*>(lua_touserdata(L, lua_upvalueindex(1))));
}

State CheckState(lua_State* L, int arg) {
  std::size_t len = 0;
  const char* code = luaL_checklstring(L, arg, &len);
  const std::optional<State> state = calendar::ParseStateCode(std::string_view(code, len));
  if (!state) {
    const char* why =
        lua_pushfstring(L, "unknown state '%s', not one of BW BY BE BB HB HH HE MV NI NW RP SL SN ST SH TH", code);
    return static_cast<State>(luaL_argerror(L, arg, why));
  }
  return *state;
}

// Pushes the date as date(y, m, d) makes it: the date value natives return.
void PushDate(lua_State* L, const calendar::CalendarDate& date) {
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_pushinteger(L, date.year);
  lua_pushinteger(L, date.month);
  lua_pushinteger(L, date.day);
  lua_call(L, 3, 1);
}

// Pushes a list of the codes of the states in the set, in the fixed order.
void PushStates(lua_State* L, calendar::StateSet states) {
  lua_createtable(L, 0, 0);
  lua_Integer k = 0;
  for (int s = 0; s < calendar::kStateCount; ++s) {
    if (!states.Contains(static_cast<State>(s))) continue;
    const std::string_view code = calendar::StateCode(static_cast<State>(s));
    lua_pushlstring(L, code.data(), code.size());
    lua_rawseti(L, -2, ++k);
  }
}

// legal_holidays(year [, state]): a list of {date, name, general, states}
// for the year's named days, or, for one state, of {date, name, general,
// legal} for the days that state's calendar names. Before 1995 states and
// legal are nil: the law table does not reach there.
int LegalHolidays(lua_State* L) {
  StateOf(L);
  const lua_Integer year = luaL_checkinteger(L, 1);
  luaL_argcheck(L, year >= 1 && year <= 9999, 1, "year out of range (1-9999)");
  std::optional<State> state;
  if (!lua_isnoneornil(L, 2)) state = CheckState(L, 2);
  const calendar::NamedDays days = calendar::NamedDaysOfYear(static_cast<int>(year));
  lua_createtable(L, days.size(), 0);
  lua_Integer k = 0;
  for (const NamedDay& day : days) {
    if (state && !day.NamedIn(*state)) continue;
    lua_createtable(L, 0, 4);
    PushDate(L, day.date);
    lua_setfield(L, -2, "date");
    lua_pushlstring(L, day.name.data(), day.name.size());
    lua_setfield(L, -2, "name");
    lua_pushboolean(L, day.general);
    lua_setfield(L, -2, "general");
    if (days.laws_known() && state) {
      lua_pushboolean(L, day.legal_in.Contains(*state));
      lua_setfield(L, -2, "legal");
    } else if (days.laws_known()) {
      PushStates(L, day.legal_in);
      lua_setfield(L, -2, "states");
    }
    lua_rawseti(L, -2, ++k);
  }
  return 1;
}

// is_legal_holiday(date, state): true or false; nil before 1995.
int IsLegalHoliday(lua_State* L) {
  StateOf(L);
  const auto* given = TestHostUserdata<DateUserdata>(L, 1);
  luaL_argexpected(L, given != nullptr, 1, "date");
  const auto text = given->date.Text();
  const calendar::CalendarDate date = calendar::ParseDateText(std::string_view(text.data(), text.size()));
  luaL_argcheck(L, calendar::CheckDate(date.day, date.month, date.year) == 0, 1, "not a valid date");
  const State state = CheckState(L, 2);
  const std::optional<bool> legal =
      calendar::IsLegalHoliday(calendar::DayNumberFromDate(date.day, date.month, date.year), state);
  if (legal) lua_pushboolean(L, *legal);
  else lua_pushnil(L);
  return 1;
}

}  // namespace

void AddCalendarFunctions(lua_State* L, ScriptState& state) {
  const luaL_Reg functions[] = {
      {"legal_holidays", LegalHolidays}, {"is_legal_holiday", IsLegalHoliday}, {nullptr, nullptr}};
  lua_pushlightuserdata(L, &state);
  lua_getfield(L, -2, "date");
  luaL_setfuncs(L, functions, 2);
}

}  // namespace bureau::app
