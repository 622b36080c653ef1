/*
 * Turns an addressee's raw values into the text a template field prints. FieldValue is the way in
 * for filling: the two made fields are built from Anrede, Titel and Name, and other names go
 * straight to Record::Get, which trims what it finds. Template names are checked by IsFieldName
 * with case, while FieldInOtherCase supplies the hint for a name that is wrong only in case.
 */
#include "letters/fields.h"

#include <algorithm>

namespace bureau::letters {
namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// ASCII letters folded to lower case; other bytes as they are.
std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool IsFieldName(std::string_view name) {
  return name == kSalutationField || name == kAddressAnredeField ||
         std::find(kAddressFields.begin(), kAddressFields.end(), name) != kAddressFields.end();
}

std::string_view FieldInOtherCase(std::string_view name) {
  // Folding touches ASCII letters alone, yet "STRAßE" still finds "Straße", since the bytes of ß
  // are the same in both. The result views a constant, so it outlives `name`.
  const std::string folded = Folded(name);
  for (const std::string_view field : kAddressFields) {
    if (Folded(field) == folded) return field;
  }
  for (const std::string_view field : {kSalutationField, kAddressAnredeField}) {
    if (Folded(field) == folded) return field;
  }
  return {};
}

std::string Record::Get(std::string_view field) const {
  // Calling an empty std::function would throw, so a Record without one reads as an address
  // without values.
  if (!value) return {};
  std::optional<std::string> v = value(field);
  return v ? std::string(Trimmed(*v)) : std::string();
}

std::string Salutation(const Record& record) {
  const std::string anrede = Folded(record.Get("Anrede"));
  const std::string title = record.Get("Titel");
  const std::string name = record.Get("Name");
  const std::string titled = title.empty() ? name : title + " " + name;
  // A Titel without a Name would give "Sehr geehrter Herr Dr. ,", so a missing Name falls through
  // to the general form.
  if (!name.empty()) {
    if (anrede == "herr" || anrede == "herrn") return "Sehr geehrter Herr " + titled + ",";
    if (anrede == "frau") return "Sehr geehrte Frau " + titled + ",";
    if (anrede == "familie") return "Sehr geehrte Familie " + name + ",";
  }
  return "Sehr geehrte Damen und Herren,";
}

std::string AddressLineAnrede(const Record& record) {
  const std::string anrede = record.Get("Anrede");
  const std::string folded = Folded(anrede);
  if (folded == "herr" || folded == "herrn") return "Herrn";
  if (folded == "firma") return {};
  return anrede;
}

std::string FieldValue(const Record& record, std::string_view field) {
  if (field == kSalutationField) return Salutation(record);
  if (field == kAddressAnredeField) return AddressLineAnrede(record);
  return record.Get(field);
}

}  // namespace bureau::letters
