// Records for form letters from a CSV file, and a choice among records.
#ifndef BUREAU_LETTERS_RECORDS_H_
#define BUREAU_LETTERS_RECORDS_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "document/files.h"
#include "letters/fields.h"

namespace bureau::letters {

// The records of a CSV file, read one at a time. A deliberately small
// reader: UTF-8 (a byte-order mark at the start is skipped), fields
// separated by commas, a field in double quotes may hold commas, line breaks
// and "" for a quote; lines end with CR LF or LF; blank lines are skipped.
// The first line names the fields (the address book's German names; other
// columns are read and never asked for). The address book's import, not
// this, reads the files spreadsheets write (semicolons, other encodings).
class CsvRecords final : public RecordSource {
 public:
  // Opens the file and reads its first line; false with error().
  bool Open(const std::string& path);
  // The next row; false at the end or on an error (a row with more fields
  // than the first line names, a quote never closed, bytes that are no
  // UTF-8), which error() names with the file's line.
  bool Next(Record& record) override;
  std::string error() const override { return error_; }

  const std::vector<std::string>& columns() const { return columns_; }
  // The columns whose names are no address field.
  std::vector<std::string> UnknownColumns() const;
  // The line the last record began on (from 1).
  std::size_t line() const { return row_line_; }

 private:
  // The next row's fields into `row`; false at the end or on an error.
  bool ReadRow(std::vector<std::string>& row);
  // The next byte, or -1 at the end.
  int Get();
  bool Fail(const std::string& what);

  std::string path_;
  document::InputFile input_;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
  std::size_t at_ = 0, end_ = 0;
  bool eof_ = false;
  std::size_t line_ = 1, row_line_ = 0;
  std::vector<std::string> columns_;
  std::vector<std::string> row_;
  std::string error_;
};

// The records of another source that are chosen: by group (the name is one
// of the comma- or semicolon-separated names of Gruppen) or by a text found
// in Vorname, Name, Firma, Ort or Notiz; both compared without case, the
// umlauts folded as the editor's search folds them (Ä = ä). Without a group
// and a text, every record.
class ChosenRecords final : public RecordSource {
 public:
  ChosenRecords(RecordSource& all, std::string group, std::string text);
  bool Next(Record& record) override;
  std::string error() const override { return all_.error(); }

 private:
  bool Chosen(const Record& record) const;

  RecordSource& all_;
  std::string group_, text_;  // folded
};

// The folded form of a UTF-8 text for comparisons without case (see
// ChosenRecords).
std::string FoldedForSearch(const std::string& utf8);

}  // namespace bureau::letters

#endif  // BUREAU_LETTERS_RECORDS_H_
