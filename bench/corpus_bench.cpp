// Benchmarks over the documents that bench/compare.sh makes (the folder in
// BUREAU_BENCH_CORPUS: part1.doc, part2.doc, ... and their texts): a
// whole-document search that finds nothing, and saving and loading a
// document beside copying its file and beside the least work the document
// format allows. Without the folder they are skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/streams.h"
#include "editor/cell_runs.h"
#include "editor/context.h"
#include "host/caller.h"
#include "host/runtime.h"
#include "natives/natives.h"

namespace {

namespace fs = std::filesystem;
using bureau::document::Document;
using bureau::host::Value;

constexpr int kWidth = 76;
// The copy and the document load and save read and write in blocks of this
// size, so that the pair compares the work on the bytes, not call counts.
constexpr std::size_t kIoBlock = 128 * 1024;
// Nowhere in the corpus, in any case.
constexpr const char* kAbsentPattern = "Stundenlohn";

// The corpus folder, empty when it is not set.
fs::path Corpus() {
  const char* dir = std::getenv("BUREAU_BENCH_CORPUS");
  return dir != nullptr ? fs::path(dir) : fs::path();
}

// part1.doc, part2.doc, ... as long as they exist.
std::vector<fs::path> Parts(const char* extension) {
  std::vector<fs::path> parts;
  if (Corpus().empty()) return parts;
  for (int k = 1;; ++k) {
    fs::path p = Corpus() / ("part" + std::to_string(k) + extension);
    if (!fs::exists(p)) break;
    parts.push_back(p);
  }
  return parts;
}

bureau::document::DocumentOptions Options() {
  bureau::document::DocumentOptions options;
  options.text_width = kWidth;
  return options;
}

// One runtime per document (a runtime holds one editor), each with its
// document loaded.
struct LoadedDocument {
  std::unique_ptr<bureau::host::Runtime> rt;
  std::unique_ptr<Document> doc;
};

std::vector<LoadedDocument>& Documents() {
  static std::vector<LoadedDocument> docs = [] {
    std::vector<LoadedDocument> loaded;
    for (const fs::path& part : Parts(".doc")) {
      LoadedDocument d;
      d.rt = std::make_unique<bureau::host::Runtime>(bureau::natives::AllNatives());
      d.doc = std::make_unique<Document>(*d.rt, Options());
      bureau::document::FileSource in(::open(part.c_str(), O_RDONLY | O_CLOEXEC));
      if (!d.doc->Load(in)) break;
      loaded.push_back(std::move(d));
    }
    return loaded;
  }();
  return docs;
}

std::int64_t TextBytes() {
  std::int64_t bytes = 0;
  for (const fs::path& part : Parts(".txt")) bytes += static_cast<std::int64_t>(fs::file_size(part));
  return bytes;
}

// Every document searched forwards from its start for a pattern it does not
// hold, in search mode state.range(0); bytes of plain text per second.
void BM_CorpusSearch(benchmark::State& state) {
  std::vector<LoadedDocument>& docs = Documents();
  if (docs.empty()) return state.SkipWithError("no documents in BUREAU_BENCH_CORPUS");
  const Value pattern = Value::Text(kAbsentPattern);
  const Value mode = Value::Integer(state.range(0));
  std::vector<bureau::host::Caller> callers;
  for (LoadedDocument& d : docs) callers.emplace_back(*d.rt);
  for (auto _ : state) {
    for (std::size_t k = 0; k < docs.size(); ++k) {
      bureau::editor::EditorContext& ctx = docs[k].doc->context();
      ctx.cursor_line = ctx.cursor_col = 1;
      const std::optional<Value> found =
          callers[k].Call("C_FIND_TEX", docs[k].doc->lines(), pattern, Value::Integer(-1), mode);
      if (!found || !(*found == Value::Integer(0))) return state.SkipWithError("the pattern was found");
    }
  }
  state.SetBytesProcessed(state.iterations() * TextBytes());
}
BENCHMARK(BM_CorpusSearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Copying each document file to a new file, 128 KiB at a time.
void BM_CorpusCopyFiles(benchmark::State& state) {
  const std::vector<fs::path> parts = Parts(".doc");
  if (parts.empty()) return state.SkipWithError("no documents in BUREAU_BENCH_CORPUS");
  const fs::path target = Corpus() / "copy.bench";
  std::vector<char> buffer(kIoBlock);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const fs::path& part : parts) {
      const int in = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
      const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;) {
        if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) state.SkipWithError("write failed");
        bytes += got;
      }
      ::close(in);
      ::close(out);
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CorpusCopyFiles)->Unit(benchmark::kMillisecond);

// The least work a load and save of the document format can do, as a
// floor for BM_CorpusLoadSave: the file read and written as the copy does
// it, each record's characters spread into the two-byte cells of a line held
// in a text of its own (as the document holds its lines) and gathered back
// into a record. No masking, no checks, no host and no editor: one attribute
// per line is taken for granted, which holds for this corpus.
void BM_CorpusRecordsFloor(benchmark::State& state) {
  const std::vector<fs::path> parts = Parts(".doc");
  if (parts.empty()) return state.SkipWithError("no documents in BUREAU_BENCH_CORPUS");
  const fs::path target = Corpus() / "floor.bench";
  constexpr std::size_t kHead = 8, kDocHead = 44, kMaxRecord = 8 + 3 * 255;
  const std::size_t line_size = 8 + 2 * (kWidth + 1), max_cells = kWidth + 1;
  std::vector<std::string> lines(32768, std::string(line_size, '\0'));
  std::vector<std::uint8_t> in_block(kIoBlock + kMaxRecord), out_block(kIoBlock + kMaxRecord);
  std::uint8_t head[kDocHead];
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const fs::path& part : parts) {
      const int in = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
      std::size_t have = 0, at = 0, count = 0;
      for (bool first = true;; first = false) {
        // The unread tail goes to the front; the next block follows it.
        std::memmove(in_block.data(), in_block.data() + at, have - at);
        have -= at;
        at = 0;
        const ssize_t got = ::read(in, in_block.data() + have, kIoBlock);
        if (got <= 0) break;
        have += static_cast<std::size_t>(got);
        if (first) {
          std::memcpy(head, in_block.data(), kDocHead);
          at = kDocHead;
        }
        while (have - at >= kHead && count < lines.size()) {
          const std::uint8_t* rec = in_block.data() + at;
          const std::size_t cells = rec[1] == 255 ? 26 : rec[1], runs = rec[0] == 255 ? 26 : rec[0];
          if (have - at < kHead + cells + 2 * runs) break;
          auto* line = reinterpret_cast<std::uint8_t*>(lines[count++].data());
          std::memcpy(line, rec, kHead);
          bureau::editor::SpreadChars(rec + kHead, std::min(cells, max_cells), rec[kHead + cells + 1], line + kHead);
          at += kHead + cells + 2 * runs;
        }
      }
      ::close(in);
      const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      std::size_t put = kDocHead;
      std::memcpy(out_block.data(), head, kDocHead);
      for (std::size_t k = 0; k < count; ++k) {
        const auto* line = reinterpret_cast<const std::uint8_t*>(lines[k].data());
        const std::size_t cells = std::min<std::size_t>(line[1] == 255 ? 26 : line[1], max_cells);
        std::uint8_t* rec = out_block.data() + put;
        std::memcpy(rec, line, kHead);
        bureau::editor::GatherChars(line + kHead, cells, rec + kHead);
        rec[kHead + cells] = line[1];  // the count as the record had it, masked
        rec[kHead + cells + 1] = line[kHead + 1];
        put += kHead + cells + 2;
        if (put >= kIoBlock) {
          if (::write(out, out_block.data(), put) != static_cast<ssize_t>(put)) state.SkipWithError("write failed");
          bytes += static_cast<std::int64_t>(put);
          put = 0;
        }
      }
      if (::write(out, out_block.data(), put) != static_cast<ssize_t>(put)) state.SkipWithError("write failed");
      bytes += static_cast<std::int64_t>(put);
      ::close(out);
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CorpusRecordsFloor)->Unit(benchmark::kMillisecond);

// Loading each document file into a Document and saving it to a new file.
void BM_CorpusLoadSave(benchmark::State& state) {
  const std::vector<fs::path> parts = Parts(".doc");
  if (parts.empty()) return state.SkipWithError("no documents in BUREAU_BENCH_CORPUS");
  const fs::path target = Corpus() / "save.bench";
  bureau::host::Runtime rt(bureau::natives::AllNatives());
  Document doc(rt, Options());
  std::int64_t file_bytes = 0;
  for (const fs::path& part : parts) file_bytes += static_cast<std::int64_t>(fs::file_size(part));
  for (auto _ : state) {
    for (const fs::path& part : parts) {
      bureau::document::FileSource in(::open(part.c_str(), O_RDONLY | O_CLOEXEC), kIoBlock);
      if (!doc.Load(in)) return state.SkipWithError(doc.error().c_str());
      const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      bureau::document::FileSink out(fd, kIoBlock);
      const bool saved = doc.Write(out) && out.Flush();
      ::close(fd);
      if (!saved) return state.SkipWithError(doc.error().empty() ? "write failed" : doc.error().c_str());
    }
  }
  state.SetBytesProcessed(state.iterations() * file_bytes);
}
BENCHMARK(BM_CorpusLoadSave)->Unit(benchmark::kMillisecond);

}  // namespace
