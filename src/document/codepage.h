// Conversion between UTF-8 (the outside world: command lines, terminals,
// UTF-8 text files) and code page 437 (the texts of the library).
#ifndef BUREAU_DOCUMENT_CODEPAGE_H_
#define BUREAU_DOCUMENT_CODEPAGE_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bureau::document {

// The code page 437 bytes of a UTF-8 text; nullopt when the text is not valid
// UTF-8 or holds a character that code page 437 lacks.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

// Turns UTF-8 into code page 437, piece by piece, keeping track of where it
// is (line, column in characters, byte offset) so that a failure can say
// where. Every character with a code page 437 form becomes that byte; so
// does the screen glyph of a low byte where the byte is harmless in a text:
// ☺ ☻ ♥ ♣ ♠ ► ◄ ‼ ¶ § ▬ ↨ ↓ ∟ ↔ ▲ ▼ ⌂ (bytes 1-3, 5, 6, 16, 17, 19-23, 25,
// 28-31, 127). The glyphs of the bytes that steer a text, a screen or a
// printer (0, 4, 7-15, 18, 24, 26, 27) have no form. A byte-order mark at
// the very start is dropped.
//
// With transliteration a character without a form becomes its nearest
// code page 437 text ("-" for a dash, plain quotes for typographic ones,
// "EUR" for the euro sign, letters without their accents), or "?", and is
// counted. Without it, the first such character stops the conversion.
class Cp437Encoder {
 public:
  explicit Cp437Encoder(bool transliterate = false) : transliterate_(transliterate) {}

  // Appends the code page 437 form of the next piece of UTF-8 to `out`. A
  // character cut at the piece's end waits for the next piece. False, with
  // error() set, at the first byte that is no UTF-8 or, without
  // transliteration, the first character without a form; what came before
  // it has been appended.
  bool Feed(std::string_view utf8, std::string& out);
  // Ends the text: false when it ended inside a character.
  bool Finish();

  // Where the failure was and what, e.g. "line 2, column 7 (byte 19): the
  // character '–' (U+2013) has no code page 437 form".
  const std::string& error() const { return error_; }
  // How many characters were transliterated.
  std::size_t replacements() const { return replacements_; }

 private:
  bool Fail(std::string what);
  void Advance(char32_t c);

  bool transliterate_;
  std::string held_;  // the start of a character cut by the piece's end
  std::string error_;
  std::size_t replacements_ = 0;
  std::size_t line_ = 1, column_ = 1, offset_ = 0;
  bool after_cr_ = false;
  bool started_ = false;
};

// The code page 437 bytes of a UTF-8 text; nullopt, with `error` telling
// where and why when asked for, when the text is not valid UTF-8 or holds a
// character without a form (see Cp437Encoder).
std::optional<std::string> Cp437FromUtf8(std::string_view utf8, std::string* error);

// The UTF-8 form of code page 437 bytes. Every byte has a character; bytes
// below 32 and 127 stay the control characters they are in ASCII.
std::string Utf8FromCp437(std::string_view cp437);

// The UTF-8 form of each of the 256 code page 437 bytes, made once.
const std::array<std::string, 256>& Utf8OfEveryCp437Byte();

// What each code page 437 byte looks like on a text-mode screen, in UTF-8:
// bytes 1-31 and 127 are the screen's glyphs (smiling faces, card suits,
// arrows, the house), byte 0 is a blank; every other byte is as in
// Utf8OfEveryCp437Byte. For showing cells and stored texts to a person,
// never for text files, where bytes 1-31 keep their control meaning.
const std::array<std::string, 256>& DisplayGlyphOfEveryCp437Byte();

// The UTF-8 form of code page 437 bytes for a terminal: bytes 0-31 and 127
// as their screen glyphs, but for the tab, the line feed and a carriage
// return before a line feed, which keep laying out the lines. No control
// byte but those reaches the terminal.
std::string DisplayUtf8FromCp437(std::string_view cp437);

// Whether byte k of the text stays itself on a terminal (see
// DisplayUtf8FromCp437): a tab, a line feed, a carriage return before one.
inline bool LaysOutLines(std::string_view cp437, std::size_t k) {
  const char c = cp437[k];
  return c == '\t' || c == '\n' || (c == '\r' && k + 1 < cp437.size() && cp437[k + 1] == '\n');
}

}  // namespace bureau::document

#endif  // BUREAU_DOCUMENT_CODEPAGE_H_
