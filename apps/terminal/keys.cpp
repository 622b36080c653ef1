// The key notation and the keyboard codes.
#include "terminal/keys.h"

#include <array>
#include <cctype>
#include <map>

#include "document/codepage.h"

namespace bureau::app {
namespace {

// Turns every form a key arrives in (a byte, a Unicode character, a terminal library name, a
// recorded stream) into one Key of text and code. Printable bytes become a Key directly; every
// other key goes through KeyFromName, so its spelling and code come from a single table. Unicode
// characters from 128 up are first mapped to their code page 437 byte and then follow the byte
// path. The lookup tables are built at first use and only read afterwards, and an input that
// stands for no key gives nullopt, or 0 from KeyCode.
constexpr int kExtended = 256;  // extended keys: 256 + scan code

struct NamedKey {
  std::string name;
  int code;
};

// The scan codes of the letters A-Z on the PC keyboard.
constexpr std::array<int, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                  49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Builds the full list of named keys, each name once. Codes may repeat: Tab and Ctrl-I are both 9,
// Enter and Ctrl-M both 13, so a code alone does not lead back to a name.
std::vector<NamedKey> MakeNamedKeys() {
  std::vector<NamedKey> keys = {
      {"Enter", 13}, {"Esc", 27}, {"Tab", 9}, {"Backspace", 8}, {"Shift-Tab", kExtended + 15},
      {"F11", kExtended + 133}, {"F12", kExtended + 134},
  };
  struct Cursor {
    const char* name;
    int plain, ctrl, alt;
  };
  static constexpr Cursor kCursorKeys[] = {
      {"Up", 72, 141, 152},   {"Down", 80, 145, 160}, {"Left", 75, 115, 155}, {"Right", 77, 116, 157},
      {"Home", 71, 119, 151}, {"End", 79, 117, 159},  {"PgUp", 73, 132, 153}, {"PgDn", 81, 118, 161},
      {"Ins", 82, 146, 162},  {"Del", 83, 147, 163}};
  for (const Cursor& c : kCursorKeys) {
    const std::string name = c.name;
    keys.push_back({name, kExtended + c.plain});
    keys.push_back({"Shift-" + name, kExtended + c.plain});  // the keyboard gave the plain code
    keys.push_back({"Ctrl-" + name, kExtended + c.ctrl});
    keys.push_back({"Alt-" + name, kExtended + c.alt});
  }
  // Only F1 to F10 follow these runs: F1 is 256 + 58 + 1 = 315, Shift-F1 340, Ctrl-F1 350, Alt-F1
  // 360. F11 and F12 stand in the fixed list above, without modified forms.
  for (int k = 1; k <= 10; ++k) {
    const std::string f = "F" + std::to_string(k);
    keys.push_back({f, kExtended + 58 + k});
    keys.push_back({"Shift-" + f, kExtended + 83 + k});
    keys.push_back({"Ctrl-" + f, kExtended + 93 + k});
    keys.push_back({"Alt-" + f, kExtended + 103 + k});
  }
  for (int k = 0; k < 26; ++k) {
    const std::string letter(1, static_cast<char>('A' + k));
    // Ctrl letters are plain control codes (Ctrl-B is 2), while Alt letters are extended keys:
    // Alt-X takes entry 23 of the scan codes, 45, and gives 301.
    keys.push_back({"Ctrl-" + letter, k + 1});
    keys.push_back({"Alt-" + letter, kExtended + kLetterScanCodes[static_cast<std::size_t>(k)]});
  }
  return keys;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: tolower is undefined for the negative values a signed char
  // gives to bytes from 128 up.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Every named key by its name in lower case.
const std::map<std::string, NamedKey>& NamedKeys() {
  static const std::map<std::string, NamedKey> table = [] {
    std::map<std::string, NamedKey> t;
    // The lower-case key is a finished string before emplace moves the NamedKey, so the move
    // cannot empty the name under it. The stored name keeps its capitals, which KeyFromName hands
    // out.
    for (NamedKey& k : MakeNamedKeys()) t.emplace(Lower(k.name), std::move(k));
    return t;
  }();
  return table;
}

// The code point of a UTF-8 text that is one character; 0 otherwise.
char32_t SingleCodePoint(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(utf8[0]);
  // The lead byte alone decides the expected length, and the text must have exactly that many
  // bytes.
  const std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  if (utf8.size() != len) return 0;
  if (len == 1) return b0;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For
  // the bytes C3 BC it leaves 3, and the loop makes (3 << 6) | 0x3C = 0xFC, the letter u with
  // umlaut.
  char32_t c = b0 & (0x3F >> (len - 1));
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[k]) & 0x3F);
  return c;
}

// The code page 437 byte of each Unicode character that has one (bytes 32
// to 255 but 127).
const std::map<char32_t, unsigned char>& Cp437OfCodePoint() {
  static const std::map<char32_t, unsigned char> table = [] {
    std::map<char32_t, unsigned char> t;
    const auto& utf8 = document::Utf8OfEveryCp437Byte();
    for (int b = 32; b < 256; ++b) {
      if (b != 127) t.emplace(SingleCodePoint(utf8[static_cast<std::size_t>(b)]), static_cast<unsigned char>(b));
    }
    return t;
  }();
  return table;
}

// The length of the UTF-8 character that starts with `b`; 0 for a byte
// that starts none.
std::size_t Utf8Length(unsigned char b) {
  if (b < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and bytes from F5 up would lie beyond the last
  // Unicode character, so both count as no start, as do the continuation bytes 80 to BF.
  if (b >= 0xC2 && b < 0xE0) return 2;
  if (b >= 0xE0 && b < 0xF0) return 3;
  if (b >= 0xF0 && b < 0xF5) return 4;
  return 0;
}

}  // namespace

int KeyCode(std::string_view text) {
  if (text.size() == 1) return static_cast<unsigned char>(text[0]);
  // A named key needs at least one character between its brackets, so "<>" gives 0. A lone "<" has
  // already returned its own byte, 60.
  if (text.size() < 3 || text.front() != '<' || text.back() != '>') return 0;
  const auto found = NamedKeys().find(Lower(text.substr(1, text.size() - 2)));
  return found == NamedKeys().end() ? 0 : found->second.code;
}

std::optional<Key> KeyFromName(std::string_view name) {
  const auto found = NamedKeys().find(Lower(name));
  if (found == NamedKeys().end()) return std::nullopt;
  // The text is taken from the table, not from the argument: "ctrl-b" comes back as "<Ctrl-B>"
  // with code 2.
  return Key{"<" + found->second.name + ">", found->second.code};
}

std::optional<Key> KeyFromByte(unsigned char byte) {
  // These bytes must be picked out before the Ctrl range below, or 8, 9, 10 and 13 would come out
  // as Ctrl-H, Ctrl-I, Ctrl-J and Ctrl-M.
  switch (byte) {
    case 8: case 127: return KeyFromName("Backspace");
    case 9: return KeyFromName("Tab");
    case 10: case 13: return KeyFromName("Enter");
    case 27: return KeyFromName("Esc");
    default: break;
  }
  if (byte >= 1 && byte <= 26) return KeyFromName(std::string("Ctrl-") + static_cast<char>('A' + byte - 1));
  // What is left below 32 here is 0 and 28 to 31, which have no name.
  if (byte < 32) return std::nullopt;
  return Key{std::string(1, static_cast<char>(byte)), byte};
}

std::optional<Key> KeyFromCodePoint(char32_t c) {
  // ASCII skips the table, which holds no control characters; Enter, Tab and Esc would otherwise
  // be lost.
  if (c < 128) return KeyFromByte(static_cast<unsigned char>(c));
  const auto& table = Cp437OfCodePoint();
  const auto found = table.find(c);
  if (found == table.end()) return std::nullopt;
  return KeyFromByte(found->second);
}

std::optional<Key> AltKey(char32_t c) {
  // Folds to upper case first, so Alt with x or X gives the same key: 120 - 32 = 88, "Alt-X".
  // Letters outside A to Z, umlauts included, give nullopt.
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c < 'A' || c > 'Z') return std::nullopt;
  return KeyFromName(std::string("Alt-") + static_cast<char>(c));
}

std::optional<Key> KeyFromTerminalName(std::string_view name) {
  static const std::map<std::string_view, std::string_view> kPlain = {
      {"KEY_UP", "Up"},         {"KEY_DOWN", "Down"},       {"KEY_LEFT", "Left"},     {"KEY_RIGHT", "Right"},
      {"KEY_HOME", "Home"},     {"KEY_END", "End"},         {"KEY_PPAGE", "PgUp"},    {"KEY_NPAGE", "PgDn"},
      {"KEY_IC", "Ins"},        {"KEY_DC", "Del"},          {"KEY_BACKSPACE", "Backspace"},
      {"KEY_ENTER", "Enter"},   {"KEY_BTAB", "Shift-Tab"},  {"KEY_SR", "Shift-Up"},   {"KEY_SF", "Shift-Down"},
      {"KEY_SLEFT", "Shift-Left"}, {"KEY_SRIGHT", "Shift-Right"}, {"KEY_SHOME", "Shift-Home"},
      {"KEY_SEND", "Shift-End"},   {"KEY_SPREVIOUS", "Shift-PgUp"}, {"KEY_SNEXT", "Shift-PgDn"},
      {"KEY_SIC", "Shift-Ins"},    {"KEY_SDC", "Shift-Del"},   {"KEY_A1", "Home"},   {"KEY_C1", "End"},
      {"KEY_A3", "PgUp"},          {"KEY_C3", "PgDn"}};
  if (const auto found = kPlain.find(name); found != kPlain.end()) return KeyFromName(found->second);
  // Function keys: KEY_F(n); F13-F24 are the shifted F1-F12 on most terminals.
  if (name.starts_with("KEY_F(") && name.ends_with(")")) {
    // Cuts off the six characters of "KEY_F(" and the closing bracket. Without digits n stays 0,
    // and the lookup of "F0" gives nullopt.
    const std::string_view digits = name.substr(6, name.size() - 7);
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    // Twelve keys per modifier: KEY_F(15) is Shift-F3 and KEY_F(27) is Ctrl-F3. The gaps 23, 24,
    // 35 and 36 would be modified F11 and F12, which have no name; they fall through to names such
    // as "F23" that the table lacks.
    if (n >= 13 && n <= 22) return KeyFromName("Shift-F" + std::to_string(n - 12));
    if (n >= 25 && n <= 34) return KeyFromName("Ctrl-F" + std::to_string(n - 24));
    return KeyFromName("F" + std::to_string(n));
  }
  // Extended names of modified cursor keys: kUP5 is Ctrl-Up; the digit is
  // 1 + shift (1) + alt (2) + ctrl (4); only one modifier has a name here.
  static const std::map<std::string_view, std::string_view> kExtendedNames = {
      {"kUP", "Up"},  {"kDN", "Down"},  {"kLFT", "Left"}, {"kRIT", "Right"}, {"kHOM", "Home"},
      {"kEND", "End"}, {"kPRV", "PgUp"}, {"kNXT", "PgDn"}, {"kIC", "Ins"},    {"kDC", "Del"}};
  if (name.size() >= 3 && name.back() >= '2' && name.back() <= '7') {
    const auto found = kExtendedNames.find(name.substr(0, name.size() - 1));
    if (found == kExtendedNames.end()) return std::nullopt;
    // 2, 3 and 5 each stand for one modifier; 4, 6 and 7 are combinations and yield no key. kLFT5
    // becomes "Ctrl-Left", code 256 + 115 = 371.
    const char* prefix = name.back() == '2' ? "Shift-" : name.back() == '3' ? "Alt-" : name.back() == '5' ? "Ctrl-" : nullptr;
    if (prefix == nullptr) return std::nullopt;
    return KeyFromName(prefix + std::string(found->second));
  }
  return std::nullopt;
}

// Appends to `keys` and leaves what was there. On failure the keys read before the bad place stay
// in it, so a caller that wants all or nothing must drop them itself.
bool ParseKeyStream(std::string_view text, std::vector<Key>& keys, std::string& error) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::string where = "line " + std::to_string(line) + ": ";
    if (b == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (b == '\r') {
      ++i;
      continue;
    }
    if (b == '<') {
      // The doubled bracket is tested before any name is looked for, so "<<Enter>" gives the
      // character "<", then the letters of Enter and ">" as typed characters.
      if (i + 1 < text.size() && text[i + 1] == '<') {
        keys.push_back(Key{"<", '<'});
        i += 2;
        continue;
      }
      const std::size_t close = text.find('>', i + 1);
      // A name may not run over another "<" or a line end. This catches a forgotten ">" where it
      // happened, instead of taking the next key's bracket as the end.
      const std::size_t stop = text.find_first_of("<\n", i + 1);
      if (close == std::string_view::npos || (stop != std::string_view::npos && stop < close)) {
        error = where + "'<' without its '>' (write '<<' for the character '<')";
        return false;
      }
      const std::string_view name = text.substr(i + 1, close - i - 1);
      std::optional<Key> key = KeyFromName(name);
      if (!key) {
        error = where + "unknown key <" + std::string(name) + ">";
        return false;
      }
      keys.push_back(std::move(*key));
      i = close + 1;
      continue;
    }
    const std::size_t len = Utf8Length(b);
    // A character cut off by the end of the text is refused here, so the substr below has its full
    // length.
    if (len == 0 || i + len > text.size()) {
      error = where + "the key stream is not UTF-8";
      return false;
    }
    const std::string_view character = text.substr(i, len);
    const char32_t c = SingleCodePoint(character);
    // Tab is the one character below 32 that may stand raw in a stream; Esc and the Ctrl letters
    // must be written by name. Line breaks never get this far.
    std::optional<Key> key = c == 0 || (c < 32 && c != 9) ? std::nullopt : KeyFromCodePoint(c);
    if (!key) {
      error = where + "no key types '" + std::string(character) + "' (a control character, or one code page 437 lacks)";
      return false;
    }
    keys.push_back(std::move(*key));
    i += len;
  }
  return true;
}

}  // namespace bureau::app
