// Benchmarks over the documents that bench/compare.sh makes (the folder in
// BUREAU_BENCH_CORPUS: part1.doc, part2.doc, ... and their texts): a
// whole-document search that finds nothing, and saving and loading a
// document beside copying its file. Without the folder they are skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bureau/transfers.h"
#include "editor/context.h"
#include "host/caller.h"
#include "host/runtime.h"
#include "natives/natives.h"

namespace {

namespace fs = std::filesystem;
using bureau::app::EditorSession;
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

// One runtime per document, each with its editor open on the document.
struct LoadedDocument {
  std::unique_ptr<bureau::host::Runtime> rt;
  std::unique_ptr<EditorSession> session;
};

std::vector<LoadedDocument>& Documents() {
  static std::vector<LoadedDocument> docs = [] {
    std::vector<LoadedDocument> loaded;
    for (const fs::path& part : Parts(".doc")) {
      LoadedDocument d;
      d.rt = std::make_unique<bureau::host::Runtime>(bureau::natives::AllNatives());
      d.session = std::make_unique<EditorSession>(*d.rt, kWidth);
      bureau::app::FileSource in(::open(part.c_str(), O_RDONLY | O_CLOEXEC));
      std::string error;
      if (!bureau::app::LoadDocument(*d.rt, d.session->lines(), in, error)) break;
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
      bureau::editor::EditorContext& ctx = *bureau::editor::CurrentEditor(*docs[k].rt);
      ctx.cursor_line = ctx.cursor_col = 1;
      const std::optional<Value> found =
          callers[k].Call("C_FIND_TEX", docs[k].session->lines(), pattern, Value::Integer(-1), mode);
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

// Loading each document file into the editor and saving it to a new file.
void BM_CorpusLoadSave(benchmark::State& state) {
  const std::vector<fs::path> parts = Parts(".doc");
  if (parts.empty()) return state.SkipWithError("no documents in BUREAU_BENCH_CORPUS");
  const fs::path target = Corpus() / "save.bench";
  bureau::host::Runtime rt(bureau::natives::AllNatives());
  EditorSession session(rt, kWidth);
  std::int64_t file_bytes = 0;
  for (const fs::path& part : parts) file_bytes += static_cast<std::int64_t>(fs::file_size(part));
  for (auto _ : state) {
    for (const fs::path& part : parts) {
      std::string error;
      bureau::app::FileSource in(::open(part.c_str(), O_RDONLY | O_CLOEXEC), kIoBlock);
      if (!bureau::app::LoadDocument(rt, session.lines(), in, error)) return state.SkipWithError(error.c_str());
      const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      bureau::app::FileSink out(fd, kIoBlock);
      const bool saved = bureau::app::SaveDocument(rt, session.lines(), out, error) && out.Flush();
      ::close(fd);
      if (!saved) return state.SkipWithError(error.empty() ? "write failed" : error.c_str());
    }
  }
  state.SetBytesProcessed(state.iterations() * file_bytes);
}
BENCHMARK(BM_CorpusLoadSave)->Unit(benchmark::kMillisecond);

}  // namespace
