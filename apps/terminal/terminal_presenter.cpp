// The presenter on a real terminal, over ncursesw: code page 437 glyphs as
// Unicode, the sixteen text-mode colours as far as the terminal has them,
// and the keys decoded to the key notation.
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "document/codepage.h"
#include "terminal/terminal_presenter.h"

namespace bureau::app {
namespace {

// The curses colour of each text-mode colour number 0-7 (bit 0 blue, bit 1
// green, bit 2 red).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How many colours the terminal shows.
enum class ColourMode { kMonochrome, kEight, kSixteen };

// How light a text-mode colour 0-7 looks, 0-100.
int Lightness(int colour) { return (colour & 4 ? 30 : 0) + (colour & 2 ? 59 : 0) + (colour & 1 ? 11 : 0); }

// The first code point of a UTF-8 text.
wchar_t FirstCodePoint(const std::string& utf8) {
  if (utf8.empty()) return L' ';
  const auto b0 = static_cast<unsigned char>(utf8[0]);
  if (b0 < 0x80) return static_cast<wchar_t>(b0);
  const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  wchar_t c = b0 & (0x3F >> (len - 1));
  for (std::size_t k = 1; k < len && k < utf8.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[k]) & 0x3F);
  return c;
}

// Makes sure the character type locale speaks UTF-8, as the glyphs and the
// typed umlauts are sent and read that way.
void UseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

class CursesSurface final : public Surface {
 public:
  CursesSurface() {
    const auto& glyphs = document::DisplayGlyphOfEveryCp437Byte();
    for (std::size_t b = 0; b < 256; ++b) glyph_[b] = FirstCodePoint(glyphs[b]);
  }

  void SetUp() {
    if (has_colors() && start_color() == OK) {
      // Pair 0 shows light grey on black, the screen's everyday colour.
      assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      if (COLORS >= 16 && COLOR_PAIRS >= 128) mode_ = ColourMode::kSixteen;
      else if (COLORS >= 8 && COLOR_PAIRS >= 64) mode_ = ColourMode::kEight;
    }
    const int fgs = mode_ == ColourMode::kSixteen ? 16 : 8;
    if (mode_ == ColourMode::kMonochrome) return;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < fgs; ++fg) {
        const short pair = Pair(fg, bg);
        if (pair == 0) continue;
        const short fore = static_cast<short>(kCursesColour[fg & 7] + (fg & 8 ? 8 : 0));
        init_pair(pair, fore, kCursesColour[bg]);
      }
    }
  }

  int rows() const override { return LINES; }
  int cols() const override { return COLS; }

  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t colour) override {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    Style(colour, attrs, pair);
    const wchar_t text[2] = {glyph_[ch], L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    // Writing the cell without moving the cursor: the bottom right cell
    // would otherwise scroll or fail.
    mvwadd_wchnstr(stdscr, row, col, &cell, 1);
  }
  void Clear() override { werase(stdscr); }
  void PutText(int row, int col, const std::string& utf8) override {
    mvwaddnstr(stdscr, row, col, utf8.c_str(), -1);
  }
  void SetCursor(int row, int col, bool visible) override {
    if (visible) wmove(stdscr, row, col);
    curs_set(visible ? 1 : 0);
  }
  void Flush() override { wrefresh(stdscr); }

 private:
  // The pair number of a foreground and background; white (7) on black is
  // pair 0.
  short Pair(int fg, int bg) const {
    const int fgs = mode_ == ColourMode::kSixteen ? 16 : 8;
    return static_cast<short>((fg ^ 7) + fgs * bg);
  }

  void Style(std::uint8_t colour, attr_t& attrs, short& pair) const {
    const int fg = colour & 0x0F, bg = (colour >> 4) & 0x07;
    if (colour & 0x80) attrs |= A_BLINK;
    switch (mode_) {
      case ColourMode::kSixteen:
        pair = Pair(fg, bg);
        break;
      case ColourMode::kEight:
        pair = Pair(fg & 7, bg);
        if (fg & 8) attrs |= A_BOLD;
        break;
      case ColourMode::kMonochrome:
        // Light on dark is plain, dark on light reversed, a bright
        // foreground highlighted, a blue or cyan one underlined (as the
        // monochrome adapter underlined blue).
        if (fg & 8) attrs |= A_BOLD;
        if (((fg & 7) == 1 || (fg & 7) == 3) && (fg & 7) != bg) attrs |= A_UNDERLINE;
        if (Lightness(bg) > Lightness(fg & 7)) attrs |= A_REVERSE;
        break;
    }
  }

  wchar_t glyph_[256];
  ColourMode mode_ = ColourMode::kMonochrome;
};

using Clock = std::chrono::steady_clock;

class TerminalPresenter final : public Presenter {
 public:
  explicit TerminalPresenter(volatile std::sig_atomic_t& stop) : stop_(stop), painter_(surface_) {}
  ~TerminalPresenter() override { Close(); }

  void Present(const platform::TextScreen& screen) override {
    Open();
    FollowResize();
    painter_.Paint(screen);
  }

  std::optional<Key> ReadKey(const platform::TextScreen& screen, int timeout_ms) override {
    Open();
    FollowResize();
    bool fits = painter_.Paint(screen);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    int quick_failures = 0;
    while (stop_ == 0) {
      int wait = 100;  // a while between looks at `stop`
      if (timeout_ms >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        wait = static_cast<int>(std::min<long long>(left, wait));
      }
      const auto asked = Clock::now();
      wtimeout(stdscr, wait);
      wint_t c = 0;
      const int kind = wget_wch(stdscr, &c);
      if (kind == ERR) {
        // A terminal that is gone answers at once, again and again.
        const bool quick = Clock::now() - asked < std::chrono::milliseconds(wait / 2);
        quick_failures = quick ? quick_failures + 1 : 0;
        if (quick_failures > 50) {
          stop_ = SIGHUP;
          return std::nullopt;
        }
        continue;
      }
      quick_failures = 0;
      if (kind == KEY_CODE_YES && c == KEY_RESIZE) {
        painter_.Invalidate();
        fits = painter_.Paint(screen);
        continue;
      }
      std::optional<Key> key = Decode(kind, c);
      // While the terminal is too small the keys wait for a resize.
      if (key && fits) return key;
    }
    return std::nullopt;
  }

  void Close() override {
    if (screen_ == nullptr) return;
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }

 private:
  void Open() {
    if (screen_ != nullptr) return;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      throw std::runtime_error("no terminal to show the screen on (standard input and output must be one; "
                               "headless runs take --keys FILE)");
    }
    UseUtf8Locale();
    std::fflush(stdout);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) throw std::runtime_error("cannot use this terminal (is TERM set?)");
    set_term(screen_);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    set_escdelay(25);
    // Ctrl-S and Ctrl-Q are keys here, not flow control; endwin restores
    // the shell's setting.
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
      modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
      tcsetattr(STDIN_FILENO, TCSANOW, &modes);
      def_prog_mode();  // kept for the return from a suspension (Ctrl-Z)
    }
    surface_.SetUp();
    painter_.Invalidate();
  }

  // Takes a new window size over at once: the terminal library learns of
  // it only when it reads a key, and a script that presents without
  // reading keys would paint for the old size.
  void FollowResize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
    if (!is_term_resized(size.ws_row, size.ws_col)) return;
    resize_term(size.ws_row, size.ws_col);
    painter_.Invalidate();
  }

  // The key of what the terminal library read; nullopt for none scripts
  // know.
  std::optional<Key> Decode(int kind, wint_t c) {
    if (kind == KEY_CODE_YES) {
      const char* name = keyname(static_cast<int>(c));
      return name != nullptr ? KeyFromTerminalName(name) : std::nullopt;
    }
    if (c == 27) {
      // Alt and a letter arrive as Esc and the letter.
      wtimeout(stdscr, 30);
      wint_t next = 0;
      const int next_kind = wget_wch(stdscr, &next);
      if (next_kind == OK) {
        if (std::optional<Key> alt = AltKey(static_cast<char32_t>(next))) return alt;
        unget_wch(static_cast<wchar_t>(next));
      } else if (next_kind == KEY_CODE_YES) {
        ungetch(static_cast<int>(next));
      }
      return KeyFromName("Esc");
    }
    return KeyFromCodePoint(static_cast<char32_t>(c));
  }

  volatile std::sig_atomic_t& stop_;
  SCREEN* screen_ = nullptr;
  CursesSurface surface_;
  ScreenPainter painter_;
};

}  // namespace

std::unique_ptr<Presenter> NewTerminalPresenter(volatile std::sig_atomic_t& stop) {
  return std::make_unique<TerminalPresenter>(stop);
}

}  // namespace bureau::app
