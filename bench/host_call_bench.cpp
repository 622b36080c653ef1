// The cost of one native call made from C++ through a reused frame: what the
// host adds around a function whose own work is next to nothing. By name
// (the look-up included), with the function looked up once, and with three
// number parameters read.
#include <benchmark/benchmark.h>

#include "host/call_frame.h"
#include "host/caller.h"
#include "host/runtime.h"
#include "natives/natives.h"

namespace {

using bureau::host::Runtime;

void BM_TrivialCallFromCpp(benchmark::State& state) {
  Runtime rt(bureau::natives::AllNatives());
  bureau::host::Caller natives(rt);
  for (auto _ : state) benchmark::DoNotOptimize(natives.Call("PI"));
}
BENCHMARK(BM_TrivialCallFromCpp);

void BM_TrivialCallResolved(benchmark::State& state) {
  Runtime rt(bureau::natives::AllNatives());
  const bureau::host::NativeFunction pi = rt.functions().Find("PI")->function;
  bureau::host::CallFrame frame;
  for (auto _ : state) benchmark::DoNotOptimize(bureau::host::CallNative(rt, pi, frame));
}
BENCHMARK(BM_TrivialCallResolved);

void BM_DateCallFromCpp(benchmark::State& state) {
  Runtime rt(bureau::natives::AllNatives());
  bureau::host::Caller natives(rt);
  for (auto _ : state) benchmark::DoNotOptimize(natives.Call("JUL_DATUM", 1, 5, 2008));
}
BENCHMARK(BM_DateCallFromCpp);

}  // namespace
