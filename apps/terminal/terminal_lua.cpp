// present, read_key and screen_cursor over a Presenter.
#include "terminal/terminal_lua.h"

#include <lua.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace bureau::app {
namespace {

// All three script functions share one Binding, kept in a Lua userdata that each closure carries
// as its first upvalue. A call fetches it, works on the runtime's screen and returns results on
// the Lua stack; exceptions from the presenter are caught and raised again as Lua errors.
struct Binding {
  host::Runtime* rt;
  Presenter* presenter;
};

Binding& BindingOf(lua_State* L) { return *static_cast<Binding*>(lua_touserdata(L, lua_upvalueindex(1))); }

// Raises the message as a Lua error; called once no C++ object is alive.
int RaiseMessage(lua_State* L, const std::string& message) {
  lua_pushlstring(L, message.data(), message.size());
  return lua_error(L);
}

int Present(lua_State* L) {
  Binding& b = BindingOf(L);
  std::string failure;
  try {
    b.presenter->Present(b.rt->screen());
  } catch (const std::exception& e) {
    failure = std::string("present: ") + e.what();
  }
  if (!failure.empty()) return RaiseMessage(L, failure);
  return 0;
}

int ReadKey(lua_State* L) {
  Binding& b = BindingOf(L);
  const lua_Integer timeout = luaL_optinteger(L, 1, -1);
  // Every negative timeout becomes -1, a wait without limit. Larger values are capped so the cast
  // to int cannot overflow: 5000000000 becomes 1073741824 ms.
  const int ms = timeout < 0 ? -1 : static_cast<int>(std::min<lua_Integer>(timeout, 1 << 30));
  std::string failure;
  std::optional<Key> key;
  try {
    key = b.presenter->ReadKey(b.rt->screen(), ms);
  } catch (const std::exception& e) {
    failure = std::string("read_key: ") + e.what();
  }
  if (!failure.empty()) return RaiseMessage(L, failure);
  if (!key) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushlstring(L, key->text.data(), key->text.size());
  lua_pushinteger(L, key->code);
  return 2;
}

int ScreenCursor(lua_State* L) {
  platform::TextScreen& screen = BindingOf(L).rt->screen();
  // True only when no argument was passed; an explicit nil goes on to luaL_checkinteger and raises
  // an error.
  if (lua_isnone(L, 1)) {
    lua_pushinteger(L, screen.cursor_row);
    lua_pushinteger(L, screen.cursor_col);
    lua_pushboolean(L, screen.cursor_visible);
    return 3;
  }
  const lua_Integer row = luaL_checkinteger(L, 1);
  const lua_Integer col = luaL_checkinteger(L, 2);
  // On a screen of 25 rows, row 30 becomes 24 and row -1 becomes 0.
  screen.cursor_row = static_cast<int>(std::clamp<lua_Integer>(row, 0, screen.rows() - 1));
  screen.cursor_col = static_cast<int>(std::clamp<lua_Integer>(col, 0, screen.cols() - 1));
  // A missing or nil third argument shows the cursor; 0 does too, as Lua counts it as true.
  screen.cursor_visible = lua_isnoneornil(L, 3) || lua_toboolean(L, 3);
  return 0;
}

}  // namespace

void OpenTerminalFunctions(lua_State* L, host::Runtime& rt, Presenter& presenter) {
  auto* binding = static_cast<Binding*>(lua_newuserdatauv(L, sizeof(Binding), 0));
  *binding = Binding{&rt, &presenter};
  static const luaL_Reg kFunctions[] = {
      {"present", Present}, {"read_key", ReadKey}, {"screen_cursor", ScreenCursor}, {nullptr, nullptr}};
  lua_pushglobaltable(L);
  // luaL_setfuncs pops this copy of the userdata, leaving the original and the globals table for
  // the final pop.
  lua_pushvalue(L, -2);
  luaL_setfuncs(L, kFunctions, 1);
  lua_pop(L, 2);
}

}  // namespace bureau::app
