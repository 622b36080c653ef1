// Calling native functions from benchmarks, and opening the editor on a
// document that the benchmark built.
#ifndef BUREAU_BENCH_BENCH_SUPPORT_H_
#define BUREAU_BENCH_BENCH_SUPPORT_H_

#include <string>

#include "editor/context.h"
#include "host/caller.h"
#include "host/value.h"
#include "natives/natives.h"

namespace bureau::bench {

// The runtime every benchmark of the program calls on.
inline host::Runtime& BenchRuntime() {
  static host::Runtime rt(natives::AllNatives());
  return rt;
}

// Calls native functions by name on BenchRuntime(), one frame for all calls.
inline host::Caller& Natives() {
  static host::Caller natives(BenchRuntime());
  return natives;
}

// Opens the editor with C_INIT on a window of rows 0..bottom, columns 0..79,
// over a document of `lines` lines already in `doc`: C_INIT's reset of line
// 1 is undone and the line count set.
inline void OpenEditor(host::Value& doc, int bottom, int capacity, int width, int lines) {
  const std::string first = doc.array()->items[0].text();
  Natives().Call("C_INIT", doc, 0, 0, bottom, 79, capacity, width, 1);
  doc.array()->items[0] = host::Value::Text(first);
  editor::CurrentEditor(bureau::bench::BenchRuntime())->line_count = static_cast<std::int16_t>(lines);
}

}  // namespace bureau::bench

#endif  // BUREAU_BENCH_BENCH_SUPPORT_H_
