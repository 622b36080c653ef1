#include "bureau/cp437.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace bureau::app {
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

}  // namespace

std::optional<std::string> Cp437FromUtf8(std::string_view utf8) {
  thread_local Converter to_cp437("CP437", "UTF-8");
  return to_cp437.Convert(utf8);
}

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

}  // namespace bureau::app
