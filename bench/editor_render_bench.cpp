// Drawing a full editor window and typing a character, called as a host
// calls the native functions.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "editor/context.h"
#include "host/value.h"

namespace bureau::editor {
namespace {

using bench::Natives;

constexpr int kWidth = 78;
constexpr int kLines = 24;

// A line array of `kLines` lines of text, with the stored length of kWidth.
host::Value MakeDocument() {
  host::Value doc = host::Value::NewArray(kLines + 1);
  const std::size_t size = (kWidth + 5) * 2;
  for (int i = 0; i <= kLines; ++i) {
    std::string bytes(size, '\0');
    if (i < kLines) {
      const std::string text = "Sehr geehrte Damen und Herren,\tanbei die Unterlagen zum Termin.";
      const int n = static_cast<int>(text.size()) + 1;
      bytes[0] = static_cast<char>(n);
      bytes[1] = static_cast<char>(n);
      bytes[3] = static_cast<char>(kAlignJustified);
      bytes[2] = 9;
      for (int k = 1; k <= n; ++k) {
        bytes[6 + 2 * k] = k < n ? text[k - 1] : (i == kLines - 1 ? 4 : ' ');
        bytes[7 + 2 * k] = static_cast<char>(k % 7 == 0 ? 1 : 0);
      }
    }
    doc.array()->items[i] = host::Value::Text(std::move(bytes));
  }
  return doc;
}

// Opens the editor on a full-screen window of the document.
host::Value Open() {
  host::Value doc = MakeDocument();
  bench::OpenEditor(doc, kLines - 1, kLines, kWidth, kLines);
  return doc;
}

void BM_DrawFullWindow(benchmark::State& state) {
  host::Value doc = Open();
  for (auto _ : state) {
    CurrentEditor(bureau::bench::BenchRuntime())->redraw_from = 1;
    CurrentEditor(bureau::bench::BenchRuntime())->redraw_to = kLines;
    Natives().Call("C_SHOW_TEX", doc);
  }
  Natives().Call("C_CLOSE");
}
BENCHMARK(BM_DrawFullWindow);

// One typed letter: insert, find the cursor again, draw the cursor row. The
// line is put back every iteration so that it never fills up.
void BM_TypeCharacter(benchmark::State& state) {
  host::Value doc = Open();
  const std::string line = doc.array()->items[4].text();
  EditorContext& ctx = *CurrentEditor(bureau::bench::BenchRuntime());
  for (auto _ : state) {
    doc.array()->items[4].text() = line;
    ctx.cursor_line = 5;
    ctx.cursor_col = 10;
    Natives().Call("C_INSERT", host::Value::Integer('x'), doc);
    Natives().Call("C_FIND_CUR", doc);
    ctx.redraw_from = ctx.redraw_to = 5;
    Natives().Call("C_SHOW_TEX", doc);
  }
  Natives().Call("C_CLOSE");
}
BENCHMARK(BM_TypeCharacter);

}  // namespace
}  // namespace bureau::editor
