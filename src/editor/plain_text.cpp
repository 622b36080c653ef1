// Plain-text export and import.
#include "editor/plain_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "editor/layout.h"
#include "host/host.h"

namespace bureau::editor {

namespace {

constexpr std::uint8_t kLineFeed = 10;

// The bytes a line adds to the export.
std::size_t ExportSize(const LineBuffer& line, bool last) {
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
  LineBuffer line;
  for (;;) {
    const int number = transfer_line;
    const bool last = number == ctx.line_count;
    lines.Load(number, line);
    const std::size_t size = ExportSize(line, last);
    if (n > 0 && n + size > buffer.size()) break;
    const std::size_t chars = std::min<std::size_t>(size, line.cell_count());
    for (std::size_t k = 1; k <= chars; ++k) buffer[n++] = line.ch(static_cast<int>(k));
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

int LoadText(EditorState& state, LineStore& lines, std::span<const std::uint8_t> chunk) {
  const EditorContext& ctx = *state.context;
  int& transfer_line = state.transfer_line;
  const std::size_t size = chunk.size();
  const bool more_follows = size == kTransferBufferBytes;
  // A width of 255 would offer 256 cells with the end-of-text mark, more
  // than a line and an 8-bit count hold; lines are cut at 254 then.
  const std::size_t width = std::min<std::size_t>(ctx.text_width, kMaxCells - 1);
  std::array<TextCell, kMaxCells + 1> cells;
  LineBuffer line;
  std::size_t r = 0;
  for (bool ended = false; !ended;) {
    if (more_follows && r + width > size) return static_cast<int>(size - r);
    if (ctx.line_capacity < transfer_line) {
      transfer_line = 1;
      return -1;
    }
    const std::size_t m = std::min(width, size - r);
    std::size_t q = 0;
    bool at_return = false;
    while (q < m && !at_return) {
      const std::uint8_t b = chunk[r + q];
      cells[q++] = {b, 0};
      at_return = b == kHardReturn;
    }
    if (at_return && more_follows && r + q == size) return static_cast<int>(size - r);
    const std::size_t line_feed = at_return && r + q < size && chunk[r + q] == kLineFeed ? 1 : 0;
    std::size_t placed = q;
    if (!at_return && r + m == size) cells[placed++] = {kEndOfText, 0};
    std::uint8_t count = static_cast<std::uint8_t>(placed), display = 0;
    const int spaces = FitLine(ctx, cells.data(), count, display, kAlignLeft);
    lines.Load(transfer_line, line);
    line.cell_count() = count;
    line.display_len() = display;
    line.gap_count() = static_cast<std::uint8_t>(spaces);
    line.alignment() = kAlignLeft;
    line.bytes[5] = line.bytes[6] = line.bytes[7] = 0;
    for (int k = 1; k <= count; ++k) line.set_cell(k, cells[static_cast<std::size_t>(k - 1)]);
    r += count < q ? count : q + line_feed;
    ended = placed > q && count == placed;
    lines.Store(transfer_line, line, LineStringSize(ctx));
    ++transfer_line;
  }
  return 0;
}

void NativeSaveText(host::Runtime& rt) {
  if (CurrentEditor(rt) == nullptr) return;
  std::array<std::uint8_t, kTransferBufferBytes> buffer{};
  if (const char* text = host::HostParamText(rt, 2)) {
    std::memcpy(buffer.data(), text, std::min(buffer.size(), host::HostParamTextLength(rt, 2)));
  }
  const int n = SaveText(Editor(rt), HostLineStore(rt), buffer, host::HostParamInt(rt, 3));
  if (n > 0) host::HostStoreText(rt, buffer.data(), buffer.size(), 2);
  host::HostReturnInt(rt, static_cast<std::int16_t>(n));
}

void NativeLoadText(host::Runtime& rt) {
  if (CurrentEditor(rt) == nullptr) return;
  HostLineStore lines(rt);
  host::HostReturnInt(rt, static_cast<std::int16_t>(LoadText(Editor(rt), lines, ChunkParam(rt, 2))));
}

}  // namespace bureau::editor
