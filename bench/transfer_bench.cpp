// Save, load, import and export of a 30,000-line document through a
// Document, beside a plain copy and a line-wrapping pass over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/streams.h"
#include "editor/context.h"
#include "editor/layout.h"
#include "host/runtime.h"
#include "natives/natives.h"

namespace {

using bureau::document::Document;

// The generator stops at 29,999 lines, each filled to between 50 and 60 columns.
constexpr int kLines = 30000;
constexpr int kWidth = 60;

// Paragraphs of words, about 30,000 lines once broken at 60 columns.
const std::string& SampleText() {
  // Built on the first call and kept, so every benchmark that asks for the text gets the same
  // bytes.
  static const std::string text = [] {
    // A fixed seed gives the same text in every run, so that timings of different runs compare.
    std::mt19937 rng(1);
    std::string t;
    int lines = 0;
    while (lines < kLines - 1) {
      const int paragraph = 1 + static_cast<int>(rng() % 8);
      for (int l = 0; l < paragraph && lines < kLines - 1; ++l, ++lines) {
        int col = 0;
        // A word is 2 to 10 letters and a blank. The last one starts at column 49 at the latest,
        // so a line ends at 49 + 11 = 60 at most and fits kWidth.
        while (col < 50) {
          const int word = 2 + static_cast<int>(rng() % 9);
          t.append(static_cast<std::size_t>(word), static_cast<char>('a' + rng() % 26));
          t += ' ';
          col += word + 1;
        }
      }
      // The blank after the paragraph's last word becomes the carriage return; the lines inside a
      // paragraph are parted by blanks alone.
      t.back() = '\r';
      t += '\n';
    }
    return t;
  }();
  return text;
}

// Counts the bytes and drops them, so that saving and exporting are timed without the cost of
// storing the result.
class NullSink final : public bureau::document::ByteSink {
 public:
  bool Write(const char*, std::size_t count) override {
    bytes += count;
    return true;
  }
  std::size_t bytes = 0;
};

// Plain text read byte for byte as code page 437, as the sample is.
bureau::document::ImportOptions Cp437() {
  bureau::document::ImportOptions options;
  options.encoding = bureau::document::ImportOptions::Encoding::kCp437;
  return options;
}

// One document with the sample imported, shared by the benchmarks, on a
// runtime of its own (one runtime holds one editor).
Document& Doc() {
  // Declared before the document that is built on it, and so destroyed after it.
  static bureau::host::Runtime rt(bureau::natives::AllNatives());
  static Document doc(rt, [] {
    bureau::document::DocumentOptions options;
    // The same width as in BM_WrapPass, so that both break lines at 60 columns.
    options.text_width = kWidth;
    return options;
  }());
  // The initializer of a static runs once, so only the first call of Doc() imports.
  static const bool loaded = [] {
    bureau::document::StringSource source(SampleText());
    return doc.Import(source, Cp437());
  }();
  (void)loaded;
  return doc;
}

std::string SavedDocument() {
  bureau::document::StringSink sink;
  Doc().Write(sink);
  return sink.bytes();
}

void BM_PlainCopy(benchmark::State& state) {
  const std::string& text = SampleText();
  std::vector<char> target(text.size());
  for (auto _ : state) {
    // Copies in blocks of 4096 bytes, the last one cut to what is left: 10,000 bytes go as 4096,
    // 4096 and 1808.
    for (std::size_t at = 0; at < text.size(); at += 4096) {
      std::memcpy(target.data() + at, text.data() + at, std::min<std::size_t>(4096, text.size() - at));
    }
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WrapPass(benchmark::State& state) {
  const std::string& text = SampleText();
  // Fetched ahead of the loop, so that a first import by Doc() is not timed.
  const bureau::editor::EditorContext& ctx = Doc().context();
  std::vector<bureau::editor::TextCell> cells(text.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < text.size(); ++i) cells[i] = {static_cast<std::uint8_t>(text[i]), 0};
    std::size_t lines = 0;
    for (std::size_t at = 0; at < cells.size(); ++lines) {
      // An 8-bit count holds kWidth only up to 255; a width of 300 would turn into 44.
      std::uint8_t count = static_cast<std::uint8_t>(std::min<std::size_t>(kWidth, cells.size() - at));
      std::uint8_t width = 0;
      bureau::editor::FitLine(ctx, cells.data() + at, count, width, 1);
      // Moves on by the count as it stands after FitLine; a count of 0 would keep the loop from
      // ending.
      at += count;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ImportText(benchmark::State& state) {
  const std::string& text = SampleText();
  // This is the shared document: benchmarks that run later work on what the import leaves in it.
  Document& doc = Doc();
  for (auto _ : state) {
    bureau::document::StringSource source(text);
    if (!doc.Import(source, Cp437())) state.SkipWithError(doc.error().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ExportText(benchmark::State& state) {
  Document& doc = Doc();
  for (auto _ : state) {
    NullSink sink;
    doc.Export(sink, {});
    benchmark::DoNotOptimize(sink.bytes);
  }
  // The rate is over the size of the sample, not of the exported bytes, which puts it beside the
  // import and the plain copy.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SampleText().size()));
}

void BM_SaveDocument(benchmark::State& state) {
  Document& doc = Doc();
  for (auto _ : state) {
    NullSink sink;
    doc.Write(sink);
    benchmark::DoNotOptimize(sink.bytes);
  }
  state.counters["lines"] = doc.line_count();
}

void BM_LoadDocument(benchmark::State& state) {
  // Saved once before timing starts; the rate below is over this saved form, not over the sample
  // text.
  const std::string file = SavedDocument();
  Document& doc = Doc();
  for (auto _ : state) {
    bureau::document::StringSource source(file);
    if (!doc.Load(source)) state.SkipWithError(doc.error().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

// Benchmarks run in the order of registration by default, so the load, which also changes the
// shared document, comes last.
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

}  // namespace
