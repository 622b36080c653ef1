// Calling native functions from benchmarks, and opening the editor on a
// document that the benchmark built.
#ifndef BUREAU_BENCH_BENCH_SUPPORT_H_
#define BUREAU_BENCH_BENCH_SUPPORT_H_

#include <initializer_list>
#include <string>

#include "editor/context.h"
#include "host/call_frame.h"
#include "host/function_table.h"
#include "host/value.h"
#include "natives/natives.h"

namespace bureau::bench {

// The runtime every benchmark of the program calls on.
inline host::Runtime& BenchRuntime() {
  static host::Runtime rt(natives::AllNatives());
  return rt;
}

// Calls the function of that name with the arguments, reusing `frame`; NIL
// when there is no such function.
inline host::Value Call(const char* name, host::CallFrame& frame, std::initializer_list<host::Value> args) {
  frame.Clear();
  for (const host::Value& v : args) frame.AddValue(v);
  return host::CallByName(BenchRuntime(), name, frame).value_or(host::Value());
}

// Opens the editor with C_INIT on a window of rows 0..bottom, columns 0..79,
// over a document of `lines` lines already in `doc`: C_INIT's reset of line
// 1 is undone and the line count set.
inline void OpenEditor(host::CallFrame& frame, host::Value& doc, int bottom, int capacity, int width, int lines) {
  const std::string first = doc.array()->items[0].text();
  Call("C_INIT", frame,
       {doc, host::Value::Integer(0), host::Value::Integer(0), host::Value::Integer(bottom), host::Value::Integer(79),
        host::Value::Integer(capacity), host::Value::Integer(width), host::Value::Integer(1)});
  doc.array()->items[0] = host::Value::Text(first);
  editor::CurrentEditor(bureau::bench::BenchRuntime())->line_count = static_cast<std::int16_t>(lines);
}

}  // namespace bureau::bench

#endif  // BUREAU_BENCH_BENCH_SUPPORT_H_
