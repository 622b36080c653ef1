// Saving the document into its own file format and loading it back.
#include "editor/document_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "editor/cell_runs.h"
#include "host/host.h"

namespace bureau::editor {
namespace {

constexpr std::uint8_t kEofByte = 26;  // read as end of file by old tools
constexpr std::uint8_t kEofStandIn = 255;


std::uint8_t Mask(std::uint8_t b) { return b == kEofByte ? kEofStandIn : b; }

void MaskBytes(std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = Mask(p[i]);
}

void UnmaskBytes(std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == kEofStandIn) p[i] = kEofByte;
  }
}

// 0xFF in each byte of `x` that equals `b`, 0 in the others.
std::uint64_t BytesEqual(std::uint64_t x, std::uint8_t b) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t y = x ^ (0x0101010101010101ULL * b);  // 0 where x has b
  const std::uint64_t zero_high = ~(((y & kLow7) + kLow7) | y | kLow7);  // 0x80 where y is 0
  return (zero_high >> 7) * 0xFF;
}

// MaskBytes and UnmaskBytes for the 8 bytes of a record head, at once.
void MaskHead(std::uint8_t* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  x |= BytesEqual(x, kEofByte);  // 26 | 0xFF is the stand-in
  std::memcpy(p, &x, 8);
}

void UnmaskHead(std::uint8_t* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  const std::uint64_t stand_ins = BytesEqual(x, kEofStandIn);
  x = (x & ~stand_ins) | (stand_ins & (0x0101010101010101ULL * kEofByte));
  std::memcpy(p, &x, 8);
}

// The cells a stored line of this width holds.
int StoredCells(const EditorContext& ctx) {
  return static_cast<int>((LineStringSize(ctx) - kLineHeaderBytes) / 2);
}

// Fills the stored line at `line` (room for `stored_cells` cells) from a
// complete, unmasked record. Byte 4 and the cells behind the record's cells
// keep what the line held.
[[gnu::always_inline]] inline void DecodeRecord(int stored_cells, const std::uint8_t* rec, std::uint8_t* line) {
  const int runs = rec[0];
  const int cells = std::min<int>(rec[1], stored_cells);
  line[1] = static_cast<std::uint8_t>(cells);
  line[0] = rec[2];
  line[2] = rec[3];
  line[3] = rec[4];
  std::memcpy(line + 5, rec + 5, 3);
  const std::uint8_t* chars = rec + kRecordHeadBytes;
  const std::uint8_t* run = chars + rec[1];
  std::uint8_t* cell = line + CellOffset(1);
  if (runs == 1 && run[0] >= cells) {
    // One attribute for the whole line, the common case: one pass.
    SpreadChars(chars, static_cast<std::size_t>(cells), run[1], cell);
    return;
  }
  SpreadChars(chars, static_cast<std::size_t>(cells), 0, cell);
  int k = 1;
  for (int r = 0; r < runs && k <= cells; ++r, run += 2) {
    for (int j = 0; j < run[0] && k <= cells; ++j) line[CellOffset(k++) + 1] = run[1];
  }
}

// A stored line read in place whose bytes hold its header and all its
// cells (and the first cell's attribute): read as a LineBuffer would be.
struct WholeLine {
  const std::uint8_t* b;
  const std::uint8_t* cells() const { return b + CellOffset(1); }
  std::uint8_t cell_count() const { return b[1]; }
  std::uint8_t ch(int k) const { return b[CellOffset(k)]; }
  std::uint8_t attr(int k) const { return b[CellOffset(k) + 1]; }
  std::uint8_t byte(std::size_t i) const { return b[i]; }

  // The line in place when its bytes are whole, else nothing.
  static std::optional<WholeLine> Of(const LineView& view) {
    const std::size_t needed = CellOffset(std::max<int>(view.cell_count(), 1)) + 2;
    if (view.bytes().data() == nullptr || view.size() < std::max(needed, kLineHeaderBytes)) return std::nullopt;
    return WholeLine{view.bytes().data()};
  }
};

struct BufferLine {
  const LineBuffer& line;
  const std::uint8_t* cells() const { return line.bytes.data() + CellOffset(1); }
  std::uint8_t cell_count() const { return line.cell_count(); }
  std::uint8_t ch(int k) const { return line.ch(k); }
  std::uint8_t attr(int k) const { return line.attr(k); }
  std::uint8_t byte(std::size_t i) const { return line.bytes[i]; }
};

template <class Line>
int CountRuns(const Line& line) {
  // Most lines have one attribute throughout: told apart 8 cells at a time.
  if (AllAttrsAre(line.cells(), line.cell_count(), line.attr(1))) return 1;
  int runs = 1;
  for (int k = 2; k <= line.cell_count(); ++k) runs += line.attr(k) != line.attr(k - 1);
  return runs;
}

template <class Line>
std::size_t RecordSizeOf(const Line& line) {
  return kRecordHeadBytes + line.cell_count() + 2 * static_cast<std::size_t>(CountRuns(line));
}

// Writes the record of `line`, which has `runs` attribute runs.
template <class Line>
std::size_t WriteRecordOf(const Line& line, std::uint8_t* out, int runs_known) {
  const int n = line.cell_count();
  out[1] = line.cell_count();
  out[2] = line.byte(0);
  out[3] = line.byte(2);
  out[4] = line.byte(3);
  for (int i = 5; i < 8; ++i) out[i] = line.byte(static_cast<std::size_t>(i));
  GatherChars(line.cells(), static_cast<std::size_t>(n), out + kRecordHeadBytes);
  std::size_t p = kRecordHeadBytes + static_cast<std::size_t>(n);
  int runs = 0;
  int k = 1;
  if (n == 0 || runs_known == 1) {
    // A line without cells still has one run: length 0, the attribute of
    // its first cell position. A line of one attribute has one run too.
    out[p++] = Mask(static_cast<std::uint8_t>(n));
    out[p++] = Mask(line.attr(1));
    runs = 1;
    k = n + 1;
  }
  for (; k <= n; ++runs) {
    const int start = k;
    const std::uint8_t a = line.attr(k);
    while (k <= n && line.attr(k) == a) ++k;
    out[p++] = Mask(static_cast<std::uint8_t>(k - start));
    out[p++] = Mask(a);
  }
  out[0] = static_cast<std::uint8_t>(runs);
  MaskHead(out);
  return p;
}

// Writes the record of a line at `out` unless it does not fit in `room`
// bytes (then 0); the line is read in place when its bytes are whole.
template <class Line>
std::size_t PutRecord(const Line& line, std::uint8_t* out, std::size_t room) {
  const int runs = CountRuns(line);
  if (kRecordHeadBytes + line.cell_count() + 2 * static_cast<std::size_t>(runs) > room) return 0;
  return WriteRecordOf(line, out, runs);
}

// PutRecord for a line read in place. Most lines have one attribute
// throughout: their characters are gathered and their attributes compared
// in one pass, straight into the record.
[[gnu::always_inline]] inline std::size_t PutRecord(const WholeLine& line, std::uint8_t* out, std::size_t room) {
  const std::size_t n = line.cell_count();
  // Only where the largest record of n cells fits: a line of many runs then
  // goes on in place without having written a byte outside its record.
  if (n == 0 || kRecordHeadBytes + 3 * n > room) return PutRecord<WholeLine>(line, out, room);
  const std::uint8_t attr = line.attr(1);
  if (!GatherCharsOfOneAttr(line.cells(), n, attr, out + kRecordHeadBytes)) {
    return PutRecord<WholeLine>(line, out, room);
  }
  out[0] = 1;
  out[1] = line.byte(1);
  out[2] = line.byte(0);
  out[3] = line.byte(2);
  out[4] = line.byte(3);
  std::memcpy(out + 5, line.b + 5, 3);
  MaskHead(out);
  out[kRecordHeadBytes + n] = Mask(static_cast<std::uint8_t>(n));
  out[kRecordHeadBytes + n + 1] = Mask(attr);
  return kRecordHeadBytes + n + 2;
}

// The caller's text of parameter n copied into a buffer of fixed size; the
// bytes the text lacks are 0.
template <std::size_t N>
void CopyParamText(host::Runtime& rt, int n, std::array<std::uint8_t, N>& out) {
  out.fill(0);
  const char* text = host::HostParamText(rt, n);
  if (text != nullptr) std::memcpy(out.data(), text, std::min(N, host::HostParamTextLength(rt, n)));
}

}  // namespace

int TransferLine(host::Runtime& rt) { return Editor(rt).transfer_line; }
void SetTransferLine(host::Runtime& rt, int line) { Editor(rt).transfer_line = line; }

void SaveHeader(const EditorContext& ctx, std::span<std::uint8_t, kHeaderBytes> out) {
  out[0] = 1;
  out[1] = 1;
  out[2] = ctx.tab_width;
  std::copy(ctx.tab_stops.begin(), ctx.tab_stops.end(), out.begin() + 3);
  out[43] = ctx.text_width;
  MaskBytes(out.data(), out.size());
}

int LoadHeader(EditorContext& ctx, std::span<std::uint8_t> header) {
  if (header.size() < kHeaderBytes || header[0] != 1 || header[1] != 1) return 0;
  UnmaskBytes(header.data(), kHeaderBytes);
  if (header[43] != ctx.text_width) {
    ctx.text_width = header[43];
    return -static_cast<int>(header[43]);
  }
  ctx.tab_width = header[2];
  std::copy_n(header.begin() + 3, kTabStopSlots, ctx.tab_stops.begin());
  return static_cast<int>(kHeaderBytes);
}

std::size_t RecordSize(const LineBuffer& line) { return RecordSizeOf(BufferLine{line}); }

std::size_t WriteRecord(const LineBuffer& line, std::uint8_t* out) {
  return WriteRecordOf(BufferLine{line}, out, CountRuns(BufferLine{line}));
}

namespace {

// The record loops are written once for any store and made for the host's
// line array on its own, where a line's look-up is inline. They keep the
// line number and the context's counts in locals: every record byte they
// write could, as far as the compiler knows, change the state behind a
// reference.
template <class Store>
int SaveRecordsFrom(EditorState& state, const Store& lines, std::span<std::uint8_t> buffer, int limit) {
  const EditorContext& ctx = *state.context;
  const int line_count = ctx.line_count;
  int line_no = state.transfer_line;
  if (line_count < line_no) {
    state.transfer_line = 1;
    return 0;
  }
  // Room for the largest record of a line of this text width.
  const std::size_t reserve = 3 * (static_cast<std::size_t>(ctx.text_width) + 1) + kRecordHeadBytes;
  const std::size_t size = buffer.size();
  std::uint8_t* const out = buffer.data();
  std::size_t p = 0;
  LineBuffer line;
  for (;;) {
    // A record that does not fit waits for the next call; the first always
    // fits, the buffer holding at least kMaxRecordBytes.
    std::size_t written = 0;
    if (const std::optional<WholeLine> whole = WholeLine::Of(lines.View(line_no))) {
      written = PutRecord(*whole, out + p, size - p);
    } else {
      lines.Load(line_no, line);
      written = PutRecord(BufferLine{line}, out + p, size - p);
    }
    if (written == 0) break;
    p += written;
    ++line_no;
    if (line_no > line_count) break;
    if (limit != 0 && p + reserve > static_cast<std::size_t>(std::max(limit, 0))) break;
  }
  state.transfer_line = line_no;
  return static_cast<int>(p);
}

template <class Store>
int LoadRecordsInto(EditorState& state, Store& lines, std::span<std::uint8_t> chunk) {
  const EditorContext& ctx = *state.context;
  const int capacity = ctx.line_capacity;
  const std::size_t stored = LineStringSize(ctx);
  const int stored_cells = StoredCells(ctx);
  const std::size_t size = chunk.size();
  int line_no = state.transfer_line;
  std::size_t p = 0;
  for (;;) {
    if (size - p < kRecordHeadBytes) break;
    std::uint8_t* rec = chunk.data() + p;
    UnmaskHead(rec);
    const std::size_t record = kRecordHeadBytes + rec[1] + 2 * static_cast<std::size_t>(rec[0]);
    if (record > size - p) break;
    if (capacity < line_no) {
      state.transfer_line = 1;
      return -1;
    }
    UnmaskBytes(rec + kRecordHeadBytes + rec[1], 2 * static_cast<std::size_t>(rec[0]));
    // The element, brought to the stored length, is changed in place.
    const std::span<std::uint8_t> target = lines.Resize(line_no, stored);
    if (target.size() == stored) DecodeRecord(stored_cells, rec, target.data());
    p += record;
    ++line_no;
  }
  state.transfer_line = line_no;
  return static_cast<int>(size - p);
}

}  // namespace

int SaveRecords(EditorState& state, const LineStore& lines, std::span<std::uint8_t> buffer, int limit) {
  return SaveRecordsFrom(state, lines, buffer, limit);
}

int LoadRecords(EditorState& state, LineStore& lines, std::span<std::uint8_t> chunk) {
  return LoadRecordsInto(state, lines, chunk);
}

void FinishLoad(EditorState& state) {
  EditorContext& ctx = *state.context;
  ctx.line_count = static_cast<std::int16_t>(state.transfer_line - 1);
  ctx.redraw_to = ctx.window_height;
  ctx.top_line = ctx.cursor_line = ctx.cursor_col = ctx.redraw_from = 1;
  state.transfer_line = 1;
}

void NativeSaveHeader(host::Runtime& rt) {
  std::array<std::uint8_t, kHeaderBufferBytes> buffer;
  CopyParamText(rt, 1, buffer);
  const EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return;
  SaveHeader(*ctx, std::span<std::uint8_t, kHeaderBytes>(buffer.data(), kHeaderBytes));
  host::HostStoreText(rt, buffer.data(), buffer.size(), 1);
  host::HostReturnInt(rt, static_cast<std::int16_t>(kHeaderBytes));
}

void NativeLoadHeader(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  char* text = host::HostParamText(rt, 1);
  int result = 0;
  if (ctx != nullptr && text != nullptr) {
    result = LoadHeader(*ctx, {reinterpret_cast<std::uint8_t*>(text), host::HostParamTextLength(rt, 1)});
  }
  host::HostReturnInt(rt, static_cast<std::int16_t>(result));
}

void NativeSaveRecords(host::Runtime& rt) {
  if (CurrentEditor(rt) == nullptr) return;
  EditorState& state = Editor(rt);
  HostLineStore lines(rt);
  const int limit = host::HostParamInt(rt, 3);
  int n = 0;
  if (state.context->line_count < state.transfer_line) {
    n = SaveRecordsFrom(state, lines, {}, limit);  // the end: the buffer stays as it is
  } else {
    // The caller's buffer becomes kTransferBufferBytes long and the records
    // are written at its start, in place; the rest keeps what it held.
    const std::span<char> out = host::HostResizeText(rt, kTransferBufferBytes, 2);
    if (out.size() == kTransferBufferBytes) {
      n = SaveRecordsFrom(state, lines, {reinterpret_cast<std::uint8_t*>(out.data()), out.size()}, limit);
    } else {
      std::array<std::uint8_t, kTransferBufferBytes> nowhere;  // no parameter 2: the records go nowhere
      n = SaveRecordsFrom(state, lines, nowhere, limit);
    }
  }
  host::HostReturnInt(rt, static_cast<std::int16_t>(n));
}

std::span<std::uint8_t> ChunkParam(host::Runtime& rt, int n) {
  char* text = host::HostParamText(rt, n);
  if (text == nullptr) return {};
  const int wanted = std::max<int>(host::HostParamInt(rt, n + 1), 0);
  const std::size_t len = std::min(static_cast<std::size_t>(wanted), host::HostParamTextLength(rt, n));
  return {reinterpret_cast<std::uint8_t*>(text), len};
}

void NativeLoadRecords(host::Runtime& rt) {
  if (CurrentEditor(rt) == nullptr) return;
  HostLineStore lines(rt);
  host::HostReturnInt(rt, static_cast<std::int16_t>(LoadRecordsInto(Editor(rt), lines, ChunkParam(rt, 2))));
}

void NativeFinishLoad(host::Runtime& rt) {
  if (CurrentEditor(rt) != nullptr) FinishLoad(Editor(rt));
}

}  // namespace bureau::editor
