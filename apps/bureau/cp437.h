// Conversion between UTF-8 (the outside world: command lines, terminals,
// UTF-8 text files) and code page 437 (the texts of the library).
#ifndef BUREAU_APP_CP437_H_
#define BUREAU_APP_CP437_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace bureau::app {

// The code page 437 bytes of a UTF-8 text; nullopt when the text is not valid
// UTF-8 or holds a character that code page 437 lacks.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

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

}  // namespace bureau::app

#endif  // BUREAU_APP_CP437_H_
