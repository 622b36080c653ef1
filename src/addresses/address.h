// One address as a German office keeps it, its fields by name, and the
// text helpers the store, the interchange formats and the form letters
// share: dates, UTF-8 checks and the folding that search and sorting use.
#ifndef BUREAU_ADDRESSES_ADDRESS_H_
#define BUREAU_ADDRESSES_ADDRESS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bureau::addresses {

// A calendar date of the Gregorian calendar (years 1 to 9999).
struct Date {
  int year = 0, month = 0, day = 0;
  friend bool operator==(const Date&, const Date&) = default;
};

// An address. Every text is UTF-8. `id`, `version`, `created` and `changed`
// belong to the store: it sets them when the address is added or changed.
struct Address {
  std::int64_t id = 0;       // 0: not stored
  std::int64_t version = 0;  // the stored version this copy was read at
  std::string anrede, titel, vorname, name, firma, abteilung, strasse, plz, ort, land;
  std::string telefon, mobil, fax, email;
  std::optional<Date> geburtstag;
  std::vector<std::string> gruppen;  // each at most once, in the order given
  std::string notiz;
  std::string created, changed;  // UTC, "2025-03-01T12:00:00Z"

  // Equal in every field a person enters (not the store's id, version and
  // stamps).
  bool SameEntries(const Address& other) const;
};

// The fields by their German names, in the order of a form and of the
// interchange files.
enum class Field {
  kAnrede, kTitel, kVorname, kName, kFirma, kAbteilung, kStrasse, kPlz, kOrt, kLand,
  kTelefon, kMobil, kFax, kEmail, kGeburtstag, kGruppen, kNotiz,
};
inline constexpr int kFieldCount = 17;

// "Anrede", "Titel", "Vorname", "Name", "Firma", "Abteilung", "Straße",
// "PLZ", "Ort", "Land", "Telefon", "Mobil", "Fax", "E-Mail", "Geburtstag",
// "Gruppen", "Notiz".
std::string_view FieldName(Field field);
std::span<const Field> AllFields();

// The field a name means: the German name, any case, "Strasse" for
// "Straße", "EMail" for "E-Mail"; with `english` also the English names
// and the other common column titles of spreadsheets and address programs
// ("First Name", "Nachname", "Postleitzahl", ...). Null for none.
std::optional<Field> FindField(std::string_view name, bool english = false);

// The text of a field: dates as German write them ("17.05.1980"), groups
// joined with ", ". Besides the fields, "Erstellt" and "Geändert" give the
// stamps. nullopt for a name that is no field (see FindField without
// English names).
std::optional<std::string> FieldValue(const Address& address, std::string_view name);
std::string FieldText(const Address& address, Field field);

// Sets a field from its text: a date as ParseDate reads it (empty: none),
// groups split at commas (see SplitGroups). False with the reason.
bool SetField(Address& address, Field field, std::string_view text, std::string& why);

// A date written 1980-05-17, 17.05.1980, 17.5.1980 or 19800517 (a time
// after a "T" is ignored); nullopt for anything else or a day the calendar
// lacks (31.02.).
std::optional<Date> ParseDate(std::string_view text);
std::string IsoDate(const Date& date);     // "1980-05-17"
std::string GermanDate(const Date& date);  // "17.05.1980"
bool IsRealDate(const Date& date);

// Group names from a comma-separated list: each trimmed of blanks, empty
// ones and repeats dropped.
std::vector<std::string> SplitGroups(std::string_view text);

// The reason the address cannot be stored, or empty: a text that is not
// UTF-8 or holds a zero byte or is longer than kMaxFieldBytes, a
// Geburtstag the calendar lacks, a group name that is empty or holds a
// comma, an address with no field filled in.
inline constexpr std::size_t kMaxFieldBytes = 65536;
std::string CheckAddress(const Address& address);

// What a form a person fills in must meet beyond what the store takes (an
// import keeps foreign and odd data as it comes): a PLZ of five digits for
// an address in Germany (Land empty, "D", "DE" or "Deutschland"), an e-mail
// address of the form name@domain.tld without blanks. The reason in German,
// for the screen, naming the field; empty when the address passes.
std::string CheckEntry(const Address& address);

bool IsUtf8(std::string_view text);
// Whether `text` stops being UTF-8 somewhere, and the byte offset where.
bool FindBadUtf8(std::string_view text, std::size_t& offset);

// The text as search and sorting see it: A-Z lowered, the umlauts written
// out as German does without them (ä, Ä: ae; ö, Ö: oe; ü, Ü: ue; ß: ss);
// every other character stays (the search lowers the other letters itself).
// So "Müller", "MÜLLER" and "Mueller" are one word; "Muller" is another.
std::string FoldForSearch(std::string_view utf8);

}  // namespace bureau::addresses

#endif  // BUREAU_ADDRESSES_ADDRESS_H_
