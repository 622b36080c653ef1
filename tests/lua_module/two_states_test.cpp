// The Lua module loaded by require into two Lua states of one process, as an
// embedding program would: each state gets a runtime of its own, and the
// module leaves the state's extra space to the state's maker.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

namespace {

// A state with the standard libraries whose require finds the built module.
lua_State* NewState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_getglobal(L, "package");
  lua_pushstring(L, BUREAU_LUA_MODULE_DIR "/?.so");
  lua_setfield(L, -2, "cpath");
  lua_pop(L, 1);
  return L;
}

// Runs the chunk; its result (or the error) as text.
std::string RunChunk(lua_State* L, const char* chunk) {
  if (luaL_dostring(L, chunk) != LUA_OK) return std::string("error: ") + lua_tostring(L, -1);
  std::string result = luaL_tolstring(L, -1, nullptr);
  lua_settop(L, 0);
  return result;
}

TEST(LuaModule, EachStateHasARuntimeOfItsOwn) {
  lua_State* one = NewState();
  lua_State* two = NewState();
  const char* open = "b = require 'bureau' return b.JUL_DATUM(1, 1, 2000)";
  EXPECT_EQ(RunChunk(one, open), "2451545");
  EXPECT_EQ(RunChunk(two, open), "2451545");

  EXPECT_EQ(RunChunk(one, "doc = b.Array(11, string.rep('\\0', 50)) return b.C_INIT(doc, 2, 5, 10, 26, 10, 20, 1)"), "1");
  EXPECT_EQ(RunChunk(one, "return b.C_GET_GLOB(5)"), "20");
  EXPECT_EQ(RunChunk(two, "return b.C_GET_GLOB(5)"), "-1");  // no editor there

  RunChunk(one, "b.screen_write(0, 0, 'eins')");
  EXPECT_EQ(RunChunk(one, "return b.screen_text(0):sub(1, 4)"), "eins");
  EXPECT_EQ(RunChunk(two, "return b.screen_text(0):sub(1, 4)"), "    ");

  // Closing one state frees its runtime, editor and arrays; the other goes on.
  lua_close(one);
  EXPECT_EQ(RunChunk(two, "return b.JUL_DATUM(2, 1, 2000)"), "2451546");
  lua_close(two);
}

TEST(LuaModule, LeavesTheExtraSpaceAlone) {
  lua_State* L = NewState();
  int mine = 0;
  *static_cast<int**>(lua_getextraspace(L)) = &mine;
  EXPECT_EQ(RunChunk(L, "local b = require 'bureau' return b.FAKLT(5) + #b.Array(3) + b.ref(4).value"), "127.0");
  EXPECT_EQ(*static_cast<int**>(lua_getextraspace(L)), &mine);
  lua_close(L);
}

}  // namespace
