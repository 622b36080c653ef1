// Loading and storing lines, and the two line stores.
#include "editor/line_store.h"

#include <cstring>

#include "host/host.h"

namespace bureau::editor {

// A missing element is told from an empty one by the null data pointer, not by size: a
// MemoryLineStore line of length 0 still counts as found.
bool LineStore::Load(int line, LineBuffer& out) const {
  const LineView view = View(line);
  const bool found = view.bytes().data() != nullptr;
  const std::size_t n = found ? std::min(view.size(), kLineBufferBytes) : 0;
  if (n > 0) std::memcpy(out.bytes.data(), view.bytes().data(), n);
  // Clears what an earlier line left in a reused buffer. A 170-byte element (text width 80) fills
  // bytes 0 to 169, and bytes 170 to 517 become 0.
  std::memset(out.bytes.data() + n, 0, kLineBufferBytes - n);
  return found;
}

bool LineStore::Store(int line, const LineBuffer& in, std::size_t length) {
  return Put(line, std::span<const std::uint8_t>(in.bytes.data(), std::min(length, kLineBufferBytes)));
}

// Load's result can be ignored, because Store reports a missing element. Bytes is asked for only
// after the store, since Put may change the element's length.
std::span<std::uint8_t> LineStore::Resize(int line, std::size_t length) {
  LineBuffer work;
  Load(line, work);
  if (!Store(line, work, length)) return {};
  return Bytes(line);
}

// The range check comes first because a negative k would wrap in CellOffset. Cell 1 has its
// attribute at offset 9, cell 255 at 517, the last byte of a full buffer.
std::uint8_t* LineStore::AttrInPlace(int line, int k) {
  if (k < 1 || k > kMaxCells) return nullptr;
  const std::span<std::uint8_t> bytes = Bytes(line);
  const std::size_t at = CellOffset(k) + 1;
  return at < bytes.size() ? bytes.data() + at : nullptr;
}

// -------------------------------------------------------------- in memory

MemoryLineStore::MemoryLineStore(int elements, std::size_t element_size)
    : lines(static_cast<std::size_t>(std::max(elements, 0)) + 1),
      sizes(lines.size(), std::min(element_size, kLineBufferBytes)) {}

LineView MemoryLineStore::View(int line) const {
  if (!Has(line)) return {};
  return LineView(std::span<const std::uint8_t>(lines[line].bytes.data(), sizes[line]));
}

std::span<std::uint8_t> MemoryLineStore::Bytes(int line) {
  if (!Has(line)) return {};
  return {lines[line].bytes.data(), sizes[line]};
}

bool MemoryLineStore::Put(int line, std::span<const std::uint8_t> bytes) {
  if (!Has(line)) return false;
  LineBuffer& target = lines[line];
  const std::size_t n = std::min(bytes.size(), kLineBufferBytes);
  // memmove, since `bytes` may be a view of this same line.
  std::memmove(target.bytes.data(), bytes.data(), n);
  std::fill(target.bytes.begin() + static_cast<std::ptrdiff_t>(n), target.bytes.end(), 0);
  sizes[line] = n;
  return true;
}

std::span<std::uint8_t> MemoryLineStore::Resize(int line, std::size_t length) {
  if (!Has(line)) return {};
  const std::size_t n = std::min(length, kLineBufferBytes);
  LineBuffer& target = lines[line];
  // As Put() leaves them: the bytes beyond the old length read as 0, and
  // nothing is kept beyond the new one.
  std::fill(target.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, sizes[line])), target.bytes.end(), 0);
  // Set after the fill, which needs the old length: going from 100 to 170 bytes or from 170 to 100
  // clears from byte 100 on.
  sizes[line] = n;
  return {target.bytes.data(), n};
}

// ------------------------------------------------------------- host array

HostLineStore::HostLineStore(host::Runtime& rt, int param) : place_(host::HostParamPlace(rt, param)) {}

int HostLineStore::Elements() const { return static_cast<int>(host::HostPlaceArrayLength(place_)); }

// The bytes are handed out as unsigned, so that values such as the cursor mark 255 compare
// correctly where char is signed.
std::span<std::uint8_t> HostLineStore::Bytes(int line) {
  const std::span<char> text = line >= 1 ? host::HostPlaceTextBytes(place_, line) : std::span<char>();
  return {reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
}

// For a line below 1 the && stops before the host is called.
bool HostLineStore::Put(int line, std::span<const std::uint8_t> bytes) {
  return line >= 1 && host::HostPlaceStoreText(place_, bytes.data(), bytes.size(), line);
}

}  // namespace bureau::editor
