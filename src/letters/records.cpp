/*
 * Reads addressees from a CSV file and narrows a record source to a group, a search text or both.
 * Open takes the first row as the field names, and each Next parses one more row. A record from
 * here looks its values up in the reader's current row, so the reader must outlive it and the next
 * call changes what it gives. ChosenRecords draws from another source and passes on the records
 * that match.
 */
#include "letters/records.h"

#include <algorithm>

#include "document/codepage.h"

namespace bureau::letters {

bool CsvRecords::Fail(const std::string& what) {
  // Names the line the row began on; line_ may be further on when a quoted field holds line
  // breaks.
  error_ = path_ + ": line " + std::to_string(row_line_) + ": " + what;
  return false;
}

bool CsvRecords::Open(const std::string& path) {
  path_ = path;
  std::string why;
  if (!input_.Open(path, why)) {
    error_ = "cannot read '" + path + "': " + why;
    return false;
  }
  if (!ReadRow(columns_)) {
    // ReadRow also returns false at a plain end of file, and then leaves no reason; a reason it
    // did set is kept.
    if (error_.empty()) error_ = path + ": no line naming the fields";
    return false;
  }
  // A UTF-8 byte order mark would stick to the first name, and "Anrede" would then match no field.
  // A row that was read has at least one field, so columns_[0] exists.
  if (columns_[0].rfind("\xef\xbb\xbf", 0) == 0) columns_[0].erase(0, 3);
  return true;
}

int CsvRecords::Get() {
  if (at_ == end_) {
    if (eof_) return -1;
    end_ = input_.source().Read(buffer_.data(), buffer_.size());
    at_ = 0;
    if (end_ == 0) {
      eof_ = true;
      return -1;
    }
  }
  // Bytes come back as 0 to 255, so 0xFF cannot be mistaken for the -1 of the end.
  return static_cast<unsigned char>(buffer_[at_++]);
}

bool CsvRecords::ReadRow(std::vector<std::string>& row) {
  row.clear();
  int c = Get();
  // Blank lines are no rows.
  while (c == '\r' || c == '\n') {
    if (c == '\n') ++line_;
    c = Get();
  }
  row_line_ = line_;
  if (c < 0) {
    // Get gives -1 for a read error as well as for the end, so the source is asked which it was.
    const std::string why = input_.source().error();
    if (!why.empty()) error_ = path_ + ": " + why;
    return false;
  }
  std::string field;
  bool quoted = false, was_quoted = false;
  for (;; c = Get()) {
    if (c < 0) {
      if (quoted) return Fail("a quote that is never closed");
      if (!input_.source().error().empty()) return Fail(input_.source().error());
      break;
    }
    if (quoted) {
      if (c == '"') {
        // One byte of look-ahead tells a doubled quote from a closing one: "a ""b""" yields a "b".
        // After a closing quote, the byte already read goes on to the unquoted rules below, so the
        // comma in "Berlin", still ends the field.
        const int next = Get();
        if (next == '"') {
          field += '"';
          continue;
        }
        quoted = false;
        c = next;
        if (c < 0) break;
      } else {
        if (c == '\n') ++line_;
        field += static_cast<char>(c);
        continue;
      }
    }
    if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      was_quoted = false;
    } else if (c == '\n') {
      ++line_;
      break;
    } else if (c == '\r') {
      // CR LF, or a lone CR before the next row
    } else if (c == '"' && field.empty() && !was_quoted) {
      // A quote opens a quoted field only at the field's start; in 5" Rohr it is ordinary text.
      quoted = was_quoted = true;
    } else {
      field += static_cast<char>(c);
    }
  }
  row.push_back(std::move(field));
  // The converted text is thrown away; this pass only checks, so that bad bytes are reported here
  // with their line and field number.
  for (std::size_t k = 0; k < row.size(); ++k) {
    std::string scratch;
    document::Cp437Encoder check(true);
    if (!check.Feed(row[k], scratch) || !check.Finish()) {
      return Fail("field " + std::to_string(k + 1) + " is no UTF-8 (" + check.error() + ")");
    }
  }
  return true;
}

bool CsvRecords::Next(Record& record) {
  if (!ReadRow(row_)) return false;
  // A longer row has values without a name and fails. A shorter one is accepted: with 4 names and
  // 3 values, the fourth field reads as nullopt.
  if (row_.size() > columns_.size()) {
    return Fail(std::to_string(row_.size()) + " fields, but the first line names " + std::to_string(columns_.size()));
  }
  record.value = [this](std::string_view field) -> std::optional<std::string> {
    for (std::size_t k = 0; k < columns_.size() && k < row_.size(); ++k) {
      // If two columns have the same name, the first one gives the value.
      if (columns_[k] == field) return row_[k];
    }
    return std::nullopt;
  };
  return true;
}

std::vector<std::string> CsvRecords::UnknownColumns() const {
  std::vector<std::string> unknown;
  for (const std::string& name : columns_) {
    // The comparison is exact, so a column headed "name" is listed as unknown, and so is a made
    // field such as "Briefanrede".
    if (std::find(kAddressFields.begin(), kAddressFields.end(), name) == kAddressFields.end()) unknown.push_back(name);
  }
  return unknown;
}

std::string FoldedForSearch(const std::string& utf8) {
  std::string cp437;
  document::Cp437Encoder encoder(true);
  encoder.Feed(utf8, cp437);
  // Code page 437 has one byte per character, so case can be folded in place, and "Müller" and
  // "MÜLLER" come out equal. ß keeps its byte and does not match "SS".
  for (char& c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 'a' + 'A');
    else if (b == 0x84) c = '\x8e';  // ä
    else if (b == 0x94) c = '\x99';  // ö
    else if (b == 0x81) c = '\x9a';  // ü
  }
  return cp437;
}

ChosenRecords::ChosenRecords(RecordSource& all, std::string group, std::string text)
    : all_(all), group_(FoldedForSearch(group)), text_(FoldedForSearch(text)) {}

bool ChosenRecords::Chosen(const Record& record) const {
  // An empty group or text sets no condition; when both are given, both must hold.
  if (!group_.empty()) {
    const std::string groups = FoldedForSearch(record.Get("Gruppen"));
    bool found = false;
    std::size_t start = 0;
    // For "Kunden; Verein" the first round compares "Kunden" and the second starts at 7 and
    // compares "Verein" without its space. That one ends at 14, the size, so start becomes 15 and
    // the loop stops. Whole names are compared: "Verein" does not match "Vereine".
    while (!found && start <= groups.size()) {
      const std::size_t end = std::min(groups.find_first_of(",;", start), groups.size());
      std::string_view name(groups.data() + start, end - start);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      found = name == group_;
      start = end + 1;
    }
    if (!found) return false;
  }
  if (!text_.empty()) {
    for (const char* field : {"Vorname", "Name", "Firma", "Ort", "Notiz"}) {
      // The text may stand anywhere within a field, and one matching field is enough.
      if (FoldedForSearch(record.Get(field)).find(text_) != std::string::npos) return true;
    }
    return false;
  }
  return true;
}

bool ChosenRecords::Next(Record& record) {
  // Records that do not match are overwritten by the next one, so the caller sees only chosen
  // ones.
  while (all_.Next(record)) {
    if (Chosen(record)) return true;
  }
  return false;
}

}  // namespace bureau::letters
