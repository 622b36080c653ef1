// Memory that runs out in the middle of the work. Each scenario runs again
// and again on a fresh runtime, the n-th allocation failing in run n, until a
// run completes without a failure. Two allocators fail: the host's blocks
// (HostAlloc, error 5304) and the Lua state's allocator (Lua's memory error).
// Every run must end cleanly: the error reported, every host block given
// back, and the work either not done or done completely, never half
// (tests/document/allocation_failure_test.cpp does the same for the
// document layer's callers in C++):
//
//   typing into a Lua Document: the characters in the document are a
//     prefix of the typed text, every line there and counted;
//   windows and region files: the screen is one the run without failure
//     showed between two calls, and closing every window gives back the
//     screen of the start;
//   calendar batch: the results are a prefix of those of the run without
//     failure.
#include <lua.hpp>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli/lua_host.h"
#include "host/caller.h"
#include "host/host.h"
#include "natives/natives.h"
#include "platform/tick_clock.h"

namespace bureau::app {
namespace {

// Lua's allocator with one growing allocation failing.
struct FailingLuaAllocator {
  lua_Alloc base = nullptr;
  void* base_ud = nullptr;
  std::size_t allocations = 0;
  std::size_t fail_at = 0;  // 0: none fails
};

void* FailingAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
  auto& a = *static_cast<FailingLuaAllocator*>(ud);
  if (nsize > (ptr != nullptr ? osize : 0) && ++a.allocations == a.fail_at) return nullptr;
  return a.base(a.base_ud, ptr, osize, nsize);
}

// A test native: the screen's cells now, into `snapshots`.
std::vector<std::string>* snapshots = nullptr;
void NativeSnap(host::Runtime& rt) {
  if (snapshots != nullptr) {
    snapshots->emplace_back(reinterpret_cast<const char*>(rt.screen().video()), rt.screen().video_bytes());
  }
}
const host::NativeEntry kTestNatives[] = {{"LT_SNAP", NativeSnap}};

std::string Screen(host::Runtime& rt) {
  return std::string(reinterpret_cast<const char*>(rt.screen().video()), rt.screen().video_bytes());
}

enum class Failing { kHostBlocks, kLuaAllocator };

struct LuaRun {
  bool completed = false;
  std::string error;
  std::string checked;  // what the check chunk returned
};

// Runs the scenario chunk on a script state over `rt`, then (all allocations
// succeeding again) the check chunk, whose string result is kept.
LuaRun RunLua(host::Runtime& rt, const std::string& chunk, const std::string& check, FailingLuaAllocator* lua) {
  LuaRun run;
  rt.screen().Clear();  // blanks in the standard colour, as a script starts with
  lua_State* L = NewScriptState(&rt);
  EXPECT_NE(L, nullptr);
  if (L == nullptr) return run;
  if (lua != nullptr) {
    lua->base = lua_getallocf(L, &lua->base_ud);
    lua_setallocf(L, FailingAlloc, lua);
  }
  int rc = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=scenario");
  if (rc == LUA_OK) rc = lua_pcall(L, 0, 0, 0);
  run.completed = rc == LUA_OK;
  if (!run.completed) run.error = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "(no message)";
  lua_settop(L, 0);
  if (lua != nullptr) lua->fail_at = 0;
  if (luaL_loadbuffer(L, check.data(), check.size(), "=check") == LUA_OK && lua_pcall(L, 0, 1, 0) == LUA_OK) {
    run.checked = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
  } else {
    ADD_FAILURE() << "check: " << lua_tostring(L, -1);
  }
  lua_close(L);
  return run;
}

bool IsMemoryError(const std::string& error) {
  return error.find("not enough memory") != std::string::npos || error.find("5304") != std::string::npos;
}

// Runs the scenario with allocation n of `failing` failing, for every n until
// a run completes without a failure. `judge` sees every run's check result
// next to the complete run's, and the runtime after the state closed.
void ForEveryFailingAllocation(Failing failing, const std::string& chunk, const std::string& check,
                               const std::function<void(host::Runtime&, const LuaRun&, const LuaRun&)>& judge,
                               const std::function<void()>& before_complete_run = [] {}) {
  LuaRun complete;
  {
    before_complete_run();
    platform::SimulatedTickClock clock(0, 1);  // window animations without waiting
    host::Runtime rt(natives::AllNatives());
    rt.functions().Add(kTestNatives);
    platform::SetTickClock(rt.machine(), &clock);
    complete = RunLua(rt, chunk, check, nullptr);
    ASSERT_TRUE(complete.completed) << complete.error;
    judge(rt, complete, complete);
  }
  for (std::size_t n = 1;; ++n) {
    platform::SimulatedTickClock clock(0, 1);  // window animations without waiting
    host::Runtime rt(natives::AllNatives());
    rt.functions().Add(kTestNatives);
    platform::SetTickClock(rt.machine(), &clock);
    FailingLuaAllocator lua;
    if (failing == Failing::kHostBlocks) rt.memory().fail_at = n;
    else lua.fail_at = n;
    const LuaRun run = RunLua(rt, chunk, check, failing == Failing::kLuaAllocator ? &lua : nullptr);
    const bool failed = failing == Failing::kHostBlocks ? rt.memory().allocations >= n : lua.allocations >= n;
    if (!run.completed) {
      EXPECT_TRUE(IsMemoryError(run.error)) << "run " << n << ": " << run.error;
    }
    judge(rt, run, complete);
    if (!failed) {
      EXPECT_TRUE(run.completed) << run.error;
      return;
    }
    if (::testing::Test::HasFailure()) return;  // one broken run tells enough
  }
}

// Typing into a Document, a character at a time; the lines read, then the
// document closed. A failure the method reports (false and the reason)
// raises, so that a run either types on or ends there.
const char* const kTypingScript = R"(
doc = assert(Document{top = 2, left = 5, bottom = 10, right = 46, capacity = 30, width = 20})
for ch in ("Sehr geehrte Damen und Herren."):gmatch(".") do assert(doc:type(ch)) end
LINES = {}
for k = 1, doc:line_count() do LINES[k] = doc:line(k) end
doc:close()
)";

// The characters of the document ("\4" at the end dropped), or "bad" when
// a line is missing or the status does not count the lines. A document the
// run left open is read now and closed.
const char* const kTypingCheck = R"(
if doc == nil then return "" end
local lines = LINES
if pcall(doc.line_count, doc) then
  lines = {}
  local n = doc:line_count()
  for k = 1, n do
    lines[k] = doc:line(k)
    if lines[k] == nil then return "bad line " .. k end
  end
  if doc:status().line_count ~= n then return "bad line count" end
  doc:close()
end
return (table.concat(lines):gsub("\4$", ""))
)";

TEST(AllocationFailure, TypingThroughLua) {
  for (Failing failing : {Failing::kHostBlocks, Failing::kLuaAllocator}) {
    ForEveryFailingAllocation(failing, kTypingScript, kTypingCheck,
                              [](host::Runtime& rt, const LuaRun& run, const LuaRun& complete) {
                                EXPECT_EQ(complete.checked, "Sehr geehrte Damen und Herren.");
                                EXPECT_EQ(complete.checked.rfind(run.checked, 0), 0u)
                                    << "not a prefix: " << run.checked;
                                host::Caller(rt).Call("C_CLOSE");
                                EXPECT_EQ(host::HostBlocksInUse(rt), 0u);
                              });
  }
}

// Three windows over each other, a region saved to a file and read back.
std::string WindowScript(const std::string& path) {
  return "local PATH = '" + path + R"('
LT_SNAP()
WOPEN(2, 10, 12, 40, "\201\205\187\186\188\205\200\186", "Eins", false, "W+/B,GR+/B") LT_SNAP()
screen_write(4, 12, "Hallo") LT_SNAP()
WOPEN(5, 20, 20, 70, "", "", true, "W/R") LT_SNAP()
assert(SCRWRITE(PATH, 5, 20, 20, 70)) LT_SNAP()
WOPEN(0, 0, 24, 79, "\218\196\191\179\217\196\192\179", "Drei", true, "GR+/B") LT_SNAP()
WCLOSE() LT_SNAP()
assert(SCRREAD(PATH)) LT_SNAP()
WCLOSE() LT_SNAP()
WCLOSE() LT_SNAP()
)";
}

TEST(AllocationFailure, WindowStackWithRegionFiles) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("bureau-alloc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string script = WindowScript((dir / "region").string());
  for (Failing failing : {Failing::kHostBlocks, Failing::kLuaAllocator}) {
    std::vector<std::string> screens;
    std::string start;
    ForEveryFailingAllocation(failing, script, "return ''",
                              [&](host::Runtime& rt, const LuaRun& run, const LuaRun&) {
                                if (snapshots != nullptr) {  // the complete run
                                  snapshots = nullptr;
                                  start = screens.at(0);
                                }
                                const std::string now = Screen(rt);
                                bool seen = false;
                                for (const std::string& s : screens) seen = seen || s == now;
                                EXPECT_TRUE(seen) << "a half-drawn screen after: " << run.error;
                                host::Caller(rt).Call("WACLOSE");
                                EXPECT_EQ(Screen(rt), start) << run.error;
                                EXPECT_EQ(host::HostBlocksInUse(rt), 0u) << run.error;
                              },
                              [&] { snapshots = &screens; });
    std::filesystem::remove(dir / "region");
  }
  std::filesystem::remove_all(dir);
}

TEST(AllocationFailure, CalendarBatch) {
  const char* const script = R"(
R = {}
for y = 1998, 2004 do
  R[#R + 1] = tostring(OSTER_DATUM(y))
  R[#R + 1] = tostring(ISSCHALT(y))
  R[#R + 1] = tostring(LDOFM(2, y))
  R[#R + 1] = tostring(WOCHNR(date(y, 12, 31)))
  R[#R + 1] = tostring(IS_FTAG(date(y, 10, 3)))
  R[#R + 1] = tostring(JDTOD(JUL_DATUM(1, 3, y) - 1))
end
)";
  const char* const check = "return R and table.concat(R, ',') .. ',' or ''";
  for (Failing failing : {Failing::kHostBlocks, Failing::kLuaAllocator}) {
    ForEveryFailingAllocation(failing, script, check, [](host::Runtime& rt, const LuaRun& run, const LuaRun& complete) {
      EXPECT_EQ(complete.checked.rfind(run.checked, 0), 0u) << "not a prefix: " << run.checked;
      EXPECT_EQ(host::HostBlocksInUse(rt), 0u);
    });
  }
}

}  // namespace
}  // namespace bureau::app
