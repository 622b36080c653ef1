/*
 * Converts between the host's eight-byte colour settings and one-byte video colours, and manages
 * the cell buffer of the screen. The constructor and Resize both finish through Clear, so a new
 * size discards the old contents and leaves blanks in the default colour. Put ignores positions
 * off the screen.
 */
#include "platform/text_screen.h"

namespace bureau::platform {
namespace {

// Colour bits of one half of the colour byte, lowest first.
constexpr std::uint8_t kBlue = 1;
constexpr std::uint8_t kGreen = 2;
constexpr std::uint8_t kRed = 4;
constexpr std::uint8_t kIntense = 8;

// The parts run red, green, blue but the bits run the other way: {255, 0, 255} gives 4 | 1 = 5.
std::uint8_t NibbleFromParts(const std::uint8_t* parts) {
  std::uint8_t nibble = 0;
  if (parts[0] != 0) nibble |= kRed;
  if (parts[1] != 0) nibble |= kGreen;
  if (parts[2] != 0) nibble |= kBlue;
  return nibble;
}

void PartsFromNibble(std::uint8_t nibble, std::uint8_t* parts) {
  parts[0] = (nibble & kRed) ? 255 : 0;
  parts[1] = (nibble & kGreen) ? 255 : 0;
  parts[2] = (nibble & kBlue) ? 255 : 0;
}

}  // namespace

std::uint8_t ColourByteFromSetting(const ColourSetting& s) {
  std::uint8_t fg = NibbleFromParts(&s[0]);
  std::uint8_t bg = NibbleFromParts(&s[4]);
  if (s[3] & kColourFlagBright) fg |= kIntense;
  // Blink and a bright background share bit 7, so the way back yields foreground blink for either:
  // red on blue with s[7] = 32 gives 0x94, which reads back with s[3] = 128.
  if ((s[3] & kColourFlagBlink) || (s[7] & (kColourFlagBlink | kColourFlagBright))) bg |= kIntense;
  return static_cast<std::uint8_t>(bg << 4 | fg);
}

ColourSetting SettingFromColourByte(std::uint8_t colour) {
  ColourSetting s{};
  PartsFromNibble(colour & 0x0F, &s[0]);
  PartsFromNibble(colour >> 4, &s[4]);
  if (colour & 0x08) s[3] |= kColourFlagBright;
  if (colour & 0x80) s[3] |= kColourFlagBlink;
  return s;
}

TextScreen::TextScreen(int rows, int cols) : rows_(0), cols_(0) { Resize(rows, cols); }

void TextScreen::Put(int row, int col, std::uint8_t ch, std::uint8_t colour_value) {
  if (!Contains(row, col)) return;
  const std::size_t at = Offset(row, col);
  cells_[at] = ch;
  cells_[at + 1] = colour_value;
}

std::string TextScreen::RowText(int row) const {
  std::string out;
  if (row < 0 || row >= rows_) return out;
  out.resize(static_cast<std::size_t>(cols_));
  for (int c = 0; c < cols_; ++c) out[static_cast<std::size_t>(c)] = static_cast<char>(CharAt(row, c));
  return out;
}

void TextScreen::Clear() {
  for (std::size_t i = 0; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = kDefaultColour;
  }
  cursor_row = 0;
  cursor_col = 0;
  cursor_visible = true;
  colour = SettingFromColourByte(kDefaultColour);
}

void TextScreen::Resize(int rows, int cols) {
  rows_ = rows < 1 ? 1 : rows;
  cols_ = cols < 1 ? 1 : cols;
  // Clear walks the buffer by its size, so the cells must exist first.
  cells_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_) * 2, 0);
  Clear();
}

}  // namespace bureau::platform
