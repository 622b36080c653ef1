// Keys as scripts see them: a printable key is its one code page 437
// character, any other key its name in angle brackets ("<Enter>",
// "<Ctrl-B>", "<F10>"). The same notation spells recorded key streams for
// headless runs ("Hallo<Enter>", "<<" for a literal "<"). Each key also has
// the numeric code the old PC keyboard gave for it.
#ifndef BUREAU_APP_KEYS_H_
#define BUREAU_APP_KEYS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bureau::app {

struct Key {
  std::string text;  // one code page 437 byte, or "<Name>"
  int code = 0;      // the keyboard code: see KeyCode
  bool operator==(const Key&) const = default;
};

// The keyboard code of a key in the notation: a character its byte (32-255),
// Enter 13, Esc 27, Tab 9, Backspace 8, Ctrl-A..Ctrl-Z 1-26, and every other
// key 256 plus the keyboard's scan code (F1 315, Up 328, Alt-X 301, ...).
// A shifted cursor key gives the code of the plain one. 0 for a name the
// keyboard had no code for.
int KeyCode(std::string_view text);

// The key a name stands for ("Enter", "ctrl-b", "F10"; any case), written
// as the notation writes it; nullopt for no known key.
std::optional<Key> KeyFromName(std::string_view name);

// The key of one code page 437 character: a printable byte is itself; the
// control bytes that keys send (Tab, Enter, Esc, Backspace, Ctrl letters)
// are named. nullopt for a byte no key sends.
std::optional<Key> KeyFromByte(unsigned char byte);

// The key a terminal reports by a Unicode character (a UTF-8 terminal's
// umlauts become code page 437); nullopt for one code page 437 lacks.
std::optional<Key> KeyFromCodePoint(char32_t c);

// The key of a letter typed with Alt (the terminal sends Esc and the
// letter); nullopt when `c` is no letter.
std::optional<Key> AltKey(char32_t c);

// The key the terminal library reports by its name for a function key
// ("KEY_UP", "KEY_F(3)", "KEY_SR" for Shift-Up, "kLFT5" for Ctrl-Left);
// nullopt for one scripts have no name for.
std::optional<Key> KeyFromTerminalName(std::string_view name);

// Splits a key stream in the notation into keys. Line breaks are ignored,
// so a stream may be spread over lines ("<Enter>" is the Enter key), and
// text is UTF-8. False, with `error` naming the place, for an unknown name,
// an unclosed "<" or a character code page 437 lacks.
bool ParseKeyStream(std::string_view text, std::vector<Key>& keys, std::string& error);

}  // namespace bureau::app

#endif  // BUREAU_APP_KEYS_H_
