// The text store: the format of a stored line, one reader for its cells, and
// the store of lines the editor routines work on.
//
// A stored line is a byte string: 8 header bytes, then cells of a character
// byte and an attribute byte. Functions that change a line copy it into a
// LineBuffer (8 header bytes and 255 cells), change the copy and store it
// back whole with LineStringSize(). Some changes (an attribute, the cursor
// mark) are made in place.
//
// The routines read and write lines through a LineStore. The natives use a
// HostLineStore over the line array the script passed (a host array, element
// i holding line i); tests and tools hold lines in a MemoryLineStore.
#ifndef BUREAU_EDITOR_LINE_STORE_H_
#define BUREAU_EDITOR_LINE_STORE_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/function_table.h"
#include "host/host.h"

namespace bureau::host {
class Value;
}  // namespace bureau::host

namespace bureau::editor {

// Characters with a meaning in the text.
inline constexpr std::uint8_t kEndOfText = 4;   // exactly one, the last cell of the last line
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kHardReturn = 13; // end of a paragraph
inline constexpr std::uint8_t kSpace = 32;      // a line may break after it
inline constexpr std::uint8_t kHyphen = 45;     // a line may break after it
// Fill cells of a rendered row carry this character; it never occurs in text.
inline constexpr std::uint8_t kFillChar = 255;

// Attribute bits: bit 0 bold, bit 1 underline, bits 2-6 further print
// attributes. In rendered rows 128 marks a highlighted cell; in stored lines
// 255 is the cursor mark: the cell that is to carry the cursor after an
// operation reshaped the lines (its real attribute waits in cursor_attr).
inline constexpr std::uint8_t kAttrBold = 1;
inline constexpr std::uint8_t kAttrUnderline = 2;
inline constexpr std::uint8_t kAttrHighlight = 128;
inline constexpr std::uint8_t kCursorMark = 255;

// Line alignments; any other value draws as left with the fixed tab width.
inline constexpr std::uint8_t kAlignLeft = 1;
inline constexpr std::uint8_t kAlignRight = 2;
inline constexpr std::uint8_t kAlignJustified = 3;
inline constexpr std::uint8_t kAlignCentred = 4;

inline constexpr int kMaxCells = 255;
inline constexpr std::size_t kLineHeaderBytes = 8;
inline constexpr std::size_t kLineBufferBytes = kLineHeaderBytes + 2 * kMaxCells;  // 518

// True for the characters that end a paragraph: the hard line end and the
// end-of-text mark.
constexpr bool IsParagraphEnd(std::uint8_t ch) { return ch == kEndOfText || ch == kHardReturn; }

// The length every stored line of a text width is written with: the header
// and text_width + 1 cells, (text_width + 5) x 2 bytes, but never more than
// a LineBuffer holds (a width of 255 would ask for 520).
constexpr std::size_t LineStringSize(int text_width) {
  return std::min<std::size_t>((static_cast<std::size_t>(std::clamp(text_width, 0, 255)) + 5) * 2,
                               kLineBufferBytes);
}

struct TextCell {
  std::uint8_t ch = 0;
  std::uint8_t attr = 0;
  bool operator==(const TextCell&) const = default;
};

// The offset of cell k (from 1) in a stored line.
constexpr std::size_t CellOffset(int k) { return 6 + 2 * static_cast<std::size_t>(k); }

// The work copy of one stored line. Header bytes: 0 display_len, 1
// cell_count, 2 gap_count, 3 alignment, 4 saved_alignment, 5-7 carried for
// the scripts. Cell k (1 <= k <= 255) sits at offset 6 + 2k.
struct LineBuffer {
  std::array<std::uint8_t, kLineBufferBytes> bytes{};

  std::uint8_t& display_len() { return bytes[0]; }
  std::uint8_t& cell_count() { return bytes[1]; }
  std::uint8_t& gap_count() { return bytes[2]; }
  std::uint8_t& alignment() { return bytes[3]; }
  std::uint8_t& saved_alignment() { return bytes[4]; }
  std::uint8_t display_len() const { return bytes[0]; }
  std::uint8_t cell_count() const { return bytes[1]; }
  std::uint8_t gap_count() const { return bytes[2]; }
  std::uint8_t alignment() const { return bytes[3]; }
  std::uint8_t saved_alignment() const { return bytes[4]; }

  // Cell k, 1 <= k <= 255. Out-of-range k is a programming error.
  std::uint8_t& ch(int k) { return bytes[CellOffset(k)]; }
  std::uint8_t& attr(int k) { return bytes[CellOffset(k) + 1]; }
  std::uint8_t ch(int k) const { return bytes[CellOffset(k)]; }
  std::uint8_t attr(int k) const { return bytes[CellOffset(k) + 1]; }
  TextCell cell(int k) const { return {ch(k), attr(k)}; }
  void set_cell(int k, TextCell c) {
    ch(k) = c.ch;
    attr(k) = c.attr;
  }
  // The character of the last cell, 0 for a line without cells.
  std::uint8_t last_ch() const { return cell_count() > 0 ? ch(cell_count()) : 0; }

  static std::size_t CellOffset(int k) { return editor::CellOffset(k); }
};

// One stored line read in place, without a copy: the one reader of cells in
// stored bytes. The bytes may be shorter than the line claims (or missing);
// whatever they lack reads as 0, so a reader never leaves them.
class LineView {
 public:
  LineView() = default;
  explicit LineView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  explicit LineView(std::string_view bytes)
      : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}
  LineView(const LineBuffer& line) : bytes_(line.bytes) {}  // NOLINT: a work copy reads like a stored line

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  // Header byte i, 0 when the bytes end before it.
  std::uint8_t byte(std::size_t i) const { return i < bytes_.size() ? bytes_[i] : 0; }
  std::uint8_t display_len() const { return byte(0); }
  std::uint8_t cell_count() const { return byte(1); }
  std::uint8_t gap_count() const { return byte(2); }
  std::uint8_t alignment() const { return byte(3); }
  std::uint8_t saved_alignment() const { return byte(4); }

  // The character and the attribute byte of cell k; each reads 0 when k is
  // outside 1..255 or the bytes end before it.
  std::uint8_t ch(int k) const { return k >= 1 && k <= kMaxCells ? byte(CellOffset(k)) : 0; }
  std::uint8_t attr(int k) const { return k >= 1 && k <= kMaxCells ? byte(CellOffset(k) + 1) : 0; }
  // Cell k whole; (0, 0) unless the bytes hold both of its bytes.
  TextCell cell(int k) const { return k <= stored_cells() ? TextCell{ch(k), attr(k)} : TextCell{}; }
  // The number of whole cells the bytes hold (whatever cell_count says).
  int stored_cells() const {
    return bytes_.size() < kLineHeaderBytes ? 0 : std::min<int>(kMaxCells, static_cast<int>((bytes_.size() - kLineHeaderBytes) / 2));
  }
  // The character of cell cell_count, 0 for a line without cells.
  std::uint8_t last_ch() const { return cell_count() > 0 ? cell(cell_count()).ch : 0; }
  // The first of cells 1 .. cell_count held whole whose attribute is `attr`,
  // 0 when there is none.
  int FindAttr(std::uint8_t attr) const {
    const int n = std::min<int>(cell_count(), stored_cells());
    if (n == 0) return 0;
    const std::uint8_t* a = bytes_.data() + CellOffset(1) + 1;
    for (int k = 1; k <= n; ++k, a += 2) {
      if (*a == attr) return k;
    }
    return 0;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// The document's lines as the routines see them: elements 1 .. Elements(),
// each a byte string. Line numbers below 1 name no element (in a host line
// array element 0 would be the array itself): they read as missing and
// store nothing.
class LineStore {
 public:
  virtual ~LineStore() = default;

  // The number of elements.
  virtual int Elements() const = 0;
  // Element `line` in place; empty when there is no such element or it
  // holds no text.
  virtual LineView View(int line) const = 0;
  // The bytes of element `line`, for changes in place that keep its length;
  // empty as for View().
  virtual std::span<std::uint8_t> Bytes(int line) = 0;
  // Replaces element `line` by `bytes`. False, storing nothing, when there
  // is no such element.
  virtual bool Put(int line, std::span<const std::uint8_t> bytes) = 0;

  // Makes element `line` exactly `length` bytes long (at most
  // kLineBufferBytes) and returns its bytes for a change in place: what
  // Load() and Store() with that length would leave, without the copies.
  // Empty, changing nothing, when there is no such element.
  virtual std::span<std::uint8_t> Resize(int line, std::size_t length);

  // Copies element `line` into `out`; bytes the element lacks read as 0,
  // bytes beyond the buffer are not read. False, and a line of zeros, when
  // the element is missing or holds no text.
  bool Load(int line, LineBuffer& out) const;
  // Stores the first `length` bytes of `in` (at most the whole buffer) as
  // element `line`. False when there is no such element.
  bool Store(int line, const LineBuffer& in, std::size_t length);

  // Reading in place: cell k of element `line`, its cell count and the
  // character of its last cell (0 for whatever the element lacks).
  TextCell Cell(int line, int k) const { return View(line).cell(k); }
  std::uint8_t CellCount(int line) const { return View(line).cell_count(); }
  std::uint8_t LastChar(int line) const { return View(line).last_ch(); }
  // The attribute byte of cell k of element `line`, for a change in place;
  // null when the element is too short to hold that cell.
  std::uint8_t* AttrInPlace(int line, int k);
};

// Lines held in memory, as the host would hold them: element i is a byte
// string of up to kLineBufferBytes (longer stores are cut there, which no
// routine reads beyond). Element i sits at index i of `lines`, with its
// length at index i of `sizes`; index 0 is unused.
class MemoryLineStore final : public LineStore {
 public:
  // `elements` elements of `element_size` zero bytes: blank lines.
  MemoryLineStore(int elements, std::size_t element_size);

  int Elements() const override { return static_cast<int>(lines.size()) - 1; }
  LineView View(int line) const override;
  std::span<std::uint8_t> Bytes(int line) override;
  bool Put(int line, std::span<const std::uint8_t> bytes) override;
  std::span<std::uint8_t> Resize(int line, std::size_t length) override;

  std::vector<LineBuffer> lines;
  std::vector<std::size_t> sizes;

 private:
  bool Has(int line) const { return line >= 1 && line < static_cast<int>(lines.size()); }
};

// The line array in parameter `param` of the running native call: element i
// of the host array is line i. The parameter is looked up once; reads and
// stores act on its elements in place, so a change reaches the script's
// array.
//
// View and Resize are defined here, inline: the document transfers call them
// once a line through the class itself, where they cost no more than the
// element look-up.
class HostLineStore final : public LineStore {
 public:
  explicit HostLineStore(host::Runtime& rt, int param = 1);

  int Elements() const override;
  LineView View(int line) const override;
  std::span<std::uint8_t> Bytes(int line) override;
  bool Put(int line, std::span<const std::uint8_t> bytes) override;
  std::span<std::uint8_t> Resize(int line, std::size_t length) override;

 private:
  host::Value* place_;
};

inline LineView HostLineStore::View(int line) const {
  const std::span<char> text = line >= 1 ? host::HostPlaceTextBytes(place_, line) : std::span<char>();
  return LineView(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

inline std::span<std::uint8_t> HostLineStore::Resize(int line, std::size_t length) {
  if (line < 1) return {};
  const std::span<char> text = host::HostPlaceResizeText(place_, std::min(length, kLineBufferBytes), line);
  return {reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
}

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_LINE_STORE_H_
