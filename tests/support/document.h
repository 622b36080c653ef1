// Building and reading editor documents in tests.
//
// A document is a line array: a host array whose element i is the stored
// form of line i (8 header bytes, then a character and an attribute byte per
// cell), every element written with the stored length (text_width + 5) x 2,
// and blank elements (all zero bytes) after the last line up to
// capacity + 1.
//
//   EditorFixture opens a context (a TestEditor) for a document:
//     OpenDocument({"Hallo\r", {"fett\x04", {1, 1, 1, 1, 0}}}, {.width = 20});
//     CallFn("C_SHOW_TEX", {doc});
//     EXPECT_EQ(LineText(doc, 1), "Hallo\r");
//     EXPECT_EQ(ScreenText(0, 0, 5), "Hallo");
#ifndef BUREAU_TESTS_SUPPORT_DOCUMENT_H_
#define BUREAU_TESTS_SUPPORT_DOCUMENT_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/context.h"
#include "editor/line_store.h"
#include "platform/text_screen.h"
#include "support/native_call.h"
#include "support/test_editor.h"

namespace bureau::testing {

// One line: its cells as text (one byte a cell: "\x04" end of text, "\r"
// hard line end, "\t" tab), the attribute of each cell (missing ones are 0),
// the alignment, and display_len / gap_count (-1: the cell count, the number
// of spaces; give them for lines with tabs or justification).
struct LineSpec {
  LineSpec(const char* t) : text(t) {}  // NOLINT: implicit by design
  LineSpec(std::string t, std::vector<std::uint8_t> a = {}, std::uint8_t align = editor::kAlignLeft,
           int display = -1, int gaps = -1)
      : text(std::move(t)), attrs(std::move(a)), alignment(align), display_len(display), gap_count(gaps) {}
  std::string text;
  std::vector<std::uint8_t> attrs;
  std::uint8_t alignment = editor::kAlignLeft;
  int display_len = -1;
  int gap_count = -1;
};

// The stored size of a line for a text width.
inline std::size_t StoredSize(int text_width) { return editor::LineStringSize(text_width); }

// The line as a work buffer.
inline editor::LineBuffer EncodeLineBuffer(const LineSpec& spec) {
  editor::LineBuffer line;
  const int n = std::min<int>(static_cast<int>(spec.text.size()), editor::kMaxCells);
  line.cell_count() = static_cast<std::uint8_t>(n);
  line.display_len() = static_cast<std::uint8_t>(spec.display_len >= 0 ? spec.display_len : n);
  const auto spaces = std::count(spec.text.begin(), spec.text.end(), ' ');
  line.gap_count() = static_cast<std::uint8_t>(spec.gap_count >= 0 ? spec.gap_count : spaces);
  line.alignment() = spec.alignment;
  for (int k = 1; k <= n; ++k) {
    const std::uint8_t attr = k <= static_cast<int>(spec.attrs.size()) ? spec.attrs[k - 1] : 0;
    line.set_cell(k, {static_cast<std::uint8_t>(spec.text[k - 1]), attr});
  }
  return line;
}

// The line as the stored element for a text width.
inline host::Value EncodeLine(const LineSpec& spec, int text_width) {
  const editor::LineBuffer line = EncodeLineBuffer(spec);
  return host::Value::Text(std::string(reinterpret_cast<const char*>(line.bytes.data()), StoredSize(text_width)));
}

// A blank element: no cells, draws as an empty row.
inline host::Value BlankLine(int text_width) { return host::Value::Text(std::string(StoredSize(text_width), '\0')); }

// A line array of the lines, then blank elements up to capacity + 1 (at
// least one blank after the last line).
inline host::Value MakeDocument(const std::vector<LineSpec>& lines, int text_width, int capacity) {
  const std::size_t size = std::max<std::size_t>(capacity + 1, lines.size() + 1);
  host::Value doc = host::Value::NewArray(size);
  auto& items = doc.array()->items;
  for (std::size_t i = 0; i < size; ++i) {
    items[i] = i < lines.size() ? EncodeLine(lines[i], text_width) : BlankLine(text_width);
  }
  return doc;
}

// Element `line` (from 1) read in place; empty when it is missing.
inline editor::LineView ViewLine(const host::Value& doc, int line) {
  const auto& items = doc.array()->items;
  if (line < 1 || line > static_cast<int>(items.size()) || !items[line - 1].IsText()) return {};
  return editor::LineView(std::string_view(items[line - 1].text()));
}

// Element `line` (from 1) as a work buffer; zeros when it is missing.
inline editor::LineBuffer ReadLine(const host::Value& doc, int line) {
  editor::LineBuffer out;
  const editor::LineView view = ViewLine(doc, line);
  std::copy_n(view.bytes().begin(), std::min(view.size(), out.bytes.size()), out.bytes.begin());
  return out;
}

// The characters of the cells of a line (cell_count of them).
inline std::string LineText(const host::Value& doc, int line) {
  const editor::LineView view = ViewLine(doc, line);
  std::string text;
  for (int k = 1; k <= view.cell_count(); ++k) text += static_cast<char>(view.ch(k));
  return text;
}

// The attributes of the cells of a line.
inline std::vector<std::uint8_t> LineAttrs(const host::Value& doc, int line) {
  const editor::LineView view = ViewLine(doc, line);
  std::vector<std::uint8_t> attrs;
  for (int k = 1; k <= view.cell_count(); ++k) attrs.push_back(view.attr(k));
  return attrs;
}

// The stored length of element `line`.
inline std::size_t StoredLength(const host::Value& doc, int line) {
  return doc.array()->items.at(line - 1).text().size();
}

// Characters of a rendered row (cells to `count`); fill cells as '~' and
// lead cells as '.', so that tables of expected rows read easily.
inline std::string RowPicture(const editor::TextCell* row, int count) {
  std::string s;
  for (int j = 0; j < count; ++j) {
    const std::uint8_t c = row[j].ch;
    s += c == editor::kFillChar ? '~' : c == 0 ? '.' : static_cast<char>(c);
  }
  return s;
}

// Clears the screen for each test; OpenDocument opens the editor on a
// document, which stays open until the test ends.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestRuntime().screen().Clear(); }
  void TearDown() override { editor_.reset(); }

  // Makes `doc` of the lines and opens the editor on it as C_INIT does
  // (which resets line 1), then puts the lines back and sets line_count to
  // their number (at least 1: with no lines the document is C_INIT's own
  // empty one). A second call replaces the context as a second C_INIT does.
  void OpenDocument(const std::vector<LineSpec>& lines, EditorSetup s = {}) {
    doc = MakeDocument(lines, s.width, s.capacity);
    auto opened = std::make_unique<TestEditor>(s, doc);  // before the old one lets go
    editor_ = std::move(opened);
    for (std::size_t i = 0; i < lines.size(); ++i) doc.array()->items[i] = EncodeLine(lines[i], s.width);
    if (!lines.empty()) ctx().line_count = static_cast<std::int16_t>(lines.size());
  }

  editor::EditorContext& ctx() { return *editor::CurrentEditor(TestRuntime()); }

  // `count` characters of screen row `row` from column `col`.
  static std::string ScreenText(int row, int col, int count) {
    return testing::TestRuntime().screen().RowText(row).substr(col, count);
  }
  static std::uint8_t ScreenColour(int row, int col) { return testing::TestRuntime().screen().ColourAt(row, col); }

  host::Value doc;

 private:
  std::unique_ptr<TestEditor> editor_;
};

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_SUPPORT_DOCUMENT_H_
