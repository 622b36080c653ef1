/*
 * Maps field names to the members of an address, converts fields to text and back, and judges
 * whether an address may be stored. A name or column title is folded by Key and compared with the
 * German names, then on request with the alias table. The Field found selects a member through
 * TextOf, except for the birthday and the groups, which FieldText and SetField convert themselves.
 * CheckAddress holds the rules for storing, CheckEntry further ones for a form. Nothing here keeps
 * state between calls.
 */
#include "addresses/address.h"

#include <array>
#include <charconv>

namespace bureau::addresses {
namespace {

// CheckAddress walks this list, so its order also decides which faulty field is reported first.
constexpr std::array<Field, kFieldCount> kFields = {
    Field::kAnrede,  Field::kTitel, Field::kVorname, Field::kName,    Field::kFirma,      Field::kAbteilung,
    Field::kStrasse, Field::kPlz,   Field::kOrt,     Field::kLand,    Field::kTelefon,    Field::kMobil,
    Field::kFax,     Field::kEmail, Field::kGeburtstag, Field::kGruppen, Field::kNotiz,
};

// Indexed by the enum value, so the order must match Field exactly: entry 6, "Straße", answers
// kStrasse. A name left out would not stop the build; the last entries would just be empty.
constexpr std::array<std::string_view, kFieldCount> kNames = {
    "Anrede", "Titel", "Vorname", "Name",  "Firma", "Abteilung",  "Straße",  "PLZ",   "Ort",
    "Land",   "Telefon", "Mobil", "Fax",   "E-Mail", "Geburtstag", "Gruppen", "Notiz",
};

struct Alias {
  // FindField compares it byte for byte, so an entry with a capital, a hyphen or an umlaut would
  // never match.
  std::string_view key;  // as Key() makes it
  Field field;
};

// Column titles of other programs, German and English, as Key() folds them.
constexpr Alias kAliases[] = {
    {"salutation", Field::kAnrede},      {"title", Field::kTitel},
    {"firstname", Field::kVorname},      {"givenname", Field::kVorname},
    {"lastname", Field::kName},          {"surname", Field::kName},
    {"familyname", Field::kName},        {"nachname", Field::kName},
    {"familienname", Field::kName},      {"company", Field::kFirma},
    {"organization", Field::kFirma},     {"organisation", Field::kFirma},
    {"unternehmen", Field::kFirma},      {"department", Field::kAbteilung},
    {"street", Field::kStrasse},         {"address", Field::kStrasse},
    {"str", Field::kStrasse},            {"strassehausnummer", Field::kStrasse},
    {"postleitzahl", Field::kPlz},       {"zip", Field::kPlz},
    {"zipcode", Field::kPlz},            {"postalcode", Field::kPlz},
    {"postcode", Field::kPlz},           {"city", Field::kOrt},
    {"town", Field::kOrt},               {"stadt", Field::kOrt},
    {"wohnort", Field::kOrt},            {"country", Field::kLand},
    {"phone", Field::kTelefon},          {"telephone", Field::kTelefon},
    {"tel", Field::kTelefon},            {"telefonnummer", Field::kTelefon},
    {"mobile", Field::kMobil},           {"cell", Field::kMobil},
    {"mobilephone", Field::kMobil},      {"handy", Field::kMobil},
    {"mobiltelefon", Field::kMobil},     {"telefax", Field::kFax},
    {"email", Field::kEmail},            {"emailaddress", Field::kEmail},
    {"emailadresse", Field::kEmail},     {"mail", Field::kEmail},
    {"birthday", Field::kGeburtstag},    {"dateofbirth", Field::kGeburtstag},
    {"geburtsdatum", Field::kGeburtstag}, {"groups", Field::kGruppen},
    {"gruppe", Field::kGruppen},         {"categories", Field::kGruppen},
    {"kategorien", Field::kGruppen},     {"note", Field::kNotiz},
    {"notes", Field::kNotiz},            {"notizen", Field::kNotiz},
    {"bemerkung", Field::kNotiz},        {"bemerkungen", Field::kNotiz},
};

// A name folded for lookup: letters lowered and umlauts written out, and
// blanks, hyphens, dots and underscores dropped.
std::string Key(std::string_view name) {
  // Folding comes first, the dropping second: "E-Mail" becomes "e-mail" and then "email", "First
  // Name" becomes "firstname".
  std::string folded = FoldForSearch(name);
  std::string key;
  for (char c : folded) {
    if (c != ' ' && c != '-' && c != '.' && c != '_' && c != '\t') key += c;
  }
  return key;
}

// Gives null for the two fields that are not plain strings. A caller has to deal with those before
// it dereferences the result, as SetField and FieldText do in their switches.
std::string* TextOf(Address& a, Field f) {
  switch (f) {
    case Field::kAnrede: return &a.anrede;
    case Field::kTitel: return &a.titel;
    case Field::kVorname: return &a.vorname;
    case Field::kName: return &a.name;
    case Field::kFirma: return &a.firma;
    case Field::kAbteilung: return &a.abteilung;
    case Field::kStrasse: return &a.strasse;
    case Field::kPlz: return &a.plz;
    case Field::kOrt: return &a.ort;
    case Field::kLand: return &a.land;
    case Field::kTelefon: return &a.telefon;
    case Field::kMobil: return &a.mobil;
    case Field::kFax: return &a.fax;
    case Field::kEmail: return &a.email;
    case Field::kNotiz: return &a.notiz;
    case Field::kGeburtstag:
    case Field::kGruppen: break;
  }
  return nullptr;
}

// Keeps the last two digits, zero-padded: 7 gives "07". Meant for numbers that are not negative.
std::string TwoDigits(int n) { return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

// 1980 is split into 19 and 80, and the year 33 gives "0033".
std::string FourDigits(int n) { return TwoDigits(n / 100) + TwoDigits(n % 100); }

// The whole text must be consumed, so "1a" fails although from_chars reads the 1. Four characters
// at most cannot overflow an int. from_chars accepts a minus sign, so "-5" passes here and is
// refused later by IsRealDate.
bool Number(std::string_view text, int& value) {
  if (text.empty() || text.size() > 4) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// The result points into the caller's text and lives no longer than that. Line ends are not
// trimmed.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Groups are compared in order, so the same groups in another order count as a difference.
bool Address::SameEntries(const Address& o) const {
  return anrede == o.anrede && titel == o.titel && vorname == o.vorname && name == o.name && firma == o.firma &&
         abteilung == o.abteilung && strasse == o.strasse && plz == o.plz && ort == o.ort && land == o.land &&
         telefon == o.telefon && mobil == o.mobil && fax == o.fax && email == o.email && geburtstag == o.geburtstag &&
         gruppen == o.gruppen && notiz == o.notiz;
}

std::string_view FieldName(Field field) { return kNames[static_cast<int>(field)]; }

std::span<const Field> AllFields() { return kFields; }

// German names win over aliases because they are tried first. The aliases hold only titles that do
// not already fold to a German name.
std::optional<Field> FindField(std::string_view name, bool english) {
  const std::string key = Key(name);
  // A title made only of dropped characters, such as "-", folds to nothing and names no field.
  if (key.empty()) return std::nullopt;
  for (Field f : kFields) {
    if (Key(FieldName(f)) == key) return f;
  }
  if (english) {
    for (const Alias& a : kAliases) {
      if (a.key == key) return a.field;
    }
  }
  return std::nullopt;
}

std::string FieldText(const Address& address, Field field) {
  switch (field) {
    case Field::kGeburtstag: return address.geburtstag ? GermanDate(*address.geburtstag) : std::string();
    case Field::kGruppen: {
      std::string joined;
      for (const std::string& g : address.gruppen) {
        if (!joined.empty()) joined += ", ";
        joined += g;
      }
      return joined;
    }
    // The cast only lets TextOf serve a const address; the text is copied out and nothing is
    // written. The pointer is not null because both special fields were handled above.
    default: return *TextOf(const_cast<Address&>(address), field);
  }
}

std::optional<std::string> FieldValue(const Address& address, std::string_view name) {
  if (const std::optional<Field> f = FindField(name)) return FieldText(address, *f);
  // The stamps are no Field, so they are tried after the fields and cannot be set by name.
  // "Geändert" folds to "geaendert".
  const std::string key = Key(name);
  if (key == "erstellt") return address.created;
  if (key == "geaendert") return address.changed;
  return std::nullopt;
}

bool SetField(Address& address, Field field, std::string_view text, std::string& why) {
  switch (field) {
    case Field::kGeburtstag: {
      const std::string_view t = Trim(text);
      if (t.empty()) {
        address.geburtstag.reset();
        return true;
      }
      address.geburtstag = ParseDate(t);
      if (!address.geburtstag) {
        why = "'" + std::string(t) + "' is no date (write 17.05.1980 or 1980-05-17)";
        return false;
      }
      return true;
    }
    case Field::kGruppen: address.gruppen = SplitGroups(text); return true;
    // Texts are taken as they come, untrimmed and unchecked; CheckAddress judges them before they
    // are stored.
    default: TextOf(address, field)->assign(text); return true;
  }
}

bool IsRealDate(const Date& d) {
  // The month is checked before it serves as an index into kDays below.
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 1900 is divisible by 100 but not by 400 and has no 29 February; 2000 and 2024 have one.
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return d.day <= kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
}

// The length and the separators pick one of three shapes, Number reads the parts, and IsRealDate
// has the last word. The parts may be half filled when a number fails, so d counts only when ok is
// set.
std::optional<Date> ParseDate(std::string_view text) {
  text = Trim(text);
  if (const std::size_t t = text.find('T'); t != std::string_view::npos) text = text.substr(0, t);
  Date d;
  bool ok = false;
  if (text.size() == 8 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    ok = Number(text.substr(0, 4), d.year) && Number(text.substr(4, 2), d.month) && Number(text.substr(6, 2), d.day);
  } else if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    ok = Number(text.substr(0, 4), d.year) && Number(text.substr(5, 2), d.month) && Number(text.substr(8, 2), d.day);
  } else if (const std::size_t dot1 = text.find('.'); dot1 != std::string_view::npos) {
    const std::size_t dot2 = text.find('.', dot1 + 1);
    // Allows one or two digits for day and month and exactly four for the year. In "17.5.1980" the
    // dots are at 2 and 4, and 9 - 4 = 5 covers the dot and the year; "17.05.80" leaves 3 and is
    // refused.
    if (dot2 != std::string_view::npos && dot1 <= 2 && dot2 - dot1 <= 3 && text.size() - dot2 == 5) {
      ok = Number(text.substr(0, dot1), d.day) && Number(text.substr(dot1 + 1, dot2 - dot1 - 1), d.month) &&
           Number(text.substr(dot2 + 1), d.year);
    }
  }
  if (!ok || !IsRealDate(d)) return std::nullopt;
  return d;
}

// Zero-padded with the year first, so these texts sort in date order.
std::string IsoDate(const Date& d) { return FourDigits(d.year) + "-" + TwoDigits(d.month) + "-" + TwoDigits(d.day); }

std::string GermanDate(const Date& d) { return TwoDigits(d.day) + "." + TwoDigits(d.month) + "." + FourDigits(d.year); }

std::vector<std::string> SplitGroups(std::string_view text) {
  std::vector<std::string> groups;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view g = Trim(text.substr(0, comma));
    // An empty name counts as seen and is dropped: "A, B,,A" gives A and B. Names are compared
    // exactly, so "Kunden" and "kunden" both stay.
    bool seen = g.empty();
    for (const std::string& h : groups) seen = seen || h == g;
    if (!seen) groups.emplace_back(g);
    // Must come before the prefix is removed: npos + 1 wraps to 0, nothing would be removed and
    // the loop would not end.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return groups;
}

// Writes offset only when it returns true, and then it is the start of the bad sequence, not the
// byte inside it that failed.
bool FindBadUtf8(std::string_view text, std::size_t& offset) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t k = 0; k < n;) {
    const unsigned char c = s[k];
    if (c < 0x80) {
      ++k;
      continue;
    }
    // Stays 0 for bytes that cannot start a character: stray continuation bytes, C0 and C1, which
    // could only begin overlong forms, and F5 upwards.
    int len = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    // The length is tested before the loop reads on, so a character cut off at the end of the text
    // is reported and not read past.
    bool ok = len != 0 && k + len <= n;
    for (int j = 1; ok && j < len; ++j) {
      ok = (s[k + j] & 0xC0) == 0x80;
      cp = cp << 6 | (s[k + j] & 0x3F);
    }
    // overlong three- and four-byte forms, surrogates, beyond U+10FFFF
    ok = ok && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
         !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    // ED A0 80 has well-formed continuation bytes but decodes to 0xD800, a surrogate, and ends
    // here.
    if (!ok) {
      offset = k;
      return true;
    }
    k += len;
  }
  return false;
}

bool IsUtf8(std::string_view text) {
  std::size_t offset = 0;
  return !FindBadUtf8(text, offset);
}

// Returns the first fault found. The size is tested before the two scans, so an overlong text is
// not searched.
std::string CheckAddress(const Address& a) {
  // Birthday and groups are no plain texts and are skipped in the loop, so they count here. A text
  // of blanks alone also counts as filled in.
  bool any = a.geburtstag.has_value() || !a.gruppen.empty();
  for (Field f : kFields) {
    const std::string* t = TextOf(const_cast<Address&>(a), f);
    if (t == nullptr) continue;
    any = any || !t->empty();
    if (t->size() > kMaxFieldBytes) return std::string(FieldName(f)) + ": longer than 65,536 bytes";
    if (t->find('\0') != std::string::npos) return std::string(FieldName(f)) + ": holds a zero byte";
    if (!IsUtf8(*t)) return std::string(FieldName(f)) + ": not UTF-8";
  }
  if (!any) return "the address is empty";
  if (a.geburtstag && !IsRealDate(*a.geburtstag)) return "Geburtstag: no day of the calendar";
  for (const std::string& g : a.gruppen) {
    if (g.empty()) return "Gruppen: an empty group name";
    // The store reads the groups back as one comma-joined text, where a comma inside a name would
    // make two groups of it.
    if (g.find(',') != std::string::npos) return "Gruppen: '" + g + "' holds a comma";
    if (g.size() > 200 || !IsUtf8(g) || g.find('\0') != std::string::npos) return "Gruppen: a bad group name";
  }
  if (a.gruppen.size() > 100) return "Gruppen: more than 100 groups";
  return {};
}

std::string CheckEntry(const Address& a) {
  const auto trimmed = [](const std::string& t) {
    const std::size_t first = t.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return t.substr(first, t.find_last_not_of(" \t") - first + 1);
  };
  const std::string land = trimmed(a.land);
  // Compared with case, so "de" counts as another country and its PLZ is not checked.
  const bool germany = land.empty() || land == "D" || land == "DE" || land == "Deutschland";
  const std::string plz = trimmed(a.plz);
  if (germany && !plz.empty() &&
      (plz.size() != 5 || plz.find_first_not_of("0123456789") != std::string::npos)) {
    return "PLZ: in Deutschland f\xc3\xbcnf Ziffern";
  }
  const std::string mail = trimmed(a.email);
  if (!mail.empty()) {
    const std::size_t at = mail.find('@');
    const std::size_t dot = at == std::string::npos ? std::string::npos : mail.find('.', at + 2);
    const bool shaped = at != std::string::npos && at > 0 && mail.find('@', at + 1) == std::string::npos &&
                        dot != std::string::npos && dot + 1 < mail.size() &&
                        mail.find_first_of(" \t,;<>") == std::string::npos;
    if (!shaped) return "E-Mail: keine Adresse der Form name@domain.de";
  }
  return {};
}

// Works byte by byte, which UTF-8 allows because no byte of a longer character lies in A-Z.
// "MÜLLER" gives "mueller". The result is never longer than the input, since ä takes two bytes as
// "ae" does.
std::string FoldForSearch(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  for (std::size_t k = 0; k < utf8.size(); ++k) {
    const char c = utf8[k];
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (static_cast<unsigned char>(c) == 0xC3 && k + 1 < utf8.size()) {
      const char* repl = nullptr;
      switch (static_cast<unsigned char>(utf8[k + 1])) {
        case 0xA4: case 0x84: repl = "ae"; break;  // ä Ä
        case 0xB6: case 0x96: repl = "oe"; break;  // ö Ö
        case 0xBC: case 0x9C: repl = "ue"; break;  // ü Ü
        case 0x9F: repl = "ss"; break;             // ß
        default: break;
      }
      if (repl != nullptr) {
        out += repl;
        // Steps over the second byte of the umlaut, which would otherwise be copied alone after
        // its replacement. For other letters, such as é, both bytes are copied, one in each round.
        ++k;
      } else {
        out += c;
      }
    } else if (static_cast<unsigned char>(c) == 0xE1 && utf8.substr(k, 3) == "\xE1\xBA\x9E") {  // ẞ
      out += "ss";
      k += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace bureau::addresses
