// The reader of printer code files.
#include "document/printer_codes.h"

#include <algorithm>
#include <charconv>

#include "editor/context.h"

namespace bureau::document {
namespace {

// Turns the text of a printer code file into a PrintSetup, one line at a time. ParsePrintSetup
// cuts out a line, trims it and splits it at the first equals sign; the key then selects a code
// slot, whose value goes through DecodeCode, or a layout number. The first bad line ends the
// reading with its number in the error, and what earlier lines stored stays in the setup.
constexpr std::size_t kPrinterCodeBytes = editor::kPrinterCodeBytes;

// Decodes the escapes of a code value: \e, \r, \n, \t, \f, \0, \\, \xHH.
bool DecodeCode(std::string_view value, std::string& code, std::string& why) {
  code.clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\') {
      if (++i == value.size()) return why = "a lone backslash at the end", false;
      switch (value[i]) {
        case 'e': c = 27; break;
        case 'r': c = 13; break;
        case 'n': c = 10; break;
        case 't': c = 9; break;
        case 'f': c = 12; break;
        case '0': c = 0; break;
        case '\\': c = '\\'; break;
        case 'x': {
          unsigned v = 0;
          const char* first = value.data() + i + 1;
          const char* last = value.data() + std::min(value.size(), i + 3);
          // The end is clamped to the value, so "\x4" leaves a range of one digit, which
          // from_chars accepts; the length test is what refuses it. "\x1B" gives 27.
          if (std::from_chars(first, last, v, 16).ptr != last || last - first != 2) {
            return why = "\\x needs two hex digits", false;
          }
          c = static_cast<char>(v);
          // Leaves i on the second digit; the loop's increment moves past it.
          i += 2;
          break;
        }
        default: return why = std::string("unknown escape \\") + value[i], false;
      }
    }
    // A code field sends 255 as 0, so 255 itself cannot be sent, written
    // as \xff or as the raw byte.
    if (static_cast<unsigned char>(c) == 255) return why = "the byte 255 cannot be sent (write \\0 for a 0)", false;
    code += c;
  }
  // The limit counts decoded bytes: "\x1B" is four characters in the file but one here.
  if (code.size() > kPrinterCodeBytes) return why = "a code holds at most 16 bytes", false;
  return true;
}

// Dropping a trailing carriage return lets CR LF files read like LF ones. Since values are trimmed
// before decoding, a code that begins or ends with a space must spell it \x20.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The code slot a key names: 0 job, k + 1 attribute bit k; -1 for none.
int CodeSlot(std::string_view key, bool& on) {
  static constexpr std::array<std::string_view, 8> kNames = {"", "bold", "underline", "attr2",
                                                             "attr3", "attr4", "attr5", "attr6"};
  if (key == "start" || key == "end") {
    on = key == "start";
    return 0;
  }
  // Starts at 1 because the empty name of slot 0 is a prefix of any key and would let a bare "_on"
  // through as the job code. "underline_off" gives slot 2 with on false.
  for (std::size_t k = 1; k < kNames.size(); ++k) {
    const std::string_view name = kNames[k];
    if (key.size() > name.size() && key.substr(0, name.size()) == name) {
      const std::string_view rest = key.substr(name.size());
      if (rest == "_on" || rest == "_off") {
        on = rest == "_on";
        return static_cast<int>(k);
      }
    }
  }
  return -1;
}

int* LayoutField(PrintSetup& setup, std::string_view key) {
  if (key == "page_length") return &setup.page_length;
  if (key == "top_margin") return &setup.top_margin;
  if (key == "left_margin") return &setup.left_margin;
  if (key == "bottom_margin") return &setup.bottom_margin;
  return nullptr;
}

}  // namespace

bool ParsePrintSetup(std::string_view text, PrintSetup& setup, std::string& error) {
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    // A last line without a line feed has end equal to the size; the clamp keeps the removal
    // within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    const std::string where = "line " + std::to_string(number) + ": ";
    if (eq == std::string_view::npos) return error = where + "expected 'key = value'", false;
    const std::string_view key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    bool on = false;
    if (const int slot = CodeSlot(key, on); slot >= 0) {
      std::string why;
      if (!DecodeCode(value, (on ? setup.on_codes : setup.off_codes)[static_cast<std::size_t>(slot)], why)) {
        return error = where + why, false;
      }
    } else if (int* field = LayoutField(setup, key)) {
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), *field);
      // The pointer test refuses trailing characters, as in "12x"; an empty value fails through
      // ec.
      if (ec != std::errc() || ptr != value.data() + value.size() || *field < 0 || *field > 1000) {
        return error = where + "expected a number from 0 to 1000", false;
      }
    } else {
      return error = where + "unknown key '" + std::string(key) + "'", false;
    }
  }
  return true;
}

}  // namespace bureau::document
