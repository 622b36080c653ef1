#include "document/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bureau::document {
namespace {

// One iconv conversion descriptor, opened on first use and kept. A
// descriptor carries the state of the conversion under way, so each thread
// has its own.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv lacks the conversion ") + from + " -> " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The converted text, or nullopt when the input cannot be converted.
  std::optional<std::string> Convert(std::string_view in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    while (src_left > 0) {
      if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
        if (errno != E2BIG) return std::nullopt;
        const std::size_t used = static_cast<std::size_t>(dst - out.data());
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dst_left = out.size() - used;
      }
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
  }

 private:
  iconv_t cd_;
};

// The low bytes whose screen glyph a UTF-8 text may use to stand for them:
// none steers a text, a screen or a printer.
constexpr unsigned char kGlyphBytes[] = {1, 2, 3, 5, 6, 16, 17, 19, 20, 21, 22, 23, 25, 28, 29, 30, 31, 127};

// The code point of a UTF-8 character known to be valid.
char32_t DecodeKnown(std::string_view utf8) {
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[k])); };
  switch (utf8.size()) {
    case 1: return b(0);
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

// Every character above U+007F with a code page 437 byte, in code point
// order, for a binary search.
const std::vector<std::pair<char32_t, char>>& CodePointsToBytes() {
  static const std::vector<std::pair<char32_t, char>> table = [] {
    std::vector<std::pair<char32_t, char>> t;
    for (int b = 128; b < 256; ++b) t.emplace_back(DecodeKnown(Utf8OfEveryCp437Byte()[static_cast<std::size_t>(b)]), static_cast<char>(b));
    for (unsigned char b : kGlyphBytes) t.emplace_back(DecodeKnown(DisplayGlyphOfEveryCp437Byte()[b]), static_cast<char>(b));
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

// The code page 437 byte of a character, or -1.
int ByteOf(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  const auto& table = CodePointsToBytes();
  const auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(c, '\0'),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return it != table.end() && it->first == c ? static_cast<unsigned char>(it->second) : -1;
}

// The nearest code page 437 text of characters that have no byte of their
// own, where the system's transliteration would not do as well.
const char* OwnTransliteration(char32_t c) {
  switch (c) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return "-";
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return "\"";
    case 0x2039: return "<";
    case 0x203A: return ">";
    case 0x20AC: return "EUR";
    case 0x2026: return "...";
    case 0x2022: return "\xF9";  // the bullet as the small bullet operator
    case 0x2122: return "TM";
    case 0x00A9: return "(c)";
    case 0x00AE: return "(R)";
    case 0x00D7: return "x";
    case 0x2190: return "<-";
    case 0x2192: return "->";
    case 0x2191: return "^";
    case 0x00AD: case 0x200B: case 0xFEFF: return "";
    default: break;
  }
  if (c >= 0x2000 && c <= 0x200A) return " ";
  if (c == 0x202F) return " ";
  if (c == 0x0152) return "OE";
  if (c == 0x0153) return "oe";
  if (c == 0x0132) return "IJ";
  if (c == 0x0133) return "ij";
  return nullptr;
}

// The letter without its accents of U+00C0 to U+017F (those code page 437
// lacks; the others never get here).
constexpr std::string_view kLatinBases =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(kLatinBases.size() == 0x180 - 0xC0);

// The system's transliteration of one character into code page 437, when
// it has one that is not a question mark.
std::optional<std::string> SystemTransliteration(std::string_view utf8) {
  thread_local Converter translit("CP437//TRANSLIT", "UTF-8");
  auto out = translit.Convert(utf8);
  if (!out || out->empty() || out->find('?') != std::string::npos) return std::nullopt;
  return out;
}

// "'–' (U+2013)"; the character itself only when it can be shown.
std::string Describe(std::string_view utf8, char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return code;
  return "'" + std::string(utf8) + "' (" + code + ")";
}

// How long the UTF-8 sequence starting with `lead` is; 0 for a byte no
// sequence starts with.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the `n` bytes form a valid sequence: continuation bytes, no
// overlong form, no surrogate, nothing beyond U+10FFFF. `n` may be short of
// the full length: then whether they can still begin one.
bool ValidSoFar(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  for (std::size_t k = 1; k < bytes.size(); ++k) {
    const auto b = static_cast<unsigned char>(bytes[k]);
    if ((b & 0xC0) != 0x80) return false;
    if (k == 1) {
      if (lead == 0xE0 && b < 0xA0) return false;  // overlong
      if (lead == 0xED && b > 0x9F) return false;  // surrogate
      if (lead == 0xF0 && b < 0x90) return false;  // overlong
      if (lead == 0xF4 && b > 0x8F) return false;  // beyond U+10FFFF
    }
  }
  return true;
}

}  // namespace

bool Cp437Encoder::Fail(std::string what) {
  error_ = "line " + std::to_string(line_) + ", column " + std::to_string(column_) + " (byte " +
           std::to_string(offset_ + 1) + "): " + std::move(what);
  return false;
}

void Cp437Encoder::Advance(char32_t c) {
  if (c == '\n' || c == '\r') {
    if (!(c == '\n' && after_cr_)) ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
  after_cr_ = c == '\r';
}

bool Cp437Encoder::Feed(std::string_view piece, std::string& out) {
  if (!error_.empty()) return false;
  std::string joined;
  if (!held_.empty()) {
    joined = held_ + std::string(piece);
    held_.clear();
    piece = joined;
  }
  out.reserve(out.size() + piece.size());
  std::size_t i = 0;
  while (i < piece.size()) {
    const auto lead = static_cast<unsigned char>(piece[i]);
    if (lead < 0x80) {  // the common case, one byte for one
      out += static_cast<char>(lead);
      Advance(lead);
      ++i;
      ++offset_;
      started_ = true;
      continue;
    }
    const std::size_t length = SequenceLength(lead);
    const std::string_view have = piece.substr(i, std::max<std::size_t>(length, 1));
    if (length == 0 || !ValidSoFar(have)) {
      char what[64];
      std::snprintf(what, sizeof what, "not UTF-8 (byte 0x%02X)", static_cast<unsigned>(lead));
      return Fail(what);
    }
    if (have.size() < length) {
      held_ = std::string(have);
      return true;
    }
    const char32_t c = DecodeKnown(have);
    const bool bom = c == 0xFEFF && !started_;
    started_ = true;
    if (!bom) {
      if (const int b = ByteOf(c); b >= 0) {
        out += static_cast<char>(b);
      } else if (!transliterate_) {
        return Fail("the character " + Describe(have, c) + " has no code page 437 form");
      } else {
        if (const char* own = OwnTransliteration(c)) out += own;
        else if (c >= 0xC0 && c < 0x180) out += kLatinBases[c - 0xC0];
        else out += SystemTransliteration(have).value_or("?");
        ++replacements_;
      }
      Advance(c);
    }
    i += length;
    offset_ += length;
  }
  return true;
}

bool Cp437Encoder::Finish() {
  if (!error_.empty()) return false;
  if (held_.empty()) return true;
  return Fail("the text ends inside a UTF-8 character");
}

std::optional<std::string> Cp437FromUtf8(std::string_view utf8, std::string* error) {
  Cp437Encoder encoder;
  std::string out;
  if (encoder.Feed(utf8, out) && encoder.Finish()) return out;
  if (error != nullptr) *error = encoder.error();
  return std::nullopt;
}

std::optional<std::string> Cp437FromUtf8(std::string_view utf8) { return Cp437FromUtf8(utf8, nullptr); }

std::string Utf8FromCp437(std::string_view cp437) {
  thread_local Converter to_utf8("UTF-8", "CP437");
  // Every code page 437 byte has a UTF-8 form, so this cannot fail.
  return to_utf8.Convert(cp437).value_or(std::string());
}

const std::array<std::string, 256>& Utf8OfEveryCp437Byte() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = Utf8FromCp437(std::string(1, static_cast<char>(b)));
    return t;
  }();
  return table;
}

const std::array<std::string, 256>& DisplayGlyphOfEveryCp437Byte() {
  // The glyphs of bytes 0-31, as the screen's character generator draws them.
  static constexpr const char* kLowGlyphs[32] = {
      " ",            "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
      "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
      "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
      "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC"};
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t = Utf8OfEveryCp437Byte();
    for (std::size_t b = 0; b < 32; ++b) t[b] = kLowGlyphs[b];
    t[127] = "\u2302";
    return t;
  }();
  return table;
}

std::string DisplayUtf8FromCp437(std::string_view cp437) {
  const auto& glyphs = DisplayGlyphOfEveryCp437Byte();
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (std::size_t k = 0; k < cp437.size(); ++k) {
    if (LaysOutLines(cp437, k)) out += cp437[k];
    else out += glyphs[static_cast<unsigned char>(cp437[k])];
  }
  return out;
}

}  // namespace bureau::document
