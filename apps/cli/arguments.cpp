/*
 * Converts command-line words to host values, prints host values as text, and cuts a batch line
 * into words. Tests of a word's shape come first and choose one parser, which can then rely on
 * that shape; a word that no test claims becomes a text. A bad word gives an empty result and
 * fills the caller's error string. No state is shared: a batch line is split, its arguments are
 * converted one by one, and the result of the call is formatted.
 */
#include "cli/arguments.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "document/codepage.h"

namespace bureau::app {
namespace {

using host::Value;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// -?digits, -?digits.digits, -?digits., -?.digits
bool LooksNumeric(std::string_view w, bool& is_integer) {
  if (!w.empty() && w[0] == '-') w.remove_prefix(1);
  const auto dot = w.find('.');
  if (dot == std::string_view::npos) {
    is_integer = true;
    return AllDigits(w);
  }
  is_integer = false;
  const std::string_view whole = w.substr(0, dot), frac = w.substr(dot + 1);
  // One side of the dot may be empty, so "5." and ".5" pass while "." alone does not. A second dot
  // ends up in frac and fails its digit test, which leaves 03.10.2025 to the date tests.
  return (whole.empty() || AllDigits(whole)) && (frac.empty() || AllDigits(frac)) &&
         !(whole.empty() && frac.empty());
}

bool LooksLikeDate(std::string_view w) {
  return w.size() == 10 && AllDigits(w.substr(0, 4)) && w[4] == '-' && AllDigits(w.substr(5, 2)) &&
         w[7] == '-' && AllDigits(w.substr(8, 2));
}

// DD.MM.YYYY, as German users write a date.
bool LooksLikeGermanDate(std::string_view w) {
  return w.size() == 10 && AllDigits(w.substr(0, 2)) && w[2] == '.' && AllDigits(w.substr(3, 2)) &&
         w[5] == '.' && AllDigits(w.substr(6, 4));
}

std::optional<Value> ParseNumber(std::string_view w, bool is_integer, std::string& error) {
  const char* first = w.data();
  const char* last = w.data() + w.size();
  if (is_integer) {
    long long v = 0;
    const auto r = std::from_chars(first, last, v);
    // 9223372036854775807 still fits; one more is out of range and falls through to the double.
    if (r.ec == std::errc() && r.ptr == last) return Value::Integer(v);
    // Too large for 64 bits: keep it as a double.
  }
  double d = 0;
  const auto r = std::from_chars(first, last, d);
  // A literal beyond the range of a double, such as a 1 followed by 400 zeros, ends here as an
  // error and not as infinity.
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d)) {
    error = "malformed number '" + std::string(w) + "'";
    return std::nullopt;
  }
  return Value::Real(d);
}

std::optional<Value> ParseDate(std::string_view w, std::string& error) {
  const std::string text = std::string(w.substr(0, 4)) + std::string(w.substr(5, 2)) + std::string(w.substr(8, 2));
  // The shape was matched before the call, so these are digits and stoi cannot throw. For
  // 2008-05-01 the text is 20080501, which gives month 5 and day 1. The day is not compared with
  // the length of its month.
  const int month = std::stoi(text.substr(4, 2));
  const int day = std::stoi(text.substr(6, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) {
    error = "malformed date '" + std::string(w) + "' (month 1-12, day 1-31)";
    return std::nullopt;
  }
  return Value::OfDate(host::Date::FromText(text));
}

std::optional<Value> ParseText(std::string_view utf8, std::string& error) {
  std::string why;
  auto bytes = document::Cp437FromUtf8(utf8, &why);
  if (!bytes) {
    // Within a word of one line its column says all.
    constexpr std::string_view kFirstLine = "line 1, ";
    if (std::string_view(why).substr(0, kFirstLine.size()) == kFirstLine) why.erase(0, kFirstLine.size());
    error = "text '" + std::string(utf8) + "': " + why;
    return std::nullopt;
  }
  return Value::Text(std::move(*bytes));
}

std::string FormatNumber(const host::Number& n) {
  if (n.is_integer) return std::to_string(n.integer);
  if (std::isnan(n.real)) return "NaN";
  if (std::isinf(n.real)) return n.real > 0 ? "Inf" : "-Inf";
  char buf[64];
  // The shortest form of a double fits well within 64 characters, so the error code is not looked
  // at. No terminating zero is written, hence the end at r.ptr. A real 5.0 comes out as 5, just
  // like an integer.
  const auto r = std::to_chars(buf, buf + sizeof buf, n.real);
  return std::string(buf, r.ptr);
}

std::string FormatDate(const host::Date& d) {
  if (d.IsEmpty()) return "";
  const auto t = d.Text();
  const std::string s(t.data(), t.size());
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

}  // namespace

std::optional<Value> ParseArgument(std::string_view word, std::string& error) {
  // Tested before all other forms, so that s:5 and s:nil stay texts.
  if (word.rfind("s:", 0) == 0) return ParseText(word.substr(2), error);
  if (word == "d:") return Value::OfDate(host::Date());
  if (word == "nil") return Value();
  if (EqualsIgnoringCase(word, ".T.")) return Value::Logical(true);
  if (EqualsIgnoringCase(word, ".F.")) return Value::Logical(false);
  bool is_integer = false;
  if (LooksNumeric(word, is_integer)) return ParseNumber(word, is_integer, error);
  if (LooksLikeDate(word)) return ParseDate(word, error);
  if (LooksLikeGermanDate(word)) {
    // Reordered because ParseDate slices at fixed positions: 03.10.2025 becomes 2025-10-03, and an
    // error message quotes that reordered form.
    const std::string iso = std::string(word.substr(6, 4)) + "-" + std::string(word.substr(3, 2)) + "-" +
                            std::string(word.substr(0, 2));
    return ParseDate(iso, error);
  }
  return ParseText(word, error);
}

std::string FormatValue(const Value& value, bool typed) {
  switch (value.kind()) {
    case Value::Kind::kNil: return typed ? "NIL" : "";
    case Value::Kind::kNumber: return (typed ? "N:" : "") + FormatNumber(value.number());
    case Value::Kind::kLogical: return std::string(typed ? "L:" : "") + (value.logical() ? ".T." : ".F.");
    case Value::Kind::kDate: return (typed ? "D:" : "") + FormatDate(value.date());
    case Value::Kind::kText: return (typed ? "C:" : "") + document::Utf8FromCp437(value.text());
    case Value::Kind::kArray: {
      std::string out = typed ? "A:{" : "{";
      bool first = true;
      for (const Value& item : value.array()->items) {
        if (!first) out += ", ";
        first = false;
        // Items take the same typed flag, nested arrays included: 1 and the text a print as
        // A:{N:1, C:a}.
        out += FormatValue(item, typed);
      }
      return out + "}";
    }
  }
  return "";
}

// Pieces that touch form one word: a'b c'd yields "ab cd". After an unclosed quote, words holds
// those finished before it. A blank line succeeds with no words at all, so a caller must rule that
// out before taking the first one.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::string word;
  // Kept apart from whether word is empty, so that '' still yields an empty word.
  bool in_word = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      ++i;
    } else if (c == '\'') {
      const auto end = line.find('\'', i + 1);
      if (end == std::string_view::npos) {
        error = "unclosed ' quote";
        return false;
      }
      word.append(line.substr(i + 1, end - i - 1));
      in_word = true;
      i = end + 1;
    } else if (c == '"') {
      in_word = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        // Only a backslash before a quote or another backslash is dropped; before other characters
        // it stays in the word.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
        word += line[i++];
      }
      if (!closed) {
        error = "unclosed \" quote";
        return false;
      }
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[i + 1];
      in_word = true;
      i += 2;
    } else {
      // A backslash that ends the line has no next character to keep and is taken literally here.
      word += c;
      in_word = true;
      ++i;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return true;
}

}  // namespace bureau::app
