// Showing the emulated text screen on a terminal: the cells that changed
// since the last picture are sent, the cursor follows the screen's, and a
// terminal smaller than the screen gets a message instead. The terminal is
// behind the small Surface interface, so this logic runs without one.
#ifndef BUREAU_APP_SCREEN_PAINTER_H_
#define BUREAU_APP_SCREEN_PAINTER_H_

#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/codepage.h"
#include "platform/text_screen.h"

namespace bureau::app {

// What the painter draws on: a grid of character cells, counted from 0.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  // Shows one cell: a code page 437 character in a text-mode colour byte.
  virtual void PutCell(int row, int col, std::uint8_t ch, std::uint8_t colour) = 0;
  // Blanks the whole surface.
  virtual void Clear() = 0;
  // Writes a UTF-8 text from (row, col) in the terminal's plain colours.
  virtual void PutText(int row, int col, const std::string& utf8) = 0;
  // Puts the cursor at (row, col) and shows it, or hides it.
  virtual void SetCursor(int row, int col, bool visible) = 0;
  // Sends what was drawn.
  virtual void Flush() = 0;
};

// Paints a text screen on a surface, sending only the cells that differ
// from what the surface shows.
class ScreenPainter {
 public:
  explicit ScreenPainter(Surface& surface) : surface_(surface) {}

  // Brings the surface up to the screen. A surface smaller than the screen
  // shows SmallTerminalMessage instead, and the next paint that fits draws
  // everything again. Returns false while the surface is too small.
  bool Paint(const platform::TextScreen& screen);

  // Forgets what the surface shows (after a resize, or when something else
  // wrote to it): the next paint draws every cell.
  void Invalidate() { shown_.clear(); }

  // Cells sent to the surface so far.
  std::size_t cells_sent() const { return cells_sent_; }

 private:
  Surface& surface_;
  std::vector<std::uint8_t> shown_;  // the video bytes the surface shows
  int shown_rows_ = 0, shown_cols_ = 0;
  bool message_shown_ = false;
  std::size_t cells_sent_ = 0;
};

// The lines shown on a terminal of rows x cols that cannot hold the screen.
std::vector<std::string> SmallTerminalMessage(int rows, int cols, int need_rows, int need_cols);

// A surface in memory, for headless runs and tests: the cells it was given
// and the texts written, without a terminal.
class MemorySurface final : public Surface {
 public:
  MemorySurface(int rows, int cols) { Resize(rows, cols); }
  // The cells point into the surface's own texts: not to be copied.
  MemorySurface(const MemorySurface&) = delete;
  MemorySurface& operator=(const MemorySurface&) = delete;
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t colour) override;
  void Clear() override;
  void PutText(int row, int col, const std::string& utf8) override;
  void SetCursor(int row, int col, bool visible) override;
  void Flush() override { ++flushes_; }

  // A terminal window that changed its size: cleared, as terminals do.
  void Resize(int rows, int cols);
  // Row `row` as UTF-8 (cells shown by their display glyphs, texts as
  // written), without trailing blanks.
  std::string RowText(int row) const;
  std::uint8_t ColourAt(int row, int col) const;
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  bool cursor_visible() const { return cursor_visible_; }
  int flushes() const { return flushes_; }

 private:
  int rows_ = 0, cols_ = 0;
  // The UTF-8 of each cell: a glyph of the code page table, or the cell's
  // own text in texts_ (what PutText wrote). A key press puts a row of
  // cells, which then costs no string copies.
  static const std::string& Blank();
  const std::array<std::string, 256>* glyph_table_ = &document::DisplayGlyphOfEveryCp437Byte();
  std::vector<const std::string*> glyphs_;
  std::vector<std::string> texts_;
  std::vector<std::uint8_t> colours_;
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = true;
  int flushes_ = 0;
};

// The screen as UTF-8 text, one line per row without trailing blanks, each
// ended by "\n"; with `ansi` the colours as ANSI escape sequences too.
std::string DumpScreen(const platform::TextScreen& screen, bool ansi);

}  // namespace bureau::app

#endif  // BUREAU_APP_SCREEN_PAINTER_H_
