// Addresses in and out of the files other programs read and write: CSV
// (RFC 4180, and the semicolon-separated Windows-1252 or UTF-8 files of
// German spreadsheets) and vCard 3.0 and 4.0. See docs/addresses.md.
//
// Reading makes ImportItems for AddressStore::Import and says what it could
// not read, naming the line; writing makes the bytes of one address at a
// time, so that an export streams from AddressStore::ForEach.
#ifndef BUREAU_ADDRESSES_INTERCHANGE_H_
#define BUREAU_ADDRESSES_INTERCHANGE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addresses/address.h"
#include "addresses/address_store.h"

namespace bureau::addresses {

enum class FileFormat { kCsv, kVcard };

// The format a file name ends in (.csv, .vcf, .vcard, any case); nullopt
// for another.
std::optional<FileFormat> FormatOfName(std::string_view path);

struct ReadReport {
  std::vector<ImportItem> items;
  std::vector<std::string> errors;           // "line 7: ...", at most kMaxErrors and a count of the rest
  std::vector<std::string> unknown_columns;  // CSV columns no field takes: "Spalte 4 'Kundennummer'"
  std::vector<std::string> notes;            // what was read but not kept
  std::string encoding;                      // "UTF-8" or "Windows-1252"
  char separator = 0;                        // the CSV separator found
  bool ok() const { return errors.empty(); }
};
inline constexpr std::size_t kMaxErrors = 20;

// Reads CSV: the encoding (UTF-8, with or without a byte-order mark, else
// Windows-1252) and the separator (the one of ';', ',' and tab the first
// line holds most of) found from the bytes; the first line names the
// columns (see FindField with English names). Quoted fields may hold
// separators, doubled quotes and line breaks. False when anything could
// not be read (report.errors); the items are then not to be imported.
bool ReadCsv(std::string_view bytes, ReadReport& report);

// Reads every vCard (3.0 or 4.0) of the file. False as ReadCsv.
bool ReadVcards(std::string_view bytes, ReadReport& report);

struct CsvOptions {
  char separator = ';';
  bool byte_order_mark = true;  // lets spreadsheets know the file is UTF-8
};

// The header line and the line of one address, each ending in CR LF, UTF-8;
// the fields in the order of AllFields, Geburtstag as 17.05.1980, Gruppen
// joined with ", ".
std::string CsvHeader(const CsvOptions& options);
std::string CsvLine(const Address& address, const CsvOptions& options);

enum class VcardVersion { k30, k40 };

// One vCard, lines ending in CR LF and folded at 75 bytes.
std::string Vcard(const Address& address, VcardVersion version);

}  // namespace bureau::addresses

#endif  // BUREAU_ADDRESSES_INTERCHANGE_H_
