// Host dates in Lua.
#include "lua/lua_date.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string_view>

namespace bureau::app {
namespace {

constexpr const char* kDateMeta = "bureau.date";

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number in the digits of a date text field; 0 when the field holds
// anything but digits.
lua_Integer DateField(const std::array<char, 8>& text, std::size_t from, std::size_t count) {
  const std::string_view field(text.data() + from, count);
  if (!AllDigits(field)) return 0;
  lua_Integer v = 0;
  for (char c : field) v = v * 10 + (c - '0');
  return v;
}

host::Date& CheckDate(lua_State* L, int index) { return CheckHostUserdata<DateUserdata>(L, index, kDateMeta).date; }

void PushDate(lua_State* L, const host::Date& date) { PushDate(L, date, GetScriptState(L)); }

// The date of year, month and day. The text is kept as given, so that a
// day the Gregorian count lacks (29 February 1500 of the Julian calendar)
// survives; like the command line, only month 1-12 and day 1-31 are checked.
int PushDateOfFields(lua_State* L, lua_Integer y, lua_Integer m, lua_Integer d) {
  if (y < 0 || y > 9999) return luaL_error(L, "date: year %I out of range (0-9999)", y);
  if (m < 1 || m > 12) return luaL_error(L, "date: month %I out of range (1-12)", m);
  if (d < 1 || d > 31) return luaL_error(L, "date: day %I out of range (1-31)", d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  PushDate(L, host::Date::FromText(std::string_view(text, 8)));
  return 1;
}

// date(), date(y, m, d), date("YYYY-MM-DD"), date("DD.MM.YYYY"); date("")
// is the empty date too.
int NewDate(lua_State* L) {
  if (lua_gettop(L) == 0) {
    PushDate(L, host::Date());
    return 1;
  }
  if (lua_type(L, 1) == LUA_TSTRING) {
    std::size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    const std::string_view w(s, len);
    if (w.empty()) {
      PushDate(L, host::Date());
      return 1;
    }
    const auto field = [&](std::size_t from, std::size_t count) {
      lua_Integer v = 0;
      for (std::size_t k = from; k < from + count; ++k) v = v * 10 + (w[k] - '0');
      return v;
    };
    if (len == 10 && AllDigits(w.substr(0, 4)) && w[4] == '-' && AllDigits(w.substr(5, 2)) && w[7] == '-' &&
        AllDigits(w.substr(8, 2))) {
      return PushDateOfFields(L, field(0, 4), field(5, 2), field(8, 2));
    }
    if (len == 10 && AllDigits(w.substr(0, 2)) && w[2] == '.' && AllDigits(w.substr(3, 2)) && w[5] == '.' &&
        AllDigits(w.substr(6, 4))) {  // DD.MM.YYYY, as German users write it
      return PushDateOfFields(L, field(6, 4), field(3, 2), field(0, 2));
    }
    return luaL_error(L, "date: malformed date '%s' (YYYY-MM-DD or DD.MM.YYYY)", s);
  }
  return PushDateOfFields(L, luaL_checkinteger(L, 1), luaL_checkinteger(L, 2), luaL_checkinteger(L, 3));
}

// d:ymd(): the fields of the date's text; 0, 0, 0 for the empty date.
int DateYmd(lua_State* L) {
  const auto text = CheckDate(L, 1).Text();
  lua_pushinteger(L, DateField(text, 0, 4));
  lua_pushinteger(L, DateField(text, 4, 2));
  lua_pushinteger(L, DateField(text, 6, 2));
  return 3;
}

int DateText(lua_State* L) {
  const auto text = CheckDate(L, 1).Text();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int DateJdn(lua_State* L) {
  const host::Date& d = CheckDate(L, 1);
  lua_pushinteger(L, d.IsEmpty() ? 0 : d.DayNumber());
  return 1;
}

// tostring(d): "YYYY-MM-DD" of the date's text, "" for the empty date.
int DateToString(lua_State* L) {
  const host::Date& date = CheckDate(L, 1);
  if (date.IsEmpty()) {
    lua_pushliteral(L, "");
    return 1;
  }
  const auto t = date.Text();
  const char out[10] = {t[0], t[1], t[2], t[3], '-', t[4], t[5], '-', t[6], t[7]};
  lua_pushlstring(L, out, sizeof out);
  return 1;
}

// Dates order by their texts, which for YYYYMMDD is the order of the days
// each text names in its own calendar; the empty date comes first.
int CompareDates(lua_State* L, bool (*less_or_equal)(const std::array<char, 8>&, const std::array<char, 8>&)) {
  lua_pushboolean(L, less_or_equal(CheckDate(L, 1).Text(), CheckDate(L, 2).Text()));
  return 1;
}

int DateLess(lua_State* L) {
  return CompareDates(L, [](const auto& a, const auto& b) { return a < b; });
}
int DateLessEqual(lua_State* L) {
  return CompareDates(L, [](const auto& a, const auto& b) { return a <= b; });
}

int DateEqual(lua_State* L) {
  const bool both = HostTypeAt(L, 1) == HostType::kDate && HostTypeAt(L, 2) == HostType::kDate;
  lua_pushboolean(L, both && CheckDate(L, 1) == CheckDate(L, 2));
  return 1;
}

const luaL_Reg kDateMethods[] = {{"ymd", DateYmd}, {"text", DateText}, {"jdn", DateJdn}, {nullptr, nullptr}};
const luaL_Reg kDateMetamethods[] = {{"__tostring", DateToString},
                                     {"__eq", DateEqual},
                                     {"__lt", DateLess},
                                     {"__le", DateLessEqual},
                                     {nullptr, nullptr}};

}  // namespace

// The date is copied before the userdata is made: making it may run
// finalizers that free the place the date came from. Field by field: a
// date a native has just set was written that way, and one wide load of
// fields still on their way to memory waits for them all. The metatable
// comes from its registry slot, not by name: a date is what most calls
// hand back.
void PushDate(lua_State* L, const host::Date& date, const ScriptState& state) {
  const std::int32_t day = date.day;
  const std::array<char, 8> text = date.text;
  const bool has_text = date.has_text;
  auto* copy = static_cast<DateUserdata*>(lua_newuserdatauv(L, sizeof(DateUserdata), 0));
  copy->header = UserdataHeader{DateUserdata::kTag, nullptr};
  new (&copy->date) host::Date();
  copy->date.day = day;
  copy->date.text = text;
  copy->date.has_text = has_text;
  lua_rawgeti(L, LUA_REGISTRYINDEX, state.date_meta_ref);
  SetHostMetatable(L);
}

void OpenDateType(lua_State* L, ScriptState& state) {
  NewMetatable(L, kDateMeta, kDateMetamethods, kDateMethods, nullptr);
  luaL_getmetatable(L, kDateMeta);
  state.date_meta_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, NewDate);
  lua_setfield(L, -2, "date");
}

}  // namespace bureau::app
