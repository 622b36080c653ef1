// A form letter: a template document whose fields («Name», «Ort», ...) are
// filled for one record after another.
//
// A field is « (code page 437 byte 174), a field name, » (175), within one
// paragraph; the name is one of the address fields or the made fields of
// letters/fields.h, written exactly so (case counts). A guillemet pair whose
// text holds a space, or a « without its », is plain text (a quotation).
//
// Filling goes through the Document as a person editing the template
// would: the field's cells are marked and replaced by the value, typed in
// front of the closing », which then goes; so each changed paragraph is laid
// out again by the document's own layout, and the value takes the attribute
// of the field's ». A field without a value leaves no gap: it goes with one
// space after it (or, when none follows, one space before it); a paragraph
// that holds nothing but fields, spaces and tabs, all of them without a
// value, goes whole with its paragraph end.
#ifndef BUREAU_LETTERS_FORM_LETTER_H_
#define BUREAU_LETTERS_FORM_LETTER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "document/document.h"
#include "letters/fields.h"

namespace bureau::letters {

inline constexpr char kFieldOpen = '\xae';   // «
inline constexpr char kFieldClose = '\xaf';  // »

// A guillemet in a template: a field, or a « of plain text.
struct FieldAt {
  std::string name;  // UTF-8; empty for plain text
  int line = 0, column = 0;  // of the «, from 1
  int cells = 0;             // « name », as the document holds them
};

class FormLetter {
 public:
  // Reads the template from `path` into `doc` (a document file, or plain
  // text as Document::Open reads it) and checks its fields. False with the
  // reason in error(): a file that cannot be read, or the first unknown
  // field, named with the file, its line and column.
  bool Open(document::Document& doc, const std::string& path);
  // The same for the text `doc` holds.
  bool Take(document::Document& doc);

  // Replaces `doc`'s text by the template filled for `record`. False with
  // the reason in error() (a value that is no UTF-8, a full document).
  bool Fill(document::Document& doc, const Record& record);

  // The options of the Document to fill letters into: room for twice the
  // template's lines and 1,000 more. A line a value adds moves the rest of
  // the editor's line array, so letters are filled much faster in a
  // Document of that size than in one of the largest.
  document::DocumentOptions LetterOptions() const;

  // The template's guillemets, fields and plain ones, in text order.
  const std::vector<FieldAt>& fields() const { return stops_; }
  const std::string& error() const { return error_; }
  // Characters of the values that code page 437 lacks, replaced so far
  // by their nearest text or "?".
  std::size_t replacements() const { return replacements_; }

 private:
  // A paragraph with guillemets: the range of its stops, the cells from its
  // start to its first «, its cells with the end mark.
  struct Paragraph {
    std::size_t first_stop = 0, end_stop = 0;
    int lead = 0, cells = 0;
    bool fields_only = false;
    bool first = false, last = false;
  };

  bool Scan(document::Document& doc);
  // The code page 437 form of a value; false with error_ set.
  bool Encode(const std::string& utf8, const std::string& field, std::string& cp437);
  // The cursor onto the next «.
  bool FindNext(document::Document& doc);
  bool FillField(document::Document& doc, const FieldAt& field, const std::string& value);
  void RemoveParagraph(document::Document& doc, const Paragraph& p);

  std::string template_;  // the template as a document file
  int template_lines_ = 0;
  std::vector<FieldAt> stops_;
  std::vector<Paragraph> paragraphs_;
  std::vector<std::string> values_;  // scratch: a paragraph's values
  std::string error_;
  std::size_t replacements_ = 0;
};

}  // namespace bureau::letters

#endif  // BUREAU_LETTERS_FORM_LETTER_H_
