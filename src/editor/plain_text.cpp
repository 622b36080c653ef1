// Plain-text export and import.
#include "editor/plain_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "editor/cell_runs.h"
#include "editor/layout.h"
#include "host/host.h"

namespace bureau::editor {

namespace {

constexpr std::uint8_t kLineFeed = 10;

// The bytes a line adds to the export.
std::size_t ExportSize(const LineView& line, bool last) {
  const std::size_t n = line.cell_count();
  if (last) return n > 0 && line.last_ch() == kEndOfText ? n - 1 : n;
  return n + (line.last_ch() == kHardReturn ? 1 : 2);
}

}  // namespace

int SaveText(EditorState& state, const LineStore& lines, std::span<std::uint8_t> buffer, int limit) {
  const EditorContext& ctx = *state.context;
  int& transfer_line = state.transfer_line;
  if (ctx.line_count < transfer_line) {
    transfer_line = 1;
    return 0;
  }
  std::size_t n = 0;
  LineBuffer copy;
  for (;;) {
    const int number = transfer_line;
    const bool last = number == ctx.line_count;
    // Read in place; a line cut short reads as loaded, its missing cells 0.
    LineView line = lines.View(number);
    if (line.stored_cells() < line.cell_count()) {
      lines.Load(number, copy);
      line = LineView(copy);
    }
    const std::size_t size = ExportSize(line, last);
    // The first line always fits a buffer of the promised size; a smaller
    // one gets nothing rather than a write past its end.
    if (n + size > buffer.size()) break;
    const std::size_t chars = std::min<std::size_t>(size, line.cell_count());
    if (chars > 0) GatherChars(line.bytes().data() + CellOffset(1), chars, buffer.data() + n);
    n += chars;
    transfer_line = number + 1;
    if (last) {
      // Nothing written: the export ends here, not in a further call.
      if (n == 0) transfer_line = 1;
      break;
    }
    if (line.last_ch() != kHardReturn) buffer[n++] = kHardReturn;
    buffer[n++] = kLineFeed;
    if (limit != 0 && n + ctx.text_width + 2 > static_cast<std::size_t>(std::max(limit, 0))) break;
  }
  return static_cast<int>(n);
}

namespace {

// Writes the line FitLine made of `chars` into the stored line `target` in
// place: its counts, left alignment, bytes 5-7 cleared, and its cells with
// attribute 0. Byte 4 and the cells behind the line's keep what they held.
// Cells beyond the stored line's bytes are left out.
void PutTextLine(std::span<std::uint8_t> target, const std::uint8_t* chars, std::uint8_t count,
                 std::uint8_t display, std::uint8_t spaces) {
  if (target.size() < kLineHeaderBytes) return;
  target[0] = display;
  target[1] = count;
  target[2] = spaces;
  target[3] = kAlignLeft;
  target[5] = target[6] = target[7] = 0;
  const std::size_t room = (target.size() - kLineHeaderBytes) / 2;
  SpreadChars(chars, std::min<std::size_t>(count, room), 0, target.data() + CellOffset(1));
}

}  // namespace

int LoadText(EditorState& state, LineStore& lines, std::span<const std::uint8_t> chunk) {
  const EditorContext& ctx = *state.context;
  int& transfer_line = state.transfer_line;
  const std::size_t size = chunk.size();
  const bool more_follows = size == kTransferBufferBytes;
  // A width of 255 would offer 256 cells with the end-of-text mark, more
  // than a line and an 8-bit count hold; lines are cut at 254 then.
  const std::size_t width = std::min<std::size_t>(ctx.text_width, kMaxCells - 1);
  const std::size_t stored = LineStringSize(ctx);
  std::array<std::uint8_t, kMaxCells + 1> chars;
  std::size_t r = 0;
  for (bool ended = false; !ended;) {
    if (more_follows && r + width > size) return static_cast<int>(size - r);
    if (ctx.line_capacity < transfer_line) {
      transfer_line = 1;
      return -1;
    }
    // The offer: up to `width` bytes, ending at the first CR.
    const std::size_t m = std::min(width, size - r);
    const std::uint8_t* from = chunk.data() + r;
    const auto* cr = m > 0 ? static_cast<const std::uint8_t*>(std::memchr(from, kHardReturn, m)) : nullptr;
    const bool at_return = cr != nullptr;
    const std::size_t q = at_return ? static_cast<std::size_t>(cr - from) + 1 : m;
    if (at_return && more_follows && r + q == size) return static_cast<int>(size - r);
    const std::size_t line_feed = at_return && r + q < size && chunk[r + q] == kLineFeed ? 1 : 0;
    if (q > 0) std::memcpy(chars.data(), from, q);
    std::size_t placed = q;
    if (!at_return && r + m == size) chars[placed++] = kEndOfText;
    std::uint8_t count = static_cast<std::uint8_t>(placed), display = 0;
    const std::uint8_t spaces = FitLine(ctx, chars.data(), count, display, kAlignLeft);
    PutTextLine(lines.Resize(transfer_line, stored), chars.data(), count, display, spaces);
    r += count < q ? count : q + line_feed;
    ended = placed > q && count == placed;
    ++transfer_line;
  }
  return 0;
}

void NativeSaveText(host::Runtime& rt) {
  if (CurrentEditor(rt) == nullptr) return;
  std::array<std::uint8_t, kTransferBufferBytes> buffer;
  const int n = SaveText(Editor(rt), HostLineStore(rt), buffer, host::HostParamInt(rt, 3));
  // The caller's buffer becomes kTransferBufferBytes long with the text at
  // its start; the rest keeps what it held.
  if (n > 0) {
    const std::span<char> out = host::HostResizeText(rt, buffer.size(), 2);
    if (out.size() == buffer.size()) std::memcpy(out.data(), buffer.data(), static_cast<std::size_t>(n));
  }
  host::HostReturnInt(rt, static_cast<std::int16_t>(n));
}

void NativeLoadText(host::Runtime& rt) {
  if (CurrentEditor(rt) == nullptr) return;
  HostLineStore lines(rt);
  host::HostReturnInt(rt, static_cast<std::int16_t>(LoadText(Editor(rt), lines, ChunkParam(rt, 2))));
}

}  // namespace bureau::editor
