// Save, load, import and export of a 30,000-line document, beside a plain
// copy and a line-wrapping pass over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "document/transfers.h"
#include "editor/context.h"
#include "editor/layout.h"

namespace {

using bureau::document::EditorSession;

constexpr int kLines = 30000;
constexpr int kWidth = 60;

// Paragraphs of words, about 30,000 lines once broken at 60 columns.
const std::string& SampleText() {
  static const std::string text = [] {
    std::mt19937 rng(1);
    std::string t;
    int lines = 0;
    while (lines < kLines - 1) {
      const int paragraph = 1 + static_cast<int>(rng() % 8);
      for (int l = 0; l < paragraph && lines < kLines - 1; ++l, ++lines) {
        int col = 0;
        while (col < 50) {
          const int word = 2 + static_cast<int>(rng() % 9);
          t.append(static_cast<std::size_t>(word), static_cast<char>('a' + rng() % 26));
          t += ' ';
          col += word + 1;
        }
      }
      t.back() = '\r';
      t += '\n';
    }
    return t;
  }();
  return text;
}

class NullSink final : public bureau::document::ByteSink {
 public:
  bool Write(const char*, std::size_t count) override {
    bytes += count;
    return true;
  }
  std::size_t bytes = 0;
};

// One editor session with the sample imported, shared by the benchmarks.
EditorSession& Session() {
  static EditorSession session(bureau::bench::BenchRuntime(), kWidth);
  static const bool loaded = [] {
    std::istringstream in(SampleText());
    bureau::document::StreamSource source(in);
    std::string error;
    return bureau::document::ImportText(bureau::bench::BenchRuntime(), session.lines(), source, error);
  }();
  (void)loaded;
  return session;
}

std::string SavedDocument() {
  std::ostringstream out;
  bureau::document::StreamSink sink(out);
  std::string error;
  bureau::document::SaveDocument(bureau::bench::BenchRuntime(), Session().lines(), sink, error);
  return out.str();
}

void BM_PlainCopy(benchmark::State& state) {
  const std::string& text = SampleText();
  std::vector<char> target(text.size());
  for (auto _ : state) {
    for (std::size_t at = 0; at < text.size(); at += 4096) {
      std::memcpy(target.data() + at, text.data() + at, std::min<std::size_t>(4096, text.size() - at));
    }
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WrapPass(benchmark::State& state) {
  const std::string& text = SampleText();
  Session();
  const bureau::editor::EditorContext& ctx = *bureau::editor::CurrentEditor(bureau::bench::BenchRuntime());
  std::vector<bureau::editor::TextCell> cells(text.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < text.size(); ++i) cells[i] = {static_cast<std::uint8_t>(text[i]), 0};
    std::size_t lines = 0;
    for (std::size_t at = 0; at < cells.size(); ++lines) {
      std::uint8_t count = static_cast<std::uint8_t>(std::min<std::size_t>(kWidth, cells.size() - at));
      std::uint8_t width = 0;
      bureau::editor::FitLine(ctx, cells.data() + at, count, width, 1);
      at += count;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ImportText(benchmark::State& state) {
  const std::string& text = SampleText();
  EditorSession& session = Session();
  for (auto _ : state) {
    std::istringstream in(text);
    bureau::document::StreamSource source(in);
    std::string error;
    if (!bureau::document::ImportText(bureau::bench::BenchRuntime(), session.lines(), source, error)) state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ExportText(benchmark::State& state) {
  EditorSession& session = Session();
  for (auto _ : state) {
    NullSink sink;
    std::string error;
    bureau::document::ExportText(bureau::bench::BenchRuntime(), session.lines(), sink, error);
    benchmark::DoNotOptimize(sink.bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SampleText().size()));
}

void BM_SaveDocument(benchmark::State& state) {
  EditorSession& session = Session();
  for (auto _ : state) {
    NullSink sink;
    std::string error;
    bureau::document::SaveDocument(bureau::bench::BenchRuntime(), session.lines(), sink, error);
    benchmark::DoNotOptimize(sink.bytes);
  }
  state.counters["lines"] = bureau::document::DocumentLineCount(bureau::bench::BenchRuntime());
}

void BM_LoadDocument(benchmark::State& state) {
  const std::string file = SavedDocument();
  EditorSession& session = Session();
  for (auto _ : state) {
    std::istringstream in(file);
    bureau::document::StreamSource source(in);
    std::string error;
    if (!bureau::document::LoadDocument(bureau::bench::BenchRuntime(), session.lines(), source, error)) state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

}  // namespace
