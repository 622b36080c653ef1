// The emulated text screen: the video memory of a text mode, a cursor and the
// current colour.
//
// Video memory is laid out as on the real hardware: rows one after the other,
// each `cols` cells of two bytes, the character (code page 437) and then its
// colour byte. The colour byte holds the foreground in the low nibble (bit 0
// blue, 1 green, 2 red, 3 bright) and the background in the high nibble
// (bit 4 blue, 5 green, 6 red, 7 blink).
//
// Each machine (machine.h) has one screen. The host's terminal operations draw
// on it, and the editor writes its video memory directly: one screen, two ways
// in.
#ifndef BUREAU_PLATFORM_TEXT_SCREEN_H_
#define BUREAU_PLATFORM_TEXT_SCREEN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bureau::platform {

// The host terminal's colour: bytes 0-2 the foreground's red, green and blue
// parts (0 or 255), byte 3 its flags (32 bright, 64 underline, 128 blink),
// bytes 4-7 the same for the background.
using ColourSetting = std::array<std::uint8_t, 8>;

inline constexpr std::uint8_t kColourFlagBright = 32;
inline constexpr std::uint8_t kColourFlagUnderline = 64;
inline constexpr std::uint8_t kColourFlagBlink = 128;

// The colour byte of a setting. A colour part counts when it is not 0. The
// bright flag of the foreground sets bit 3. Bit 7 is the one attribute bit
// the background has: it is set by the blink flag of either half and by the
// bright flag of the background. The underline flag has no bit of its own:
// underlined text is blue, which the blue part already says.
std::uint8_t ColourByteFromSetting(const ColourSetting& setting);
// The setting of a colour byte: parts of 0 or 255, the foreground's bright
// flag from bit 3, and the foreground's blink flag from bit 7.
ColourSetting SettingFromColourByte(std::uint8_t colour);

class TextScreen {
 public:
  static constexpr int kDefaultRows = 25;
  static constexpr int kDefaultCols = 80;
  static constexpr std::uint8_t kDefaultColour = 0x07;

  TextScreen(int rows = kDefaultRows, int cols = kDefaultCols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Video memory: rows() * cols() cells of two bytes.
  std::uint8_t* video() { return cells_.data(); }
  const std::uint8_t* video() const { return cells_.data(); }
  std::size_t video_bytes() const { return cells_.size(); }
  bool Contains(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < cols_;
  }

  // The cell at (row, col), which must lie on the screen.
  std::uint8_t& CharAt(int row, int col) { return cells_[Offset(row, col)]; }
  std::uint8_t& ColourAt(int row, int col) { return cells_[Offset(row, col) + 1]; }
  std::uint8_t CharAt(int row, int col) const { return cells_[Offset(row, col)]; }
  std::uint8_t ColourAt(int row, int col) const { return cells_[Offset(row, col) + 1]; }
  // Sets a cell when it lies on the screen; ignored otherwise.
  void Put(int row, int col, std::uint8_t ch, std::uint8_t colour);

  // The character bytes of one row; empty for a row off the screen.
  std::string RowText(int row) const;

  int cursor_row = 0;
  int cursor_col = 0;
  // Whether the hardware cursor shows; a terminal that presents the screen
  // hides its own cursor while this is false.
  bool cursor_visible = true;
  ColourSetting colour = SettingFromColourByte(kDefaultColour);
  std::uint8_t colour_byte() const { return ColourByteFromSetting(colour); }

  // Blanks every cell in colour 7, puts the cursor home, shows it and
  // resets the colour.
  void Clear();
  // A screen of a new size, cleared.
  void Resize(int rows, int cols);

 private:
  std::size_t Offset(int row, int col) const {
    return (static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
            static_cast<std::size_t>(col)) * 2;
  }
  int rows_;
  int cols_;
  std::vector<std::uint8_t> cells_;
};

}  // namespace bureau::platform

#endif  // BUREAU_PLATFORM_TEXT_SCREEN_H_
