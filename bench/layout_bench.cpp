// Paragraph layout speed: re-laying a paragraph after a typed character in a
// long document, and the line-breaking rule on its own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "bureau/layout_driver.h"
#include "editor/context.h"
#include "editor/layout.h"

namespace {

using bureau::editor::EditorContext;
using bureau::editor::LineBuffer;
using bureau::editor::TextCell;

constexpr int kWidth = 60;
constexpr int kLines = 10000;
constexpr int kLinesPerParagraph = 8;

// A stored line of the text under the given alignment, laid out by FitLine.
bureau::host::Value StoredLine(const EditorContext& ctx, const std::string& text) {
  LineBuffer line;
  line.alignment() = bureau::editor::kAlignJustified;
  for (std::size_t k = 0; k < text.size(); ++k) {
    line.set_cell(static_cast<int>(k + 1), {static_cast<std::uint8_t>(text[k]), 0});
  }
  line.cell_count() = static_cast<std::uint8_t>(text.size());
  bureau::editor::FitLineInPlace(ctx, line, line.alignment());
  return bureau::host::Value::Text(
      std::string(reinterpret_cast<const char*>(line.bytes.data()), bureau::editor::LineStringSize(ctx)));
}

// 10,000 lines: paragraphs of eight lines of words, laid out for 60 columns.
bureau::host::Value Document(const EditorContext& ctx) {
  bureau::host::Value doc = bureau::host::Value::NewArray(0);
  auto& items = doc.array()->items;
  const std::string full = "lorem ipsum dolor sit amet consectetur adipiscing elit sed ";  // 59 cells
  for (int i = 1; i <= kLines; ++i) {
    std::string text = full;
    if (i == kLines) text = "end\x04";
    else if (i % kLinesPerParagraph == 0) text = "last line of the paragraph\r";
    items.push_back(StoredLine(ctx, text));
  }
  for (int i = 0; i < 200; ++i) items.push_back(bureau::host::Value::Text(std::string(bureau::editor::LineStringSize(ctx), '\0')));
  return doc;
}

// Types a letter into the third line of a paragraph (round robin over the
// document), lays the paragraph out again through the driver and takes the
// cursor mark off, as the cursor search does.
void BM_RelayParagraphAfterTypedCharacter(benchmark::State& state) {
  bureau::host::Runtime& rt = bureau::bench::BenchRuntime();
  EditorContext& ctx = *bureau::editor::OpenEditor(rt, bureau::editor::Editor(rt), {.bottom = 24, .right = 79,
                                                   .capacity = kLines + 100, .text_width = kWidth});
  ctx.line_count = kLines;
  ctx.tab_width = 4;
  bureau::app::LayoutDriver driver(bureau::bench::BenchRuntime(), Document(ctx));
  auto& items = driver.lines().array()->items;
  int paragraph = 0;
  for (auto _ : state) {
    const int line = paragraph * kLinesPerParagraph + 3;
    paragraph = (paragraph + 1) % (kLines / kLinesPerParagraph - 1);
    std::string& bytes = items[static_cast<std::size_t>(line - 1)].text();
    // Insert 'x' in front of cell 5 and mark cell 6.
    const int count = static_cast<std::uint8_t>(bytes[1]);
    for (int k = count; k >= 5; --k) {
      bytes[LineBuffer::CellOffset(k + 1)] = bytes[LineBuffer::CellOffset(k)];
      bytes[LineBuffer::CellOffset(k + 1) + 1] = bytes[LineBuffer::CellOffset(k) + 1];
    }
    bytes[LineBuffer::CellOffset(5)] = 'x';
    bytes[LineBuffer::CellOffset(5) + 1] = 0;
    bytes[1] = static_cast<char>(count + 1);
    ctx.cursor_attr = static_cast<std::uint8_t>(bytes[LineBuffer::CellOffset(6) + 1]);
    bytes[LineBuffer::CellOffset(6) + 1] = static_cast<char>(bureau::editor::kCursorMark);
    ctx.cursor_line = static_cast<std::int16_t>(line);
    ctx.cursor_col = 6;
    driver.AfterTyping();
    // The cursor search: the mark lies on the cursor line or the next one.
    for (int l = line; l <= line + 1; ++l) {
      std::string& text = items[static_cast<std::size_t>(l - 1)].text();
      for (std::size_t at = LineBuffer::CellOffset(1) + 1; at < text.size(); at += 2) {
        if (static_cast<std::uint8_t>(text[at]) == bureau::editor::kCursorMark) text[at] = static_cast<char>(ctx.cursor_attr);
      }
    }
  }
  bureau::editor::CloseEditor(bureau::editor::Editor(rt));
}
BENCHMARK(BM_RelayParagraphAfterTypedCharacter);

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
