// Host terminal operations on the emulated text screen.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "host/host.h"

namespace bureau::host {
namespace {

using platform::TextScreen;

// Colour stored by HostSaveRegion for cells that lie off the screen, where there is no real colour
// to read.
constexpr std::uint8_t kSavedBlankColour = 0x07;

// Both edges belong to the region, so columns 5 to 14 give a width of 10. IsInverted has to be
// ruled out first, because a negative extent cast to size_t becomes a huge number.
std::size_t Width(const ScreenRegion& r) { return static_cast<std::size_t>(r.right - r.left + 1); }
std::size_t Height(const ScreenRegion& r) { return static_cast<std::size_t>(r.bottom - r.top + 1); }
bool IsInverted(const ScreenRegion& r) { return r.bottom < r.top || r.right < r.left; }

void FillRow(TextScreen& s, int row, int left, int right, std::uint8_t ch, std::uint8_t colour) {
  for (int c = left; c <= right; ++c) s.Put(row, c, ch, colour);
}

// Copies one row of cells from (from_row) to (to_row) over columns left..right.
void CopyRow(TextScreen& s, int from_row, int to_row, int left, int right) {
  for (int c = left; c <= right; ++c) {
    // A column is skipped when either its source or its target cell is off the screen, leaving the
    // target as it was.
    if (!s.Contains(from_row, c) || !s.Contains(to_row, c)) continue;
    s.CharAt(to_row, c) = s.CharAt(from_row, c);
    s.ColourAt(to_row, c) = s.ColourAt(from_row, c);
  }
}

}  // namespace

void HostScreenSize(Runtime& rt, int& rows, int& cols) {
  rows = rt.screen().rows();
  cols = rt.screen().cols();
}

int HostMaxRow(Runtime& rt) { return rt.screen().rows() - 1; }
int HostMaxCol(Runtime& rt) { return rt.screen().cols() - 1; }

void HostGetCursor(Runtime& rt, int& row, int& col) {
  row = rt.screen().cursor_row;
  col = rt.screen().cursor_col;
}

// Out-of-range positions are pulled to the nearest edge rather than refused, so HostWriteAt and
// HostDrawBox can pass a position past the edge and still leave the cursor on the screen.
void HostSetCursor(Runtime& rt, int row, int col) {
  TextScreen& s = rt.screen();
  s.cursor_row = std::clamp(row, 0, s.rows() - 1);
  s.cursor_col = std::clamp(col, 0, s.cols() - 1);
}

void HostGetColour(Runtime& rt, ColourSetting& setting) { setting = rt.screen().colour; }
void HostSetColour(Runtime& rt, const ColourSetting& setting) { rt.screen().colour = setting; }

void HostWriteAt(Runtime& rt, int row, int col, const char* text, std::size_t count) {
  TextScreen& s = rt.screen();
  const std::uint8_t colour = s.colour_byte();
  // A null text writes no cells, yet the cursor below still advances by count.
  for (std::size_t k = 0; k < count && text != nullptr; ++k) {
    s.Put(row, col + static_cast<int>(k), static_cast<std::uint8_t>(text[k]), colour);
  }
  // The count is capped at the screen width before the cast to int, so a very large count cannot
  // turn negative. On 80 columns, 5 characters written at column 78 ask for column 83 and the
  // cursor stops at 79.
  HostSetCursor(rt, row, col + static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(s.cols()))));
}

// Unlike HostWriteAt, this leaves the cursor where it was; a zero or negative count writes
// nothing.
void HostRepeatChar(Runtime& rt, int row, int col, char character, int count) {
  TextScreen& s = rt.screen();
  const std::uint8_t colour = s.colour_byte();
  for (int k = 0; k < count; ++k) s.Put(row, col + k, static_cast<std::uint8_t>(character), colour);
}

// Positive lines move the contents up, negative ones down, and the rows left vacant are blanked in
// the current colour. The region is clipped to the screen first, so the height compared with lines
// is that of the visible part.
void HostScrollRegion(Runtime& rt, int top, int left, int bottom, int right, int lines) {
  TextScreen& s = rt.screen();
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, s.rows() - 1);
  right = std::min(right, s.cols() - 1);
  if (bottom < top || right < left) return;
  const int height = bottom - top + 1;
  const std::uint8_t colour = s.colour_byte();
  // Zero means clear the whole region, and so does any distance that leaves no row to keep. This
  // also guarantees that the negation further down works on a small number.
  if (lines == 0 || lines >= height || lines <= -height) {
    for (int r = top; r <= bottom; ++r) FillRow(s, r, left, right, ' ', colour);
    return;
  }
  if (lines > 0) {
    for (int r = top; r + lines <= bottom; ++r) CopyRow(s, r + lines, r, left, right);
    for (int r = bottom - lines + 1; r <= bottom; ++r) FillRow(s, r, left, right, ' ', colour);
  } else {
    const int down = -lines;
    // Moving down has to start at the bottom for the same reason: with rows 2 to 6 and lines -2,
    // row 6 takes row 4 first, and rows 2 and 3 end up blank.
    for (int r = bottom; r - down >= top; --r) CopyRow(s, r - down, r, left, right);
    for (int r = top; r < top + down; ++r) FillRow(s, r, left, right, ' ', colour);
  }
}

// The frame string runs clockwise from the top left corner: corners at 0, 2, 4 and 6, edges at 1,
// 3, 5 and 7, and the interior fill at 8. Positions missing from a shorter string are drawn as
// spaces.
void HostDrawBox(Runtime& rt, int top, int left, int bottom, int right, std::string_view frame) {
  TextScreen& s = rt.screen();
  const std::uint8_t colour = s.colour_byte();
  auto ch = [&](std::size_t k) {
    return static_cast<std::uint8_t>(k < frame.size() ? frame[k] : ' ');
  };
  if (bottom >= top && right >= left) {
    s.Put(top, left, ch(0), colour);
    FillRow(s, top, left + 1, right - 1, ch(1), colour);
    s.Put(top, right, ch(2), colour);
    for (int r = top + 1; r < bottom; ++r) {
      s.Put(r, right, ch(3), colour);
      s.Put(r, left, ch(7), colour);
      // Without a ninth character the interior keeps what the screen already shows.
      if (frame.size() > 8) FillRow(s, r, left + 1, right - 1, ch(8), colour);
    }
    // A box one row high consists of its top edge only.
    if (bottom > top) {
      s.Put(bottom, right, ch(4), colour);
      FillRow(s, bottom, left + 1, right - 1, ch(5), colour);
      s.Put(bottom, left, ch(6), colour);
    }
  }
  HostSetCursor(rt, top + 1, left + 1);
}

// Two bytes per cell, character then colour, counted for off-screen cells too: 3 rows by 10
// columns need 60 bytes. HostSaveRegion fills exactly this much, so the caller sizes its buffer
// from here.
void HostRegionSize(Runtime& /*rt*/, const ScreenRegion& region, std::size_t& bytes) {
  bytes = IsInverted(region) ? 0 : Width(region) * Height(region) * 2;
}

void HostSaveRegion(Runtime& rt, const ScreenRegion& region, void* buffer) {
  if (IsInverted(region) || buffer == nullptr) return;
  const TextScreen& s = rt.screen();
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (int r = region.top; r <= region.bottom; ++r) {
    for (int c = region.left; c <= region.right; ++c) {
      // Off-screen cells are still written, as coloured blanks, so that a cell's place in the
      // buffer depends only on the region.
      const bool on = s.Contains(r, c);
      *out++ = on ? s.CharAt(r, c) : ' ';
      *out++ = on ? s.ColourAt(r, c) : kSavedBlankColour;
    }
  }
}

void HostRestoreRegion(Runtime& rt, const ScreenRegion& region, const void* buffer) {
  if (IsInverted(region) || buffer == nullptr) return;
  TextScreen& s = rt.screen();
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  for (int r = region.top; r <= region.bottom; ++r) {
    // The input advances for every cell in the order HostSaveRegion wrote them, so the same region
    // must be passed to both.
    for (int c = region.left; c <= region.right; ++c, in += 2) s.Put(r, c, in[0], in[1]);
  }
}

// The text ends at its first NUL, and both routes flush before returning.
void HostWriteStdout(Runtime& rt, const char* text) {
  if (text == nullptr) return;
  if (std::ostream* out = rt.standard_output()) {
    out->write(text, static_cast<std::streamsize>(std::strlen(text)));
    out->flush();
    return;
  }
  std::cout.flush();  // what the host printed before comes first
  std::fwrite(text, 1, std::strlen(text), stdout);
  std::fflush(stdout);
}

}  // namespace bureau::host
