/*
 * Turns CSV and vCard bytes into import items, and addresses back into such bytes. Both readers
 * first bring the input to UTF-8, then split it into records or unfolded content lines, and fill
 * one address from each record or card. What cannot be read goes into the ReadReport with its line
 * number; reading goes on after an error in one row or card, so that one run can name several, but
 * a single error makes the whole read return false. The writers keep no state between calls: each
 * returns finished bytes, quoted or escaped so that the readers here get the values back.
 */
#include "addresses/interchange.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace bureau::addresses {
namespace {

// ------------------------------------------------------------ errors

void AddError(ReadReport& report, std::size_t& dropped, std::string message) {
  // Messages over the limit are only counted in the caller's `dropped`; that count reaches the
  // report through CloseErrors and nowhere else.
  if (report.errors.size() < kMaxErrors) report.errors.push_back(std::move(message));
  else ++dropped;
}

// Belongs at the very end of a read, because it appends past the limit: with 23 errors the report
// holds 20 messages and then "and 3 more errors".
void CloseErrors(ReadReport& report, std::size_t dropped) {
  if (dropped > 0) report.errors.push_back("and " + std::to_string(dropped) + " more errors");
}

std::string At(int line) { return "line " + std::to_string(line) + ": "; }

// ------------------------------------------------------------ encodings

// The characters of Windows-1252 bytes 0x80-0x9F (0: none).
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Three bytes are enough for the callers here, since Windows-1252 has no character above 0xFFFF.
// 0xFC takes the middle branch and becomes C3 BC; 0x20AC takes the last one and becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int LineOf(std::string_view bytes, std::size_t offset) {
  int line = 1;
  for (std::size_t k = 0; k < offset && k < bytes.size(); ++k) {
    if (bytes[k] == '\n' || (bytes[k] == '\r' && (k + 1 >= bytes.size() || bytes[k + 1] != '\n'))) ++line;
  }
  return line;
}

std::string Hex(unsigned char c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[c >> 4] + kDigits[c & 15];
}

// The text of the file as UTF-8, its encoding in the report; false with an
// error naming the line when the bytes are no text of either encoding.
bool DecodeText(std::string_view bytes, ReadReport& report, std::string& text, bool utf8_only) {
  // Tested before anything else: FF and FE are also characters of Windows-1252, so the mark itself
  // would not stop the decoding further down.
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    report.errors.push_back(At(1) + "the file is UTF-16; save it as UTF-8" +
                            std::string(utf8_only ? "" : " or Windows-1252"));
    return false;
  }
  // The mark has to go, or it would become part of the first column name or of the first BEGIN. It
  // holds no line end, so the line numbers stay right.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (const std::size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
    report.errors.push_back(At(LineOf(bytes, zero)) + "a zero byte: this is no text file (UTF-16?)");
    return false;
  }
  std::size_t bad = 0;
  // Plain ASCII leaves here too and is reported as UTF-8. Otherwise `bad` is the offset of the
  // offending byte, which the messages and the test for mixed encodings below rely on.
  if (!FindBadUtf8(bytes, bad)) {
    report.encoding = "UTF-8";
    text.assign(bytes);
    return true;
  }
  const std::string where = At(LineOf(bytes, bad)) + "byte " + Hex(static_cast<unsigned char>(bytes[bad]));
  if (utf8_only) {
    report.errors.push_back(where + " is not UTF-8");
    return false;
  }
  // UTF-8 characters before the bad byte: a file of two encodings, which
  // no reading would get right.
  bool has_utf8 = false;
  for (std::size_t k = 0; k < bad && !has_utf8; ++k) has_utf8 = static_cast<unsigned char>(bytes[k]) >= 0x80;
  if (has_utf8) {
    report.errors.push_back(where + " is not UTF-8, but the lines before are: the file mixes encodings");
    return false;
  }
  report.encoding = "Windows-1252";
  text.clear();
  // The extra eighth is a guess at the growth, as characters from 0x80 up take two or three bytes
  // in UTF-8; a wrong guess costs only another allocation.
  text.reserve(bytes.size() + bytes.size() / 8);
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const auto c = static_cast<unsigned char>(bytes[k]);
    // Three ranges: ASCII is copied, 0xA0 to 0xFF have the same number in Unicode and are encoded
    // as they are, and 0x80 to 0x9F go through the table, where 0 marks a byte without a
    // character.
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c >= 0xA0) {
      AppendUtf8(text, c);
    } else if (const std::uint16_t cp = kCp1252High[c - 0x80]; cp != 0) {
      AppendUtf8(text, cp);
    } else {
      report.errors.push_back(At(LineOf(bytes, k)) + "byte " + Hex(c) + " is neither UTF-8 nor Windows-1252");
      return false;
    }
  }
  return true;
}

// ------------------------------------------------------------ CSV

struct CsvRecord {
  // The line the record begins on. A quoted field can spread a record over several lines, and
  // errors found later name this first one.
  int line = 0;
  std::vector<std::string> fields;
};

// Splits the text into records. Line ends: CR LF, LF or CR; inside quotes
// they stay, as LF.
bool SplitCsv(const std::string& text, char sep, std::vector<CsvRecord>& records, ReadReport& report,
              std::size_t& dropped) {
  // False comes back only for a quote that is never closed. A record with stray text after a quote
  // is reported and left out, and the splitting goes on, so the caller has to look at the report's
  // errors as well.
  int line = 1;
  std::size_t k = 0;
  const std::size_t n = text.size();
  while (k < n) {
    CsvRecord record;
    record.line = line;
    std::string field;
    bool bad = false;
    while (true) {
      // One turn for each field. The position stands at the first character of the field, and only
      // a quote exactly there opens a quoted field; a quote further on in an unquoted field is
      // kept as text.
      field.clear();
      if (k < n && text[k] == '"') {
        ++k;
        const int opened = line;
        bool closed = false;
        while (k < n) {
          const char c = text[k];
          if (c == '"') {
            // A doubled quote stands for one: "a""b" in the file gives a"b.
            if (k + 1 < n && text[k + 1] == '"') {
              field += '"';
              k += 2;
              continue;
            }
            ++k;
            closed = true;
            break;
          }
          // A break inside quotes belongs to the value, but `line` must still move on, or the
          // numbers of all later records would be too low.
          if (c == '\r' || c == '\n') {
            field += '\n';
            ++line;
            k += (c == '\r' && k + 1 < n && text[k + 1] == '\n') ? 2 : 1;
            continue;
          }
          field += c;
          ++k;
        }
        // The open quote has swallowed the rest of the text, so no further record can be made out.
        // The message names the line the quote was opened on, not the end of the file.
        if (!closed) {
          AddError(report, dropped, At(opened) + "a quoted field is not closed");
          return false;
        }
        // Text such as "abc"def is skipped up to the next separator or line end, so that the
        // following fields and lines are still split in the right places. `bad` limits this to one
        // message for a record.
        if (k < n && text[k] != sep && text[k] != '\r' && text[k] != '\n') {
          if (!bad) AddError(report, dropped, At(line) + "text after the closing quote of a field");
          bad = true;
          while (k < n && text[k] != sep && text[k] != '\r' && text[k] != '\n') ++k;
        }
      } else {
        while (k < n && text[k] != sep && text[k] != '\r' && text[k] != '\n') field += text[k++];
      }
      record.fields.push_back(field);
      // A separator promises another field, even at the end of the text: "a;b;" gives three
      // fields, the last one empty.
      if (k < n && text[k] == sep) {
        ++k;
        continue;
      }
      break;
    }
    if (k < n) {  // a line end
      k += (text[k] == '\r' && k + 1 < n && text[k + 1] == '\n') ? 2 : 1;
      ++line;
    }
    if (bad) continue;
    // Leaves out blank lines and rows of nothing but separators and blanks, like ";;;". The first
    // record that is kept therefore becomes the header.
    bool empty = true;
    for (const std::string& f : record.fields) empty = empty && f.find_first_not_of(" \t") == std::string::npos;
    if (!empty) records.push_back(std::move(record));
  }
  return true;
}

// Counts the candidates outside quotes up to the first line end. Name;"Ort, Land";PLZ has two
// semicolons and no comma that counts, so the answer is ';'.
char FindSeparator(const std::string& text) {
  std::size_t counts[3] = {};
  constexpr char kSeparators[3] = {';', ',', '\t'};
  bool quoted = false;
  for (char c : text) {
    // A doubled quote flips the flag twice and so changes nothing.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\r' || c == '\n') break;
    for (int s = 0; s < 3; ++s) counts[s] += c == kSeparators[s];
  }
  int best = 0;
  // Only a higher count wins, so a tie goes to the earlier candidate; a line with a single column
  // and no separator gives ';'.
  for (int s = 1; s < 3; ++s) {
    if (counts[s] > counts[best]) best = s;
  }
  return kSeparators[best];
}

// Quotes a value only where it needs it: for the separator, a quote or a line break in it, and for
// a blank at either end, which a reader that trims plain fields would lose. The value a"b is
// written as "a""b".
std::string QuoteCsv(std::string_view value, char sep) {
  if (value.find_first_of(std::string{sep, '"', '\r', '\n'}) == std::string_view::npos &&
      (value.empty() || (value.front() != ' ' && value.back() != ' '))) {
    return std::string(value);
  }
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// ------------------------------------------------------------ vCard

// Escapes a text value: backslash, comma, semicolon, line breaks.
std::string EscapeVcard(std::string_view value) {
  std::string out;
  for (std::size_t k = 0; k < value.size(); ++k) {
    const char c = value[k];
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      // CR LF becomes a single \n, so the LF after the CR is skipped; otherwise one line break
      // would come back as two.
      out += "\\n";
      if (k + 1 < value.size() && value[k + 1] == '\n') ++k;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Splits a value at unescaped `sep` and unescapes the parts.
std::vector<std::string> SplitVcard(std::string_view value, char sep) {
  // Starting with one empty part means that the result is never empty, so callers may take element
  // 0 without a test. "a;" gives "a" and an empty part.
  std::vector<std::string> parts(1);
  for (std::size_t k = 0; k < value.size(); ++k) {
    const char c = value[k];
    // Splitting and unescaping have to happen in the same pass: an escaped separator becomes text
    // here, and once unescaped it could not be told from a real one. A backslash at the very end
    // has nothing to escape and stays as it is.
    if (c == '\\' && k + 1 < value.size()) {
      const char e = value[++k];
      parts.back() += (e == 'n' || e == 'N') ? '\n' : e;
    } else if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Works for a value that is not a list. The zero byte as separator never matches, because
// DecodeText refuses text that holds one, and so element 0 is the whole value.
std::string Unescape(std::string_view value) { return SplitVcard(value, '\0')[0]; }

// Appends one content line, folded: no line longer than 75 bytes, a fold
// never inside a UTF-8 character.
void AddLine(std::string& out, std::string_view line) {
  // A line of 150 ASCII bytes comes out as 75 bytes, then a blank and 74 bytes, then a blank and 1
  // byte. ReadVcards joins the pieces by taking away the one blank.
  std::size_t width = 75;
  while (line.size() > width) {
    // line[cut] would be the first byte of the next piece. While it is a continuation byte the cut
    // moves back, so a character that does not fit goes to the next line whole.
    std::size_t cut = width;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    width = 74;  // the blank that continues the line counts
  }
  out.append(line);
  out += "\r\n";
}

// One content line as ParseProperty leaves it. The value is still escaped, since it depends on the
// property whether it is split at ';', at ',' or not at all. Parameters other than TYPE and
// ENCODING are not kept.
struct Property {
  int line = 0;
  std::string name;                  // upper case, without a group
  std::vector<std::string> types;    // TYPE parameters, lower case
  std::string encoding;              // ENCODING parameter, upper case
  std::string value;
};

// Changes ASCII letters only and does not depend on the locale, so the bytes of UTF-8 characters
// pass unchanged; Lower does the same.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

std::string Lower(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return u;
}

// Expects a line that is already unfolded and without its line end. On false `why` holds the
// reason, without the line number, which the caller adds; `p` is then not to be used.
bool ParseProperty(std::string_view text, int line, Property& p, std::string& why) {
  // The name and the parameters end at the first colon outside quotes.
  bool quoted = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '"') quoted = !quoted;
    else if (text[k] == ':' && !quoted) {
      colon = k;
      break;
    }
  }
  if (colon == std::string_view::npos) {
    why = "no ':' in the line";
    return false;
  }
  p = Property();
  p.line = line;
  p.value.assign(text.substr(colon + 1));
  std::string_view head = text.substr(0, colon);
  std::vector<std::string_view> parts;
  quoted = false;
  std::size_t from = 0;
  // Runs one step past the end so that the last part is pushed as well. For that reason parts[0]
  // exists even when nothing stands before the colon.
  for (std::size_t k = 0; k <= head.size(); ++k) {
    if (k < head.size() && head[k] == '"') quoted = !quoted;
    if (k == head.size() || (head[k] == ';' && !quoted)) {
      parts.push_back(head.substr(from, k - from));
      from = k + 1;
    }
  }
  std::string_view name = parts[0];
  // Drops a group in front of the name: "item1.TEL" is read as TEL.
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  if (name.empty()) {
    why = "a property without a name";
    return false;
  }
  p.name = Upper(name);
  for (std::size_t k = 1; k < parts.size(); ++k) {
    std::string_view param = parts[k];
    const std::size_t eq = param.find('=');
    std::string key = Upper(param.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : std::string(param.substr(eq + 1));
    if (eq == std::string_view::npos) {  // vCard 2.1: a bare type
      value = key;
      key = "TYPE";
    }
    // The quotes go before the list is split, so TYPE="voice,cell" gives the same two types as
    // TYPE=voice,cell.
    std::string plain;
    for (char c : value) {
      if (c != '"') plain += c;
    }
    if (key == "TYPE") {
      for (const std::string& t : SplitVcard(plain, ',')) p.types.push_back(Lower(t));
    } else if (key == "ENCODING") {
      p.encoding = Upper(plain);
    }
  }
  return true;
}

// The types are stored in lower case, so `type` has to be given in lower case too.
bool HasType(const Property& p, std::string_view type) {
  for (const std::string& t : p.types) {
    if (t == type) return true;
  }
  return false;
}

// Gives back a view into the argument, so the string behind it must outlive the result. A
// temporary will do only within the same expression.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Turns the properties of one card into an address. False with an error
// naming the line of the property that could not be read.
bool CardToAddress(const std::vector<Property>& props, Address& a, ReadReport& report, std::size_t& dropped) {
  // A property that cannot be read clears `ok` but does not end the loop, so that the other errors
  // of the card are reported too.
  bool ok = true;
  std::string fn, gender;
  bool has_anrede = false, has_adr = false, has_tel = false, has_n = false;
  // Looked for ahead of the main loop because X-ANREDE may stand after N, and N already has to
  // know whether to search its prefix for a salutation.
  for (const Property& p : props) has_anrede = has_anrede || p.name == "X-ANREDE";
  for (const Property& p : props) {
    // Comes before the name is looked at, so it also holds for properties that no branch below
    // takes.
    if (!p.encoding.empty() && p.encoding != "8BIT") {
      AddError(report, dropped, At(p.line) + p.name + ": the encoding " + p.encoding + " is not read");
      ok = false;
      continue;
    }
    if (p.name == "N") {
      has_n = true;
      std::vector<std::string> n = SplitVcard(p.value, ';');
      // The parts are family name, given name, further given names, prefix and suffix. Trailing
      // ones may be missing in the file; the resize makes them empty so that the indexes below are
      // valid. The suffix is not kept.
      n.resize(5);
      a.name = n[0];
      a.vorname = n[1];
      if (!n[2].empty()) a.vorname += (a.vorname.empty() ? "" : " ") + n[2];
      // The prefix holds the title, and maybe the salutation a program put
      // in front of it ("Frau Dr.").
      std::string_view prefix = Trim(n[3]);
      // The salutation must be a whole word: "Frau Dr." gives the salutation "Frau" and the title
      // "Dr.", while "Frauke" is left alone. If the card has an X-ANREDE, the prefix goes into the
      // title unchanged.
      for (std::string_view word : {"Herr", "Frau"}) {
        if (!has_anrede && prefix.substr(0, word.size()) == word &&
            (prefix.size() == word.size() || prefix[word.size()] == ' ')) {
          a.anrede = std::string(word);
          prefix = Trim(prefix.substr(word.size()));
        }
      }
      a.titel = std::string(prefix);
    } else if (p.name == "FN") {
      fn = Unescape(p.value);
    } else if (p.name == "X-ANREDE") {
      a.anrede = Unescape(p.value);
    } else if (p.name == "GENDER") {
      // GENDER may carry a text after a semicolon, as in "M;male"; only the part before it counts.
      // It is applied after the loop, so that a salutation found anywhere in the card comes first.
      gender = Upper(Trim(p.value.substr(0, p.value.find(';'))));
    } else if (p.name == "ORG") {
      std::vector<std::string> org = SplitVcard(p.value, ';');
      a.firma = org[0];
      if (org.size() > 1) a.abteilung = org[1];
    } else if (p.name == "ADR") {
      // An address has room for one ADR: the first is taken, and a later one replaces it only if
      // it is marked as preferred.
      if (has_adr && !HasType(p, "pref")) continue;
      has_adr = true;
      std::vector<std::string> adr = SplitVcard(p.value, ';');
      // Position 2 is the street, 3 the town, 5 the postal code and 6 the country; the post office
      // box, the address extension and the region are not kept.
      adr.resize(7);
      a.strasse = adr[2];
      a.ort = adr[3];
      a.plz = adr[5];
      a.land = adr[6];
    } else if (p.name == "TEL") {
      std::string number = Unescape(p.value);
      if (Lower(number.substr(0, 4)) == "tel:") number.erase(0, 4);
      // Fax is tested before cell, and a number with neither type counts as a landline. Each of
      // the three slots keeps its first number unless a later one is marked as preferred.
      std::string* slot = HasType(p, "fax") ? &a.fax : (HasType(p, "cell") ? &a.mobil : &a.telefon);
      if (slot == &a.telefon && has_tel && !HasType(p, "pref")) continue;
      if (slot == &a.telefon) has_tel = true;
      if (slot->empty() || HasType(p, "pref")) *slot = number;
    } else if (p.name == "EMAIL") {
      if (a.email.empty() || HasType(p, "pref")) a.email = Unescape(p.value);
    } else if (p.name == "BDAY") {
      const std::string value = Unescape(p.value);
      // vCard 4.0 writes a birthday without a year as "--0517". That is a note and not an error,
      // so the rest of the card can still be imported.
      if (value.substr(0, 2) == "--") {
        report.notes.push_back(At(p.line) + "BDAY '" + value + "' has no year and is left out");
      } else if (const std::optional<Date> d = ParseDate(value)) {
        a.geburtstag = d;
      } else {
        AddError(report, dropped, At(p.line) + "BDAY: '" + value + "' is no date");
        ok = false;
      }
    } else if (p.name == "NOTE") {
      a.notiz = Unescape(p.value);
    } else if (p.name == "CATEGORIES") {
      // A card may have several CATEGORIES lines; their groups add up, without blanks at the ends,
      // empty names or exact repeats.
      for (const std::string& g : SplitVcard(p.value, ',')) {
        const std::string_view t = Trim(g);
        bool seen = t.empty();
        for (const std::string& h : a.gruppen) seen = seen || h == t;
        if (!seen) a.gruppen.emplace_back(t);
      }
    }
  }
  if (a.anrede.empty()) {
    if (gender == "M") a.anrede = "Herr";
    else if (gender == "F") a.anrede = "Frau";
  }
  // The formatted name cannot be split reliably, so it goes whole into the family name. With a
  // company present it is not used: Vcard itself writes the company as FN when there is no name.
  if (!has_n && a.firma.empty()) a.name = fn;  // vCard 4.0 needs no N
  return ok;
}

}  // namespace

std::optional<FileFormat> FormatOfName(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string ext = Lower(path.substr(dot + 1));
  if (ext == "csv") return FileFormat::kCsv;
  if (ext == "vcf" || ext == "vcard") return FileFormat::kVcard;
  return std::nullopt;
}

bool ReadCsv(std::string_view bytes, ReadReport& report) {
  report = ReadReport();
  std::string text;
  if (!DecodeText(bytes, report, text, false)) return false;
  report.separator = FindSeparator(text);
  std::vector<CsvRecord> records;
  std::size_t dropped = 0;
  if (!SplitCsv(text, report.separator, records, report, dropped)) {
    CloseErrors(report, dropped);
    return false;
  }
  if (records.empty()) {
    report.errors.push_back("the file holds no lines");
    return false;
  }
  // The header: a field for each column, or none.
  const CsvRecord& header = records.front();
  std::vector<std::optional<Field>> columns;
  bool any = false;
  for (std::size_t c = 0; c < header.fields.size(); ++c) {
    // An empty optional stands for a column that is skipped. It is still pushed, so that `columns`
    // keeps the same positions as the fields of a row.
    std::optional<Field> f = FindField(header.fields[c], true);
    for (const std::optional<Field>& g : columns) {
      // A second column for the same field would overwrite the first one's values in the rows, so
      // it is an error.
      if (f && g == f) {
        AddError(report, dropped, At(header.line) + "two columns for " + std::string(FieldName(*f)));
        f.reset();
      }
    }
    if (!f && Trim(header.fields[c]).size() > 0) {
      report.unknown_columns.push_back("column " + std::to_string(c + 1) + " '" + header.fields[c] + "'");
    }
    any = any || f.has_value();
    columns.push_back(f);
  }
  if (!any) {
    report.errors.push_back(At(header.line) +
                            "no column names a field: the first line must name the columns (Name, Vorname, "
                            "Straße, PLZ, Ort, ...)");
    return false;
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    ImportItem item;
    item.line = record.line;
    bool good = true;
    for (std::size_t c = 0; c < record.fields.size(); ++c) {
      // A row may be shorter than the header, and its missing fields then stay unset. Surplus
      // fields are accepted only while they are blank, as with separators trailing at the end of a
      // row.
      if (c >= columns.size()) {
        if (Trim(record.fields[c]).empty()) continue;
        AddError(report, dropped, At(record.line) + std::to_string(record.fields.size()) +
                                      " fields, but the first line names " + std::to_string(columns.size()));
        good = false;
        break;
      }
      if (!columns[c]) continue;
      std::string why;
      // There is no break after a failure, so each unreadable field of the row gets its own
      // message; the row is dropped afterwards.
      if (!SetField(item.address, *columns[c], record.fields[c], why)) {
        AddError(report, dropped, At(record.line) + std::string(FieldName(*columns[c])) + ": " + why);
        good = false;
      }
    }
    if (!good) continue;
    // An empty row is recognised by the wording of the message. If CheckAddress words it
    // differently, such rows turn into errors.
    if (const std::string why = CheckAddress(item.address); why == "the address is empty") {
      continue;  // a row of unknown columns only
    } else if (!why.empty()) {
      AddError(report, dropped, At(record.line) + why);
      continue;
    }
    report.items.push_back(std::move(item));
  }
  CloseErrors(report, dropped);
  return report.ok();
}

bool ReadVcards(std::string_view bytes, ReadReport& report) {
  report = ReadReport();
  std::string text;
  if (!DecodeText(bytes, report, text, true)) return false;
  std::size_t dropped = 0;
  // Unfolds the lines: a line that begins with a blank or a tab goes on
  // the one before.
  struct Line {
    // The physical line the content line begins on; folded pieces that are joined to it do not
    // change it.
    int number;
    std::string text;
  };
  std::vector<Line> lines;
  int number = 0;
  std::size_t k = 0;
  while (k < text.size()) {
    std::size_t end = text.find_first_of("\r\n", k);
    if (end == std::string::npos) end = text.size();
    ++number;
    std::string_view line(text.data() + k, end - k);
    // Only the first character is the mark of the fold. Any further blanks belong to the value and
    // are kept.
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) lines.back().text.append(line.substr(1));
    else if (!line.empty()) lines.push_back({number, std::string(line)});
    k = end;
    if (k < text.size() && text[k] == '\r') {
      ++k;
      if (k < text.size() && text[k] == '\n') ++k;
    } else if (k < text.size()) {
      ++k;
    }
  }
  std::vector<Property> card;
  int begun = 0;
  for (const Line& line : lines) {
    Property p;
    std::string why;
    if (!ParseProperty(line.text, line.number, p, why)) {
      AddError(report, dropped, At(line.number) + why + ": '" + line.text.substr(0, 40) + "'");
      continue;
    }
    if (p.name == "BEGIN" && Upper(Trim(p.value)) == "VCARD") {
      // The card begun before is given up, and reading starts afresh with this one. The error
      // still makes the whole read fail.
      if (begun != 0) AddError(report, dropped, At(line.number) + "BEGIN:VCARD inside the vCard begun on line " +
                                                    std::to_string(begun));
      begun = line.number;
      card.clear();
      continue;
    }
    if (p.name == "END" && Upper(Trim(p.value)) == "VCARD") {
      if (begun == 0) {
        AddError(report, dropped, At(line.number) + "END:VCARD without BEGIN:VCARD");
        continue;
      }
      ImportItem item;
      item.line = begun;
      bool good = true;
      std::string version;
      for (const Property& q : card) {
        // VERSION can only be checked once the card is complete, since it is searched for among
        // the collected properties. If there are several, the last one counts.
        if (q.name == "VERSION") version = Trim(q.value);
      }
      if (version != "3.0" && version != "4.0") {
        AddError(report, dropped, At(begun) + (version.empty() ? std::string("the vCard has no VERSION")
                                                               : "vCard " + version + " is not read (3.0 and 4.0 are)"));
        good = false;
      }
      // The call stands on the left of && on purpose: a card of the wrong version is still gone
      // through, and its other errors are reported as well.
      good = CardToAddress(card, item.address, report, dropped) && good;
      if (good) {
        if (const std::string why = CheckAddress(item.address); !why.empty()) {
          AddError(report, dropped, At(begun) + why);
        } else {
          report.items.push_back(std::move(item));
        }
      }
      begun = 0;
      card.clear();
      continue;
    }
    if (begun == 0) {
      AddError(report, dropped, At(line.number) + "'" + p.name + "' outside a vCard");
      continue;
    }
    card.push_back(std::move(p));
  }
  if (begun != 0) AddError(report, dropped, At(begun) + "the vCard begun here has no END:VCARD");
  // Any content line leads to an item or an error, so both lists can be empty here only for a file
  // without content.
  if (report.errors.empty() && report.items.empty() && lines.empty()) report.errors.push_back("the file holds no vCard");
  CloseErrors(report, dropped);
  return report.ok();
}

std::string CsvHeader(const CsvOptions& options) {
  // The mark belongs at the start of the file, so it comes with the header and not with the lines
  // of CsvLine.
  std::string out = options.byte_order_mark ? "\xEF\xBB\xBF" : "";
  for (Field f : AllFields()) {
    // Relies on kAnrede being the first of AllFields: it is the one field without a separator
    // before it. CsvLine has the same test, and both must change together if the order does.
    if (f != Field::kAnrede) out += options.separator;
    out += QuoteCsv(FieldName(f), options.separator);
  }
  out += "\r\n";
  return out;
}

std::string CsvLine(const Address& address, const CsvOptions& options) {
  std::string out;
  for (Field f : AllFields()) {
    if (f != Field::kAnrede) out += options.separator;
    out += QuoteCsv(FieldText(address, f), options.separator);
  }
  out += "\r\n";
  return out;
}

std::string Vcard(const Address& a, VcardVersion version) {
  const bool v4 = version == VcardVersion::k40;
  std::string out;
  AddLine(out, "BEGIN:VCARD");
  AddLine(out, v4 ? "VERSION:4.0" : "VERSION:3.0");
  // The five parts CardToAddress expects. The third stays empty because further given names are
  // already part of the Vorname.
  AddLine(out, "N:" + EscapeVcard(a.name) + ";" + EscapeVcard(a.vorname) + ";;" + EscapeVcard(a.titel) + ";");
  std::string fn;
  for (const std::string* part : {&a.titel, &a.vorname, &a.name}) {
    if (part->empty()) continue;
    if (!fn.empty()) fn += ' ';
    fn += *part;
  }
  // FN is mandatory in both versions, so a company without a person appears under its own name.
  if (fn.empty()) fn = a.firma;
  AddLine(out, "FN:" + EscapeVcard(fn));
  if (!a.anrede.empty()) {
    AddLine(out, "X-ANREDE:" + EscapeVcard(a.anrede));
    // GENDER came with version 4.0. X-ANREDE is written in both, so a salutation other than these
    // two also survives the way out and back.
    if (v4 && (a.anrede == "Herr" || a.anrede == "Frau")) AddLine(out, a.anrede == "Herr" ? "GENDER:M" : "GENDER:F");
  }
  if (!a.firma.empty() || !a.abteilung.empty()) {
    // Without a company the first part stays empty, as in "ORG:;Einkauf", so that the department
    // is still read from the second part.
    AddLine(out, "ORG:" + EscapeVcard(a.firma) + (a.abteilung.empty() ? "" : ";" + EscapeVcard(a.abteilung)));
  }
  if (!a.strasse.empty() || !a.ort.empty() || !a.plz.empty() || !a.land.empty()) {
    AddLine(out, std::string(v4 ? "ADR;TYPE=work" : "ADR;TYPE=WORK") + ":;;" + EscapeVcard(a.strasse) + ";" +
                     EscapeVcard(a.ort) + ";;" + EscapeVcard(a.plz) + ";" + EscapeVcard(a.land));
  }
  if (!a.telefon.empty()) AddLine(out, std::string(v4 ? "TEL;TYPE=voice:" : "TEL;TYPE=VOICE:") + EscapeVcard(a.telefon));
  if (!a.mobil.empty()) AddLine(out, std::string(v4 ? "TEL;TYPE=cell:" : "TEL;TYPE=CELL:") + EscapeVcard(a.mobil));
  if (!a.fax.empty()) AddLine(out, std::string(v4 ? "TEL;TYPE=fax:" : "TEL;TYPE=FAX:") + EscapeVcard(a.fax));
  if (!a.email.empty()) AddLine(out, std::string(v4 ? "EMAIL:" : "EMAIL;TYPE=INTERNET:") + EscapeVcard(a.email));
  if (a.geburtstag) {
    std::string date = IsoDate(*a.geburtstag);
    // Version 4.0 uses the form without hyphens: 1980-05-17 becomes 19800517.
    if (v4) date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
    AddLine(out, "BDAY:" + date);
  }
  if (!a.notiz.empty()) AddLine(out, "NOTE:" + EscapeVcard(a.notiz));
  if (!a.gruppen.empty()) {
    std::string list;
    // Each group is escaped before the commas go in, so a comma within a name is written as \, and
    // does not split the group on reading.
    for (const std::string& g : a.gruppen) list += (list.empty() ? "" : ",") + EscapeVcard(g);
    AddLine(out, "CATEGORIES:" + list);
  }
  AddLine(out, "END:VCARD");
  return out;
}

}  // namespace bureau::addresses
