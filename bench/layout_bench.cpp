// Paragraph layout speed: a typed character in a long document with its
// layout and redraw, as the editing cycle runs it, and the line-breaking rule
// on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_support.h"
#include "document/layout_driver.h"
#include "editor/context.h"
#include "editor/layout.h"
#include "host/call_frame.h"

namespace {

using bureau::editor::EditorContext;
using bureau::editor::LineBuffer;
using bureau::editor::TextCell;
using bureau::host::Value;

constexpr int kWidth = 60;
constexpr int kLines = 30000;
constexpr int kLinesPerParagraph = 8;
constexpr int kParagraphs = kLines / kLinesPerParagraph;
constexpr int kWindowRows = 25;

// A stored line of the text, justified, with its layout fields set by
// FitLine.
Value StoredLine(const EditorContext& ctx, const std::string& text) {
  LineBuffer line;
  line.alignment() = bureau::editor::kAlignJustified;
  for (std::size_t k = 0; k < text.size(); ++k) {
    line.set_cell(static_cast<int>(k + 1), {static_cast<std::uint8_t>(text[k]), 0});
  }
  line.cell_count() = static_cast<std::uint8_t>(text.size());
  bureau::editor::FitLineInPlace(ctx, line, line.alignment());
  return Value::Text(std::string(reinterpret_cast<const char*>(line.bytes.data()), bureau::editor::LineStringSize(ctx)));
}

// Twelve words of four letters and their spaces: a line of exactly kWidth
// cells, so that one more character pushes its last word down.
std::string FullLine(int seed) {
  static const char* const kWords[] = {"Haus", "Feld", "Bahn", "Brot", "Wald",
                                       "Berg", "Tuch", "Bank", "Mond", "Post"};
  std::string text;
  for (int w = 0; w < kWidth / 5; ++w) text += std::string(kWords[(seed + w * 7) % 10]) + ' ';
  return text;
}

// 30,000 lines in paragraphs of eight full lines, laid out for 60 columns.
// In the even paragraphs the last line is short: a typed character pushes a
// word down through the paragraph, which keeps its line count. In the odd
// ones the last line is full as well, and the paragraph gains a line. The
// last line carries the end-of-text mark; blank elements follow up to the
// capacity.
Value Document(const EditorContext& ctx) {
  Value doc = Value::NewArray(0);
  auto& items = doc.array()->items;
  for (int i = 1; i <= kLines; ++i) {
    std::string text = FullLine(i);
    const int paragraph = (i - 1) / kLinesPerParagraph;
    if (i % kLinesPerParagraph == 0) {
      text.back() = i == kLines ? '\x04' : '\r';
      if (paragraph % 2 == 0) text = "Ende des Absatzes" + text.substr(text.size() - 1);
    }
    items.push_back(StoredLine(ctx, text));
  }
  while (static_cast<int>(items.size()) < ctx.line_capacity + 1) {
    items.push_back(Value::Text(std::string(bureau::editor::LineStringSize(ctx), '\0')));
  }
  return doc;
}

// The editor over the document, and the natives of the editing cycle
// resolved once, as a host that binds them does.
class TypingSession {
 public:
  TypingSession()
      : rt_(bureau::bench::BenchRuntime()),
        ctx_(*bureau::editor::OpenEditor(rt_, bureau::editor::Editor(rt_),
                                         {.bottom = kWindowRows - 1, .right = 79, .capacity = kLines + 100,
                                          .text_width = kWidth})),
        driver_(rt_, Document(ctx_)),
        insert_(Lookup("C_INSERT")),
        find_cursor_(Lookup("C_FIND_CUR")),
        check_cursor_(Lookup("C_CHECK_CU")),
        show_text_(Lookup("C_SHOW_TEX")) {
    ctx_.line_count = kLines;
    ctx_.tab_width = 4;
  }
  ~TypingSession() { bureau::editor::CloseEditor(bureau::editor::Editor(rt_)); }

  // Types 'x' in front of cell 2 of the third line of the paragraph, with
  // the line in the window, and returns the seconds the editing cycle took:
  // C_INSERT, the layout, C_FIND_CUR, C_CHECK_CU and C_SHOW_TEX. The
  // document, the window and the cursor are then put back as they were,
  // outside the time taken. Sets `gained` to the lines the paragraph gained.
  double TypeInParagraph(int paragraph, int& gained) {
    auto& items = driver_.lines().array()->items;
    const int first = paragraph * kLinesPerParagraph + 1;
    const std::size_t elements = items.size();
    saved_.clear();
    for (int k = 0; k < kLinesPerParagraph; ++k) saved_.push_back(items[static_cast<std::size_t>(first - 1 + k)]);
    const int line = first + 2;
    ctx_.cursor_line = static_cast<std::int16_t>(line);
    ctx_.cursor_col = 2;
    ctx_.top_line = static_cast<std::int16_t>(std::max(1, line - kWindowRows / 2));
    ctx_.redraw_from = ctx_.redraw_to = static_cast<std::int16_t>(line);

    const auto start = std::chrono::steady_clock::now();
    Run(insert_, {Value::Integer('x')});
    driver_.AfterTyping();
    Run(find_cursor_, {});
    Run(check_cursor_, {}, false);
    Run(show_text_, {});
    const auto stop = std::chrono::steady_clock::now();

    gained = ctx_.line_count - kLines;
    for (int k = 0; k < gained; ++k) items.erase(items.begin() + first - 1);
    for (int k = gained; k < 0; ++k) items.insert(items.begin() + first - 1, saved_[0]);
    for (int k = 0; k < kLinesPerParagraph; ++k) items[static_cast<std::size_t>(first - 1 + k)] = saved_[k];
    while (items.size() < elements) items.push_back(Value::Text(std::string(bureau::editor::LineStringSize(ctx_), '\0')));
    while (items.size() > elements) items.pop_back();
    ctx_.line_count = kLines;
    return std::chrono::duration<double>(stop - start).count();
  }

 private:
  bureau::host::NativeFunction Lookup(const char* name) { return rt_.functions().Find(name)->function; }

  // Calls the native with the values that come before the line array (and
  // the array last, when `with_lines`).
  void Run(bureau::host::NativeFunction function, std::initializer_list<Value> values, bool with_lines = true) {
    frame_.Clear();
    for (const Value& v : values) frame_.AddValue(v);
    if (with_lines) frame_.AddReference(&driver_.lines());
    bureau::host::CallNative(rt_, function, frame_);
  }

  bureau::host::Runtime& rt_;
  EditorContext& ctx_;
  bureau::document::LayoutDriver driver_;
  bureau::host::CallFrame frame_;
  bureau::host::NativeFunction insert_, find_cursor_, check_cursor_, show_text_;
  std::vector<Value> saved_;
};

// Types into paragraphs all over the document (a stride through them), of
// the even kind or of the odd kind; fails when a paragraph did not change its
// line count as its kind says.
void TypeAllOver(benchmark::State& state, int kind) {
  TypingSession session;
  int step = 0;
  for (auto _ : state) {
    const int paragraph = ((step++ * 1543) % (kParagraphs / 2)) * 2 + kind;
    int gained = 0;
    state.SetIterationTime(session.TypeInParagraph(paragraph, gained));
    if (gained != kind) {
      state.SkipWithError("the paragraph did not change its line count as expected");
      break;
    }
  }
}

void BM_TypedCharacter_SameLineCount(benchmark::State& state) { TypeAllOver(state, 0); }
BENCHMARK(BM_TypedCharacter_SameLineCount)->UseManualTime();

void BM_TypedCharacter_NewLine(benchmark::State& state) { TypeAllOver(state, 1); }
BENCHMARK(BM_TypedCharacter_NewLine)->UseManualTime();

void BM_FitLine(benchmark::State& state) {
  EditorContext ctx;
  ctx.text_width = 80;
  std::vector<TextCell> cells;
  const std::string text = "the quick brown fox jumps over the lazy dog and keeps on running far away today ";
  for (char c : text) cells.push_back({static_cast<std::uint8_t>(c), 0});
  for (auto _ : state) {
    std::uint8_t count = static_cast<std::uint8_t>(cells.size());
    std::uint8_t width = 0;
    benchmark::DoNotOptimize(bureau::editor::FitLine(ctx, cells.data(), count, width, 1));
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_FitLine);

}  // namespace
