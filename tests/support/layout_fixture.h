// Line arrays and editor settings for the layout and format tests.
#ifndef BUREAU_TESTS_SUPPORT_LAYOUT_FIXTURE_H_
#define BUREAU_TESTS_SUPPORT_LAYOUT_FIXTURE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/context.h"
#include "host/value.h"
#include "support/document.h"
#include "support/test_editor.h"

namespace bureau::testing {

// The cells of a text, all with one attribute. In test texts \t is a tab,
// \r a hard line end and \x04 the end-of-text mark.
inline std::vector<editor::TextCell> CellsOf(std::string_view text, std::uint8_t attr = 0) {
  std::vector<editor::TextCell> cells;
  for (char c : text) cells.push_back({static_cast<std::uint8_t>(c), attr});
  return cells;
}

// The editor the layout tests open: a text width and a line capacity.
inline EditorSetup LayoutSetup(int text_width, int line_capacity = 100) {
  return {.capacity = line_capacity, .width = text_width};
}

// A stored line of the given cells, `display_len` set to the cell count and
// no gaps counted (as text that has not been laid out yet).
inline host::Value LineOf(const editor::EditorContext& ctx, const std::vector<editor::TextCell>& cells,
                          std::uint8_t alignment = editor::kAlignLeft) {
  editor::LineBuffer line;
  line.cell_count() = static_cast<std::uint8_t>(cells.size());
  line.display_len() = static_cast<std::uint8_t>(cells.size());
  line.alignment() = alignment;
  for (std::size_t k = 0; k < cells.size() && k < editor::kMaxCells; ++k) {
    line.set_cell(static_cast<int>(k + 1), cells[k]);
  }
  return host::Value::Text(std::string(reinterpret_cast<const char*>(line.bytes.data()),
                                       editor::LineStringSize(ctx)));
}

// A line array of the texts (each one line), followed by blank elements up
// to line_capacity + 1.
inline host::Value ArrayOf(const editor::EditorContext& ctx, const std::vector<std::string>& lines,
                           std::uint8_t alignment = editor::kAlignLeft) {
  host::Value array = host::Value::NewArray(0);
  auto& items = array.array()->items;
  for (const std::string& text : lines) items.push_back(LineOf(ctx, CellsOf(text), alignment));
  while (items.size() < static_cast<std::size_t>(ctx.line_capacity) + 1) {
    items.push_back(host::Value::Text(std::string(editor::LineStringSize(ctx), '\0')));
  }
  return array;
}

// The work copy of element `line` (from 1), and its characters.
inline editor::LineBuffer LineAt(const host::Value& array, int line) { return ReadLine(array, line); }
inline std::string TextAt(const host::Value& array, int line) { return LineText(array, line); }

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_SUPPORT_LAYOUT_FIXTURE_H_
