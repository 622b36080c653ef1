// The fields of a form letter: the address book's German field names, the
// records that give their values, and the fields made from others (the
// salutation).
#ifndef BUREAU_LETTERS_FIELDS_H_
#define BUREAU_LETTERS_FIELDS_H_

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bureau::letters {

// The fields an address has, by the names the address book gives them.
inline constexpr std::array<std::string_view, 17> kAddressFields = {
    "Anrede", "Titel", "Vorname", "Name", "Firma", "Abteilung", "Stra\xc3\x9f" "e", "PLZ", "Ort",
    "Land", "Telefon", "Mobil", "Fax", "E-Mail", "Geburtstag", "Gruppen", "Notiz"};

// Fields made from Anrede, Titel and Name (see Salutation, AddressLineAnrede).
inline constexpr std::string_view kSalutationField = "Briefanrede";
inline constexpr std::string_view kAddressAnredeField = "Anschriftanrede";

// Whether `name` (UTF-8) is a field a template may hold: exactly one of the
// address fields or the made ones, case included.
bool IsFieldName(std::string_view name);

// The field whose name differs from `name` only in case; empty when none.
std::string_view FieldInOtherCase(std::string_view name);

// One addressee: the UTF-8 value of a field by its German name (one of
// kAddressFields); nullopt or empty when the address has none. The address
// store, a CSV file or a test provides it.
struct Record {
  std::function<std::optional<std::string>(std::string_view field)> value;
  // The field's value, "" when there is none.
  std::string Get(std::string_view field) const;
};

// Where the records of a form letter come from, one at a time.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The next record into `record`, valid until the next call; false at the
  // end, or on a failure, which error() then tells.
  virtual bool Next(Record& record) = 0;
  virtual std::string error() const { return {}; }
};

// The salutation line of a letter, in UTF-8:
//   Anrede "Herr" (or "Herrn")  -> "Sehr geehrter Herr [Titel ]Name,"
//   Anrede "Frau"               -> "Sehr geehrte Frau [Titel ]Name,"
//   Anrede "Familie"            -> "Sehr geehrte Familie Name,"
//   anything else ("Firma", none, another word), or no Name
//                               -> "Sehr geehrte Damen und Herren,"
// The Anrede is compared without case and surrounding spaces.
std::string Salutation(const Record& record);

// The Anrede as an address block writes it above the name: "Herrn" for
// Herr, nothing for Firma or none, any other Anrede as it is ("Frau",
// "Familie").
std::string AddressLineAnrede(const Record& record);

// The UTF-8 value of any template field for `record` (made fields made).
std::string FieldValue(const Record& record, std::string_view field);

}  // namespace bureau::letters

#endif  // BUREAU_LETTERS_FIELDS_H_
