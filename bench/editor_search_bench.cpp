// Searching a long document and redrawing a window with a marked block,
// called as a host calls the native functions.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "editor/context.h"
#include "host/value.h"

namespace bureau::editor {
namespace {

using bench::Natives;

constexpr int kWidth = 78;
constexpr int kLines = 1000;

// A line array of kLines lines of text, every tenth one hyphenated at its end.
host::Value MakeLongDocument() {
  host::Value doc = host::Value::NewArray(kLines + 1);
  const std::size_t size = (kWidth + 5) * 2;
  for (int i = 0; i <= kLines; ++i) {
    std::string bytes(size, '\0');
    if (i < kLines) {
      std::string text = "Sehr geehrte Damen und Herren, anbei die Unterlagen zum Termin am Montag ";
      text += i == kLines - 1 ? '\x04' : i % 10 == 0 ? '-' : ' ';
      const int n = static_cast<int>(text.size());
      bytes[0] = bytes[1] = static_cast<char>(n);
      bytes[3] = static_cast<char>(kAlignLeft);
      for (int k = 1; k <= n; ++k) bytes[6 + 2 * k] = text[k - 1];
    }
    doc.array()->items[i] = host::Value::Text(std::move(bytes));
  }
  return doc;
}

host::Value OpenLong() {
  host::Value doc = MakeLongDocument();
  bench::OpenEditor(doc, 23, kLines - 1, kWidth, kLines);
  return doc;
}

// A pattern that is nowhere in the text: every cell of the document is a
// candidate, and the many first-letter hits try a match.
void BM_SearchWholeDocument(benchmark::State& state) {
  host::Value doc = OpenLong();
  const host::Value pattern = host::Value::Text("Termine");
  const host::Value mode = host::Value::Integer(state.range(0));
  for (auto _ : state) {
    CurrentEditor(bureau::bench::BenchRuntime())->cursor_line = CurrentEditor(bureau::bench::BenchRuntime())->cursor_col = 1;
    benchmark::DoNotOptimize(Natives().Call("C_FIND_TEX", doc, pattern, host::Value::Integer(-1), mode));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SearchWholeDocument)->Arg(0)->Arg(3);

// Marking the whole text and drawing the full window highlighted.
void BM_MarkAllAndShow(benchmark::State& state) {
  host::Value doc = OpenLong();
  for (auto _ : state) {
    Natives().Call("C_MARK", doc, host::Value::Integer(13));
    Natives().Call("C_SHOW_MAR", doc);
  }
}
BENCHMARK(BM_MarkAllAndShow);

}  // namespace
}  // namespace bureau::editor
