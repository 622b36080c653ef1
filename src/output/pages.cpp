#include "output/pages.h"

#include "document/files.h"

#include <algorithm>
#include <utility>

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

// The printer stream of a job run with the attribute codes of MarkerSetup,
// taken back apart into lines of cells.
class PrintedLineReader final : public document::ByteSink {
 public:
  // Called with each complete line.
  using LineHandler = bool (*)(void* closure, std::span<const Cell> cells);
  PrintedLineReader(LineHandler handler, void* closure) : handler_(handler), closure_(closure) {}
  bool Write(const char* bytes, std::size_t count) override;

 private:
  LineHandler handler_;
  void* closure_;
  std::vector<Cell> cells_;
  std::uint8_t attr_ = 0;
  bool code_ = false, carriage_return_ = false;
};

// The printer setup WritePages runs the job with.
document::PrintSetup MarkerSetup() {
  document::PrintSetup setup;
  for (int bit = 0; bit < kAttributeBits; ++bit) {
    setup.on_codes[bit + 1] = std::string{'\xff', static_cast<char>(kOnBase + bit)};
    setup.off_codes[bit + 1] = std::string{'\xff', static_cast<char>(kOffBase + bit)};
  }
  return setup;
}

// Counts the lines onto pages and tells the writer. A page is begun with
// its first visible line, or when it fills up with blank ones; a last page
// with nothing to show (the blank line behind a closing line end) is left
// out, unless it would be the only one.
class Paginator {
 public:
  Paginator(const PageGeometry& geometry, PageWriter& writer) : geometry_(geometry), writer_(writer) {}

  bool Line(std::span<const Cell> cells) {
    if (std::exchange(blank_page_, false) && !(Begin() && End())) return false;
    const std::span<const Cell> shown = Visible(cells);
    if (!shown.empty()) {
      if (!Begin() || !Ok(writer_.Line(geometry_.top_margin + row_, geometry_.left_margin, shown))) return false;
    }
    ++row_;
    if (geometry_.text_rows() > 0 && row_ == geometry_.text_rows()) {
      if (begun_) return End();
      blank_page_ = true;  // made once another line follows
      row_ = 0;
    }
    return true;
  }

  bool Finish() {
    if (begun_ || pages_ == 0) {
      if (!Begin() || !End()) return false;
    }
    return Ok(writer_.Finish());
  }

  // Whether the writer failed (rather than the document).
  bool writer_failed() const { return writer_failed_; }

  static bool OnLine(void* self, std::span<const Cell> cells) { return static_cast<Paginator*>(self)->Line(cells); }

 private:
  bool Ok(bool ok) {
    writer_failed_ = writer_failed_ || !ok;
    return ok;
  }
  bool Begin() {
    if (begun_) return true;
    begun_ = true;
    return Ok(writer_.BeginPage());
  }
  bool End() {
    begun_ = false;
    row_ = 0;
    ++pages_;
    return Ok(writer_.EndPage());
  }

  const PageGeometry& geometry_;
  PageWriter& writer_;
  bool begun_ = false, blank_page_ = false;
  int row_ = 0;
  long pages_ = 0;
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

bool ChooseLayout(const LayoutChoice& choice, const document::PrintSetup& otherwise, document::PrintSetup& setup,
                  std::string& error) {
  document::PrintSetup chosen = otherwise;
  if (!choice.codes_file.empty()) {
    std::string text, why;
    if (!document::ReadRegularFile(choice.codes_file, text, why)) {
      error = "cannot read '" + choice.codes_file + "': " + why;
      return false;
    }
    chosen = {};
    if (!document::ParsePrintSetup(text, chosen, why)) {
      error = choice.codes_file + ": " + why;
      return false;
    }
  }
  for (const auto& [given, field] : {std::pair{choice.page_length, &chosen.page_length},
                                     std::pair{choice.top_margin, &chosen.top_margin},
                                     std::pair{choice.left_margin, &chosen.left_margin},
                                     std::pair{choice.bottom_margin, &chosen.bottom_margin}}) {
    if (given < -1 || given > 1000) {
      error = "page layout numbers lie between 0 and 1000";
      return false;
    }
    if (given >= 0) *field = given;
  }
  setup = chosen;
  return true;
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
