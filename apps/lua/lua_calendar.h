// The calendar's legal holidays in the library table: legal_holidays and
// is_legal_holiday (see docs/scripting.md).
#ifndef BUREAU_APP_LUA_CALENDAR_H_
#define BUREAU_APP_LUA_CALENDAR_H_

struct lua_State;

namespace bureau::app {

struct ScriptState;

// Puts legal_holidays and is_legal_holiday into the library table at the
// top of the stack, which already holds `date` (OpenValueTypes).
void AddCalendarFunctions(lua_State* L, ScriptState& state);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_CALENDAR_H_
