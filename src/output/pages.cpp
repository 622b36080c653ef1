#include "output/pages.h"

#include <algorithm>

namespace bureau::output {
namespace {

// The attribute codes of the job: byte 0 (written as 255 in a code field),
// then 'A' + bit to switch the bit on, 'a' + bit to switch it off.
constexpr char kOnBase = 'A', kOffBase = 'a';
constexpr int kAttributeBits = 7;

// Cells behind the last one that shows anything: a space shows nothing
// unless a line is drawn through or under it (underline, double underline,
// strike-through).
constexpr std::uint8_t kLinedBits = 0x02 | 0x08 | 0x40;

std::span<const Cell> Visible(std::span<const Cell> cells) {
  std::size_t n = cells.size();
  while (n > 0 && cells[n - 1].ch == ' ' && (cells[n - 1].attr & kLinedBits) == 0) --n;
  return cells.first(n);
}

// Counts the lines onto pages and tells the writer.
class Paginator {
 public:
  Paginator(const PageGeometry& geometry, PageWriter& writer) : geometry_(geometry), writer_(writer) {}

  bool Line(std::span<const Cell> cells) {
    if (!open_) {
      if (!Ok(writer_.BeginPage())) return false;
      open_ = true;
      row_ = 0;
    }
    const std::span<const Cell> shown = Visible(cells);
    if (!shown.empty() && !Ok(writer_.Line(geometry_.top_margin + row_, geometry_.left_margin, shown))) return false;
    ++row_;
    if (geometry_.text_rows() > 0 && row_ == geometry_.text_rows()) {
      open_ = false;
      return Ok(writer_.EndPage());
    }
    return true;
  }

  // Whether the writer failed (rather than the document).
  bool writer_failed() const { return writer_failed_; }

  bool Finish() {
    if (lines_ == 0) {
      if (!writer_.BeginPage()) return false;
      open_ = true;
    }
    if (open_ && !writer_.EndPage()) return false;
    open_ = false;
    return writer_.Finish();
  }

  static bool OnLine(void* self, std::span<const Cell> cells) {
    auto& p = *static_cast<Paginator*>(self);
    ++p.lines_;
    return p.Line(cells);
  }

 private:
  bool Ok(bool ok) {
    writer_failed_ = writer_failed_ || !ok;
    return ok;
  }

  const PageGeometry& geometry_;
  PageWriter& writer_;
  bool open_ = false;
  int row_ = 0;
  long lines_ = 0;
  bool writer_failed_ = false;
};

}  // namespace

PageGeometry GeometryOf(const document::PrintSetup& setup, int paper_rows) {
  PageGeometry g;
  g.left_margin = std::max(0, setup.left_margin);
  const int top = std::max(0, setup.top_margin), bottom = std::max(0, setup.bottom_margin);
  if (setup.page_length > 0 && setup.page_length - top - bottom > 0) {
    g.rows = setup.page_length;
    g.top_margin = top;
    g.bottom_margin = bottom;
  } else if (paper_rows > 0) {
    g.rows = paper_rows;
    if (paper_rows - top - bottom > 0) {
      g.top_margin = top;
      g.bottom_margin = bottom;
    }
  }
  return g;
}

document::PrintSetup MarkerSetup() {
  document::PrintSetup setup;
  for (int bit = 0; bit < kAttributeBits; ++bit) {
    setup.on_codes[bit + 1] = std::string{'\xff', static_cast<char>(kOnBase + bit)};
    setup.off_codes[bit + 1] = std::string{'\xff', static_cast<char>(kOffBase + bit)};
  }
  return setup;
}

bool PrintedLineReader::Write(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (code_) {
      code_ = false;
      if (b >= kOnBase && b < kOnBase + kAttributeBits) attr_ |= static_cast<std::uint8_t>(1u << (b - kOnBase));
      else if (b >= kOffBase && b < kOffBase + kAttributeBits)
        attr_ &= static_cast<std::uint8_t>(~(1u << (b - kOffBase)));
      continue;
    }
    if (b == 0) {
      code_ = true;
      continue;
    }
    if (carriage_return_) {
      carriage_return_ = false;
      if (b == '\n') {
        if (!handler_(closure_, cells_)) return false;
        cells_.clear();
        continue;
      }
      cells_.push_back({'\r', attr_});
    }
    if (b == '\r') {
      carriage_return_ = true;
      continue;
    }
    cells_.push_back({b, attr_});
  }
  return true;
}

bool WritePages(document::Document& doc, const PageGeometry& geometry, int first, int last, PageWriter& writer,
                std::string& error) {
  Paginator pages(geometry, writer);
  PrintedLineReader reader(&Paginator::OnLine, &pages);
  if (!doc.Print(reader, MarkerSetup(), first, last)) {
    error = pages.writer_failed() ? writer.error() : doc.error();
    return false;
  }
  if (!pages.Finish()) {
    error = writer.error();
    return false;
  }
  return true;
}

}  // namespace bureau::output
