// The printer byte stream: job codes, attribute codes, margins and page ends
// around the rendered lines.
#include "editor/printing.h"

#include <algorithm>
#include <cstring>

#include "editor/render.h"
#include "host/host.h"

namespace bureau::editor {

namespace {

constexpr std::uint8_t kRenderedReturn = 251;
constexpr int kAttributeBits = 7;  // bit 7 has no printer codes
constexpr int kJobCodes = 0;       // element 1 of the code arrays
constexpr std::int16_t kLastLineNumber = 32767;

// Appends bytes to the output, never beyond its end.
class PieceWriter {
 public:
  explicit PieceWriter(std::span<std::uint8_t> out) : out_(out) {}
  void Put(std::uint8_t b) {
    if (n_ < out_.size()) out_[n_] = b;
    ++n_;
  }
  void Repeat(std::uint8_t b, int count) {
    for (int i = 0; i < count; ++i) Put(b);
  }
  void LineEnds(int count) {
    for (int i = 0; i < count; ++i) {
      Put(13);
      Put(10);
    }
  }
  // A code ends at its first 0; a 255 in it stands for a 0 to be sent.
  void Code(const std::array<std::uint8_t, kPrinterCodeBytes>& code) {
    for (std::uint8_t b : code) {
      if (b == 0) break;
      Put(b == 255 ? 0 : b);
    }
  }
  std::size_t size() const { return std::min(n_, out_.size()); }

 private:
  std::span<std::uint8_t> out_;
  std::size_t n_ = 0;
};

void SendAttributeChange(const EditorContext& ctx, PieceWriter& w, std::uint8_t from, std::uint8_t to) {
  const std::uint8_t off = from & ~to, on = to & ~from;
  for (int bit = kAttributeBits - 1; bit >= 0; --bit) {
    if (off & (1u << bit)) w.Code(ctx.printer_off_codes[bit + 1]);
  }
  for (int bit = kAttributeBits - 1; bit >= 0; --bit) {
    if (on & (1u << bit)) w.Code(ctx.printer_on_codes[bit + 1]);
  }
}

// Puts show_return and show_end back on every path.
class PrintDisplayCharacters {
 public:
  explicit PrintDisplayCharacters(EditorContext& ctx)
      : ctx_(ctx), show_return_(ctx.show_return), show_end_(ctx.show_end) {
    ctx.show_return = kRenderedReturn;
    ctx.show_end = kEndOfText;
  }
  ~PrintDisplayCharacters() {
    ctx_.show_return = show_return_;
    ctx_.show_end = show_end_;
  }
  PrintDisplayCharacters(const PrintDisplayCharacters&) = delete;
  PrintDisplayCharacters& operator=(const PrintDisplayCharacters&) = delete;

 private:
  EditorContext& ctx_;
  std::uint8_t show_return_, show_end_;
};

// Renders line `number` into row_buffer. A trailing space is left out of the
// width so that right, centred and justified lines end at the right edge.
void RenderForPrint(EditorContext& ctx, const LineStore& lines, int number) {
  LineBuffer line;
  lines.Load(number, line);
  if (line.cell_count() > 0 && line.last_ch() == kSpace) --line.display_len();
  RenderLine(ctx, line, ctx.row_buffer);
}

bool PrintsAsSpace(const EditorContext& ctx, std::uint8_t ch) {
  return ch == 0 || ch == kFillChar || ch == ctx.show_space || ch == ctx.show_tab;
}

// Sends the line's cells from print_col on. Returns false when the piece is
// full and the line continues in the next call.
// A print column outside the row (a job never started with CW_PRN_STA)
// starts at the row's first cell.
bool SendLineCells(EditorContext& ctx, PieceWriter& w, std::uint8_t& attr) {
  const int last = std::min<int>(ctx.text_width, kMaxCells);
  for (int c = std::clamp<int>(ctx.print_col, 1, kMaxCells); c <= last; ++c) {
    const TextCell cell = ctx.row_buffer[static_cast<std::size_t>(c - 1)];
    if (cell.ch == kRenderedReturn || cell.ch == kEndOfText) return true;
    if (cell.attr != attr) {
      SendAttributeChange(ctx, w, attr, cell.attr);
      attr = cell.attr;
    }
    w.Put(PrintsAsSpace(ctx, cell.ch) ? kSpace : cell.ch);
    if (w.size() >= kPrintPieceTarget && c < ctx.text_width) {
      ctx.print_col = static_cast<std::int16_t>(c + 1);
      return false;
    }
  }
  return true;
}

void EndLine(EditorContext& ctx, PieceWriter& w, std::uint8_t attr) {
  if (ctx.print_line < kLastLineNumber) {
    ++ctx.print_line;
  } else {
    // No line follows 32,767 and print_line cannot pass it: the last line
    // moves below it instead, so the job reads as complete.
    ctx.print_last_line = kLastLineNumber - 1;
  }
  ctx.print_col = 1;
  w.LineEnds(1);
  ctx.line_start_pending = 1;
  SendAttributeChange(ctx, w, attr, 0);
  if (ctx.print_line > ctx.print_last_line) {
    w.Code(ctx.printer_off_codes[kJobCodes]);
    return;
  }
  // With no room for text lines the count is never reached: no page ends.
  if (ctx.page_line == ctx.page_length - ctx.top_margin - ctx.bottom_margin) {
    ctx.page_line = 0;
    ctx.page_start_pending = 1;
    w.LineEnds(ctx.bottom_margin);
  }
}

}  // namespace

void SetPrinterCode(std::array<std::uint8_t, kPrinterCodeBytes>& field, std::string_view code) {
  field.fill(0);
  std::memcpy(field.data(), code.data(), std::min(code.size(), field.size()));
}

void StartPrintJob(EditorContext& ctx, int first, int last) {
  ctx.print_first_line = ctx.print_line = static_cast<std::int16_t>(first);
  ctx.print_last_line = static_cast<std::int16_t>(last);
  ctx.print_col = 1;
  ctx.page_line = 0;
  ctx.line_start_pending = 1;
  ctx.page_start_pending = 1;
}

std::size_t PrintPieceBound(int top_margin, int bottom_margin, int left_margin) {
  auto margin = [](int m) { return static_cast<std::size_t>(std::max(m, 0)); };
  return 500 + 2 * (margin(top_margin) + margin(bottom_margin)) + margin(left_margin);
}

std::size_t PrintPieceBound(const EditorContext& ctx) {
  return PrintPieceBound(ctx.top_margin, ctx.bottom_margin, ctx.left_margin);
}

std::size_t PrintPiece(EditorContext& ctx, const LineStore& lines, std::span<std::uint8_t> out, bool& line_done) {
  PrintDisplayCharacters display(ctx);
  line_done = false;
  if (ctx.print_line > ctx.print_last_line) return 0;
  PieceWriter w(out);
  if (ctx.print_line == ctx.print_first_line && ctx.print_col == 1) w.Code(ctx.printer_on_codes[kJobCodes]);
  if (ctx.page_start_pending == 1) w.LineEnds(ctx.top_margin);
  if (ctx.line_start_pending == 1) {
    w.Repeat(kSpace, ctx.left_margin);
    ++ctx.page_line;
  }
  ctx.page_start_pending = ctx.line_start_pending = 0;
  RenderForPrint(ctx, lines, ctx.print_line);
  std::uint8_t attr = 0;
  if (SendLineCells(ctx, w, attr)) {
    EndLine(ctx, w, attr);
    line_done = true;
  }
  return w.size();
}

void NativePrinterSetup(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return;
  for (int i = 1; i <= kPrinterCodeSlots; ++i) {
    auto& on = ctx->printer_on_codes[static_cast<std::size_t>(i - 1)];
    auto& off = ctx->printer_off_codes[static_cast<std::size_t>(i - 1)];
    const char* on_text = host::HostParamText(rt, 1, i);
    const char* off_text = host::HostParamText(rt, 2, i);
    SetPrinterCode(on, on_text ? std::string_view(on_text, host::HostParamTextLength(rt, 1, i)) : "");
    SetPrinterCode(off, off_text ? std::string_view(off_text, host::HostParamTextLength(rt, 2, i)) : "");
  }
  ctx->page_length = host::HostParamInt(rt, 3, 2);
  ctx->top_margin = host::HostParamInt(rt, 3, 3);
  ctx->left_margin = host::HostParamInt(rt, 3, 4);
  ctx->bottom_margin = host::HostParamInt(rt, 3, 5);
}

void NativePrintStart(host::Runtime& rt) {
  if (EditorContext* ctx = CurrentEditor(rt)) StartPrintJob(*ctx, host::HostParamInt(rt, 1), host::HostParamInt(rt, 2));
}

void NativePrintCopy(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) return;
  host::HostBuffer piece = host::HostAllocBuffer(rt, PrintPieceBound(*ctx));
  const HostLineStore lines(rt);
  bool line_done = false;
  const std::size_t n = PrintPiece(*ctx, lines, {piece.get(), PrintPieceBound(*ctx)}, line_done);
  if (n > 0) {
    // A piece inside a line replaces the first n bytes of the caller's text
    // and keeps its length, growing it only when it is shorter than n.
    char* old = host::HostParamText(rt, 2);
    if (!line_done && old != nullptr && host::HostParamTextLength(rt, 2) > n) {
      std::memcpy(old, piece.get(), n);
    } else {
      host::HostStoreText(rt, piece.get(), n, 2);
    }
  }
  host::HostReturnInt(rt, static_cast<std::int16_t>(n));
}

}  // namespace bureau::editor
