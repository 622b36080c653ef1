// The cost of a native call from Lua with an array parameter. A host array
// passes by reference, so its call costs the same whatever its size; a plain
// Lua table is copied in and written back, so its call grows with the table.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "bench_support.h"
#include "cli/lua_host.h"
#include "host/function_table.h"
#include "host/host.h"

namespace {

constexpr int kCallsPerIteration = 1000;

// B_FIRST(a): element 1 of the array, a function whose own work is tiny.
void NativeFirst(bureau::host::Runtime& rt) { bureau::host::HostReturnLong(rt, bureau::host::HostParamLong(rt, 1, 1)); }

const bureau::host::NativeEntry kBenchNatives[] = {{"B_FIRST", NativeFirst}};

lua_State* PrepareState(benchmark::State& state, const char* setup) {
  static bureau::host::Runtime& rt = [] () -> bureau::host::Runtime& {
    bureau::host::Runtime& r = bureau::bench::BenchRuntime();
    r.functions().Add(kBenchNatives);
    return r;
  }();
  lua_State* L = bureau::app::NewScriptState(&rt);
  if (L == nullptr || luaL_loadstring(L, setup) != LUA_OK) {
    state.SkipWithError("cannot set up the script");
    return L;
  }
  lua_pushinteger(L, state.range(0));
  lua_pushinteger(L, kCallsPerIteration);
  if (lua_pcall(L, 2, 0, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
  return L;
}

void RunCalls(benchmark::State& state, const char* setup) {
  lua_State* L = PrepareState(state, setup);
  for (auto _ : state) {
    lua_getglobal(L, "run");
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  state.counters["per_call"] = benchmark::Counter(
      kCallsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (L != nullptr) lua_close(L);
}

void BM_CallWithHostArray(benchmark::State& state) {
  RunCalls(state, R"(
    local n, calls = ...
    local a = Array(n, 1)
    function run() for _ = 1, calls do B_FIRST(a) end end
  )");
}
BENCHMARK(BM_CallWithHostArray)->RangeMultiplier(100)->Range(1, 1000000);

void BM_CallWithTable(benchmark::State& state) {
  RunCalls(state, R"(
    local n, calls = ...
    local t = {}
    for i = 1, n do t[i] = 1 end
    function run() for _ = 1, calls do B_FIRST(t) end end
  )");
}
BENCHMARK(BM_CallWithTable)->RangeMultiplier(10)->Range(1, 10000);

}  // namespace
