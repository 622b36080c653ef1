// A key press in a 30,000-line document through the whole editing cycle of
// `bureau edit` (the script's key loop, the Document's typing, layout and
// undo step, C_CHECK_CU and C_SHOW_TEX, the status line) and the presenter
// (the cell diff onto a headless surface).
// The time reported is per key: the run with the keys less the run that
// only opens the document and finds the place.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/shipped_scripts.h"
#include "natives/natives.h"

namespace bureau::app {
namespace {

constexpr int kLines = 30000;
constexpr int kKeys = 2000;

// A plain-text letter of kLines lines at the editor's width of 65:
// paragraphs of three lines, the word MITTE in the middle one.
// The document file, removed when the program ends.
struct DocumentFile {
  std::string path;
  ~DocumentFile() { std::filesystem::remove(path); }
};

const std::string& DocumentPath() {
  static const DocumentFile document{[] {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("bureau-bench-" + std::to_string(getpid()) + ".txt")).string();
    std::ofstream out(file, std::ios::binary);
    const std::string words = "wir danken Ihnen f\x81r Ihre Anfrage ";  // 36 columns
    for (int line = 1; line <= kLines; line += 3) {
      out << words << words << (line == kLines / 2 + 1 ? "MITTE " : "") << words << words << "\r\n";
    }
    return file;
  }()};
  return document.path;
}

// Runs the editor on the document with the keys; returns the seconds taken.
double RunEditor(const std::string& keys) {
  host::Runtime rt(natives::AllNatives());
  std::istringstream in(keys);
  std::ostringstream out, err;
  const auto start = std::chrono::steady_clock::now();
  const int code = RunShippedScript(rt, "edit", {"--keys", "-", DocumentPath()}, in, out, err);
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  if (code != 0) throw std::runtime_error("bureau edit failed: " + err.str());
  return taken.count();
}

const std::string kFindTheMiddle = "<F4>MITTE<Enter><Enter><Esc>";

void BM_EditOpen30000Lines(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunEditor(kFindTheMiddle));
}
BENCHMARK(BM_EditOpen30000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

// Typing into the middle paragraph: every key re-breaks it.
void BM_EditKeyPress30000Lines(benchmark::State& state) {
  std::string typed;
  for (int k = 0; k < kKeys; ++k) typed += k % 6 == 5 ? ' ' : static_cast<char>('a' + k % 26);
  const double base = RunEditor(kFindTheMiddle);
  for (auto _ : state) {
    const double taken = RunEditor(kFindTheMiddle + typed);
    state.SetIterationTime(std::max(taken - base, 0.0) / kKeys);
  }
}
BENCHMARK(BM_EditKeyPress30000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Cursor keys only: the cycle without layout.
void BM_EditCursorKey30000Lines(benchmark::State& state) {
  std::string moves;
  for (int k = 0; k < kKeys; ++k) moves += k % 2 == 0 ? "<Down>" : "<Right>";
  const double base = RunEditor(kFindTheMiddle);
  for (auto _ : state) {
    const double taken = RunEditor(kFindTheMiddle + moves);
    state.SetIterationTime(std::max(taken - base, 0.0) / kKeys);
  }
}
BENCHMARK(BM_EditCursorKey30000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace bureau::app
