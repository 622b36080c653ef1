// The cell diff, the small-terminal message and the screen dump.
#include "terminal/screen_painter.h"

#include <algorithm>
#include <cstring>

#include "document/codepage.h"

namespace bureau::app {
namespace {

// Brings the emulated text screen to a surface by sending only cells that differ from a remembered
// copy, and writes it out as text. Paint compares the video memory, two bytes per cell, with the
// copy of its last full paint, or shows a message instead when the surface is too small.
// MemorySurface is a surface that keeps the cells it receives, so they can be read back by row.
// DumpScreen reads the screen itself and needs neither painter nor surface.
bool IsBlank(std::uint8_t ch) { return ch == 0 || ch == ' '; }

// The ANSI colour number (red 1, green 2, blue 4) of the low three bits of
// a text-mode colour (blue 1, green 2, red 4).
int AnsiColour(int cga) { return ((cga & 1) << 2) | (cga & 2) | ((cga & 4) >> 2); }

// The low four bits are the foreground, the next three the background, the top bit blinking. 0x1E
// gives foreground 14, bright, so 90 + 3, and background 1, so 40 + 4: "0;93;44". The leading 0
// resets first, so blinking does not carry over from the cell before.
std::string AnsiSgr(std::uint8_t colour) {
  const int fg = colour & 0x0F, bg = (colour >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  sgr += std::to_string((fg & 8 ? 90 : 30) + AnsiColour(fg & 7));
  sgr += ';' + std::to_string(40 + AnsiColour(bg));
  if (colour & 0x80) sgr += ";5";
  return sgr + 'm';
}

}  // namespace

std::vector<std::string> SmallTerminalMessage(int rows, int cols, int need_rows, int need_cols) {
  const std::string need = std::to_string(need_cols) + "\u00d7" + std::to_string(need_rows);
  const std::string have = std::to_string(cols) + "\u00d7" + std::to_string(rows);
  return {"Das Terminal ist zu klein: " + have + " Zeichen.",
          "Bitte auf mindestens " + need + " Zeichen vergr\u00f6\u00dfern.",
          "The terminal is too small: " + have + "; it needs at least " + need + "."};
}

// True when the screen itself was painted, false when the surface is too small and shows the
// message.
bool ScreenPainter::Paint(const platform::TextScreen& screen) {
  const int rows = surface_.rows(), cols = surface_.cols();
  const bool resized = rows != shown_rows_ || cols != shown_cols_;
  shown_rows_ = rows;
  shown_cols_ = cols;
  if (rows < screen.rows() || cols < screen.cols()) {
    // The message is drawn once and again after a size change; repeated calls in between send
    // nothing.
    if (!message_shown_ || resized) {
      surface_.Clear();
      const auto lines = SmallTerminalMessage(rows, cols, screen.rows(), screen.cols());
      for (std::size_t k = 0; k < lines.size() && static_cast<int>(k) < rows; ++k) {
        surface_.PutText(static_cast<int>(k), 0, lines[k]);
      }
      surface_.SetCursor(0, 0, false);
      surface_.Flush();
    }
    message_shown_ = true;
    // The message has overwritten the cells, so the copy no longer tells what is displayed;
    // emptying it makes the next full paint send everything.
    shown_.clear();
    return false;
  }
  if (message_shown_ || resized) {
    surface_.Clear();
    shown_.clear();
    message_shown_ = false;
  }
  const std::uint8_t* video = screen.video();
  // An emptied copy, or one from a screen with another number of bytes, cannot be compared and
  // forces every cell out. The comparisons below rely on this to stay within the copy.
  const bool all = shown_.size() != screen.video_bytes();
  const std::size_t row_bytes = static_cast<std::size_t>(screen.cols()) * 2;
  for (int row = 0; row < screen.rows(); ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * row_bytes;
    // A key changes a few rows: the others are passed over whole.
    if (!all && std::memcmp(video + start, shown_.data() + start, row_bytes) == 0) continue;
    for (int col = 0; col < screen.cols(); ++col) {
      const std::size_t at = start + static_cast<std::size_t>(col) * 2;
      if (!all && video[at] == shown_[at] && video[at + 1] == shown_[at + 1]) continue;
      surface_.PutCell(row, col, video[at], video[at + 1]);
      ++cells_sent_;
    }
  }
  shown_.assign(video, video + screen.video_bytes());
  // Set on every paint, since the cursor can move or hide without any cell changing.
  surface_.SetCursor(screen.cursor_row, screen.cursor_col, screen.cursor_visible);
  surface_.Flush();
  return true;
}

// Discards the contents. The glyph pointers are set to the blank before the texts are replaced,
// because they may point into the old texts. Negative sizes become 0.
void MemorySurface::Resize(int rows, int cols) {
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
  glyphs_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_), &Blank());
  texts_.assign(glyphs_.size(), std::string());
  colours_.assign(glyphs_.size(), 0x07);
}

// The UTF-8 of a blank cell.
const std::string& MemorySurface::Blank() {
  // Cells store this string's address, so it must be one object that lives as long as the program
  // runs.
  static const std::string blank = " ";
  return blank;
}

void MemorySurface::PutCell(int row, int col, std::uint8_t ch, std::uint8_t colour) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
  const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col);
  // Stores a pointer into the glyph table, not a copy, so a cell costs no string allocation; the
  // table has to outlive the surface's use of it.
  glyphs_[at] = &(*glyph_table_)[ch];
  colours_[at] = colour;
}

void MemorySurface::Clear() {
  std::fill(glyphs_.begin(), glyphs_.end(), &Blank());
  std::fill(colours_.begin(), colours_.end(), 0x07);
}

void MemorySurface::PutText(int row, int col, const std::string& utf8) {
  // One cell per character; continuation bytes join the cell before.
  for (std::size_t i = 0; i < utf8.size() && col < cols_;) {
    // Bytes of the form 10xxxxxx belong to the character before: the multiplication sign in the
    // size message is two bytes but takes one cell.
    std::size_t len = 1;
    while (i + len < utf8.size() && (static_cast<unsigned char>(utf8[i + len]) & 0xC0) == 0x80) ++len;
    if (row >= 0 && row < rows_ && col >= 0) {
      const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col);
      // The text is copied into the surface because the caller's string may be gone by the time
      // the row is read. Colours stay as they were.
      texts_[at].assign(utf8, i, len);
      glyphs_[at] = &texts_[at];
    }
    ++col;
    i += len;
  }
}

void MemorySurface::SetCursor(int row, int col, bool visible) {
  cursor_row_ = row;
  cursor_col_ = col;
  cursor_visible_ = visible;
}

std::string MemorySurface::RowText(int row) const {
  std::string out;
  if (row < 0 || row >= rows_) return out;
  for (int col = 0; col < cols_; ++col) {
    out += *glyphs_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col)];
  }
  // In a row of nothing but spaces find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // whole text is erased.
  return out.erase(out.find_last_not_of(' ') + 1);
}

std::uint8_t MemorySurface::ColourAt(int row, int col) const {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return 0;
  return colours_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col)];
}

std::string DumpScreen(const platform::TextScreen& screen, bool ansi) {
  const auto& glyphs = document::DisplayGlyphOfEveryCp437Byte();
  std::string out;
  for (int row = 0; row < screen.rows(); ++row) {
    // Trailing blanks are left out; with colours only those on black.
    int end = screen.cols();
    while (end > 0 && IsBlank(screen.CharAt(row, end - 1)) &&
           (!ansi || (screen.ColourAt(row, end - 1) & 0x70) == 0)) {
      --end;
    }
    // No colour byte equals -1, so the first cell written in a row always emits its colour
    // sequence.
    int current = -1;
    for (int col = 0; col < end; ++col) {
      const std::uint8_t colour = screen.ColourAt(row, col);
      if (ansi && colour != current) {
        out += AnsiSgr(colour);
        current = colour;
      }
      out += glyphs[screen.CharAt(row, col)];
    }
    // Ends the colours before the line break; a row trimmed to nothing set none and is just the
    // line break.
    if (ansi && current >= 0) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

}  // namespace bureau::app
