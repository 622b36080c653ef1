// Test helpers for the document transfers: the editor's settings, line
// arrays held by the host and in memory, and random documents.
#ifndef BUREAU_TESTS_EDITOR_TRANSFER_SUPPORT_H_
#define BUREAU_TESTS_EDITOR_TRANSFER_SUPPORT_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "editor/context.h"
#include "editor/document_file.h"
#include "editor/line_store.h"
#include "host/value.h"
#include "support/document.h"
#include "support/test_editor.h"

namespace bureau::editor::testing {

// The editor the transfer tests open: an 80 x 20 window from row 1, the
// display characters visible.
inline bureau::testing::EditorSetup TransferSetup(int text_width = 60, int capacity = 100) {
  return {.top = 1, .left = 0, .bottom = 20, .right = 79, .capacity = capacity, .width = text_width, .visible = 1};
}

// A line of the characters with the attributes (0 where none given);
// display_len = cell count, alignment 1.
inline LineBuffer MakeLine(std::string_view chars, const std::vector<std::uint8_t>& attrs = {},
                           std::uint8_t alignment = kAlignLeft) {
  LineBuffer line;
  line.cell_count() = static_cast<std::uint8_t>(chars.size());
  line.display_len() = static_cast<std::uint8_t>(chars.size());
  line.alignment() = alignment;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    line.ch(static_cast<int>(k) + 1) = static_cast<std::uint8_t>(chars[k]);
    line.attr(static_cast<int>(k) + 1) = k < attrs.size() ? attrs[k] : 0;
  }
  return line;
}

// The empty document's one line.
inline LineBuffer EndOfTextLine() { return MakeLine(std::string(1, '\x04')); }

// The meaningful part of a line: bytes 0-3 and 5-7 and its cells.
inline std::string Meaning(const LineBuffer& line) {
  std::string s(reinterpret_cast<const char*>(line.bytes.data()), 8);
  s[4] = 0;
  s.append(reinterpret_cast<const char*>(line.bytes.data()) + 8, 2 * line.cell_count());
  return s;
}

// Lines held in memory (line i at index i), `elements` blank lines of
// LineStringSize as the host would hold them.
inline MemoryLineStore VectorLines(const EditorContext& ctx, int elements) {
  return MemoryLineStore(elements, LineStringSize(ctx));
}

// A host line array of `elements` lines of LineStringSize zero bytes.
inline host::Value BlankLineArray(const EditorContext& ctx, int elements) {
  host::Value array = host::Value::NewArray(elements);
  for (auto& v : array.array()->items) v = host::Value::Text(std::string(LineStringSize(ctx), '\0'));
  return array;
}

inline void PutLine(const EditorContext& ctx, host::Value& array, int line, const LineBuffer& b) {
  array.array()->items[line - 1] =
      host::Value::Text(std::string(reinterpret_cast<const char*>(b.bytes.data()), LineStringSize(ctx)));
}

inline LineBuffer GetLine(const host::Value& array, int line) { return bureau::testing::ReadLine(array, line); }

// A random document line of up to text_width + 1 cells: any character but
// the end-of-text mark, attributes 0-254 with 26 often, any alignment, bytes
// 5-7 random (never 255, which the file cannot keep in the masked parts).
inline LineBuffer RandomLine(std::mt19937& rng, int text_width) {
  auto byte = [&](int lo, int hi) { return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  const int n = std::uniform_int_distribution<int>(0, text_width + 1)(rng);
  LineBuffer line;
  line.cell_count() = static_cast<std::uint8_t>(n);
  line.display_len() = byte(0, 254);
  line.gap_count() = byte(0, 254);
  line.alignment() = byte(0, 5);
  for (int b = 5; b <= 7; ++b) line.bytes[b] = byte(0, 2) == 0 ? 26 : byte(0, 254);
  std::uint8_t attr = 0;
  for (int k = 1; k <= n; ++k) {
    std::uint8_t ch = byte(0, 255);
    if (ch == kEndOfText) ch = 26;
    line.ch(k) = ch;
    if (byte(0, 3) == 0) attr = byte(0, 4) == 0 ? 26 : byte(0, 254);
    line.attr(k) = attr;
  }
  return line;
}

}  // namespace bureau::editor::testing

#endif  // BUREAU_TESTS_EDITOR_TRANSFER_SUPPORT_H_
