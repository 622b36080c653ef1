// A native call whose values fit in place (a number, a date, a short text)
// allocates nothing: not from C++ through a reused frame, not from Lua. A
// counting operator new, switched on around the calls, tells.
#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>

#include "cli/lua_host.h"
#include "host/call_frame.h"
#include "host/value.h"
#include "support/counting_new.h"
#include "support/test_runtime.h"

namespace bureau::app {
namespace {

using host::Value;

using testing::AllocationsOf;

TEST(CallAllocations, NumbersDatesAndShortTextsFromCpp) {
  host::Runtime& rt = testing::TestRuntime();
  const auto function = [&rt](const char* name) { return rt.functions().Find(name)->function; };
  host::CallFrame frame;
  const auto round = [&] {
    frame.Clear();
    frame.AddSlot().SetInteger(1);
    frame.AddSlot().SetInteger(5);
    frame.AddSlot().SetInteger(2008);
    const std::int64_t day = host::CallNativeInPlace(rt, function("JUL_DATUM"), frame).number().integer;
    frame.Clear();
    frame.AddSlot().SetInteger(day);
    const Value date = host::CallNativeInPlace(rt, function("JDTOD"), frame);
    frame.Clear();
    frame.AddValue(date);
    const Value holiday = host::CallNativeInPlace(rt, function("IS_FTAG"), frame);
    EXPECT_EQ(holiday, Value::Text("Himmelfahrt"));
    frame.Clear();
    EXPECT_TRUE(host::CallNativeInPlace(rt, function("PI"), frame).IsNumber());
  };
  round();  // the frame takes its storage
  EXPECT_EQ(AllocationsOf([&] {
              for (int k = 0; k < 100; ++k) round();
            }),
            0u);
}

TEST(CallAllocations, NumbersDatesAndShortTextsFromLua) {
  lua_State* L = NewScriptState(&testing::TestRuntime());
  ASSERT_NE(L, nullptr);
  ASSERT_EQ(luaL_loadstring(L, R"(
    for _ = 1, 100 do
      local day = JUL_DATUM(1, 5, 2008)
      local date = JDTOD(day)
      assert(IS_FTAG(date) == "Himmelfahrt")
      assert(IS_FTAG("20080501") == false)
      assert(PI() > 3)
    end
  )"), LUA_OK);
  lua_pushvalue(L, -1);
  ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK) << lua_tostring(L, -1);  // the call records take their storage
  EXPECT_EQ(AllocationsOf([L] { EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK); }), 0u);
  lua_close(L);
}

}  // namespace
}  // namespace bureau::app
