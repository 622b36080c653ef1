/*
 * Scans a template once for its guillemets, then fills it for one record after another by editing
 * a document. Take keeps the template's bytes, and Scan lists the stops in text order, grouped by
 * paragraph. Fill loads those bytes again and walks the same list, moving the cursor by searching
 * for the next «. List and search must stay in step, so each stop has to use up exactly one « of
 * the text.
 */
#include "letters/form_letter.h"

#include <algorithm>
#include <cstdint>

#include "document/codepage.h"
#include "document/streams.h"

namespace bureau::letters {
namespace {

using document::CursorMove;
using document::Document;

constexpr char kParagraphEnd = 13;
constexpr char kTextEnd = 4;

struct Cell {
  char ch;
  int line, column;
};

// Marks `count` cells from the cursor on as the block.
void MarkCells(Document& doc, int count) {
  doc.DropBlock();
  doc.ExtendBlock(CursorMove::kRight);  // a block of the cursor's cell
  // The call above covers one cell already, so 3 cells take two more. A count below 1 would still
  // mark one cell; callers must not pass it.
  for (int k = 1; k < count; ++k) doc.ExtendBlock(CursorMove::kRight);
}

// The character `offset` cells from the cursor (negative: in front of it),
// across line ends; 0 outside the text.
char CharNearCursor(const Document& doc, int offset) {
  const document::Status at = doc.status();
  int line = at.line;
  int column = at.column + offset;
  std::string text = doc.LineText(line);
  // Walks on line by line. From column 9 of a line of 10 cells, offset 3 gives column 12, which is
  // column 2 of the next line. Backwards, column 1 with offset -1 gives 0, which becomes the last
  // cell of the line above.
  while (column > static_cast<int>(text.size())) {
    column -= static_cast<int>(text.size());
    if (++line > doc.line_count()) return 0;
    text = doc.LineText(line);
  }
  while (column < 1) {
    if (--line < 1) return 0;
    text = doc.LineText(line);
    column += static_cast<int>(text.size());
  }
  return text[static_cast<std::size_t>(column - 1)];
}

}  // namespace

bool FormLetter::Open(Document& doc, const std::string& path) {
  if (!doc.Open(path)) {
    error_ = "cannot read '" + path + "': " + doc.error();
    return false;
  }
  if (Take(doc)) return true;
  error_ = path + ": " + error_;
  return false;
}

bool FormLetter::Take(Document& doc) {
  error_.clear();
  stops_.clear();
  paragraphs_.clear();
  template_.clear();
  document::StringSink bytes;
  if (!doc.Write(bytes)) {
    error_ = doc.error();
    return false;
  }
  // Fill overwrites the document, so the template has to be kept apart from it, as bytes that can
  // be loaded again.
  template_ = std::move(bytes.bytes());
  template_lines_ = doc.line_count();
  return Scan(doc);
}

document::DocumentOptions FormLetter::LetterOptions() const {
  document::DocumentOptions options;
  // A template of 300 lines gets room for 1,600, and a very long one is held to kMaxLines.
  options.capacity = std::min(Document::kMaxLines, 2 * template_lines_ + 1000);
  return options;
}

bool FormLetter::Scan(Document& doc) {
  std::vector<Cell> paragraph;
  bool first_paragraph = true;
  const int lines = doc.line_count();
  for (int line = 1; line <= lines; ++line) {
    const std::string text = doc.LineText(line);
    for (std::size_t k = 0; k < text.size(); ++k) {
      // Cells are gathered across lines because the layout may break a paragraph in the middle of
      // a field. Each keeps its own line and column for the error message.
      paragraph.push_back({text[k], line, static_cast<int>(k) + 1});
      const char c = text[k];
      // Goes on until the paragraph is complete: at its end mark, at the end-of-text mark, or at
      // the last cell of the last line if no mark stands there.
      if (c != kParagraphEnd && c != kTextEnd && !(line == lines && k + 1 == text.size())) continue;
      // A whole paragraph: its guillemets.
      Paragraph p;
      p.first_stop = stops_.size();
      p.cells = static_cast<int>(paragraph.size());
      p.first = first_paragraph;
      p.last = c == kTextEnd || line == lines;
      p.fields_only = true;
      first_paragraph = false;
      for (std::size_t i = 0; i < paragraph.size(); ++i) {
        const char ch = paragraph[i].ch;
        if (ch != kFieldOpen) {
          if (ch != ' ' && ch != '\t' && ch != kParagraphEnd && ch != kTextEnd) p.fields_only = false;
          continue;
        }
        // No stop has been added for this paragraph yet, so this is its first «. RemoveParagraph
        // later counts back from it to the paragraph's start.
        if (stops_.size() == p.first_stop) p.lead = static_cast<int>(i);
        std::size_t close = i + 1;
        std::string name;
        // Stops at another « too: in "«a «Name»" the first one becomes plain text and the second
        // is still read as a field.
        while (close < paragraph.size() && paragraph[close].ch != kFieldClose && paragraph[close].ch != kFieldOpen) {
          name += paragraph[close].ch;
          ++close;
        }
        FieldAt at;
        at.line = paragraph[i].line;
        at.column = paragraph[i].column;
        const bool field = close < paragraph.size() && paragraph[close].ch == kFieldClose && !name.empty() &&
                           name.find_first_of(" \t\r\x04") == std::string::npos;
        if (!field) {
          p.fields_only = false;
          at.cells = 1;
          // A plain « is listed as well, with an empty name, because the search in Fill will meet
          // it like the others.
          stops_.push_back(at);
          continue;
        }
        at.name = document::Utf8FromCp437(name);
        // For «Ort» with i at 0, close is 4, which makes 5 cells, both guillemets included.
        at.cells = static_cast<int>(close - i + 1);
        if (!IsFieldName(at.name)) {
          error_ = "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) +
                   ": unknown field \xc2\xab" + at.name + "\xc2\xbb";
          if (const std::string_view other = FieldInOtherCase(at.name); !other.empty()) {
            error_ += " (did you mean \xc2\xab" + std::string(other) + "\xc2\xbb?)";
          }
          return false;
        }
        stops_.push_back(at);
        // Goes on behind the ». Otherwise the letters of the name would count as text and clear
        // fields_only.
        i = close;
      }
      p.end_stop = stops_.size();
      if (p.end_stop > p.first_stop) paragraphs_.push_back(p);
      paragraph.clear();
    }
  }
  return true;
}

bool FormLetter::Encode(const std::string& utf8, const std::string& field, std::string& cp437) {
  cp437.clear();
  document::Cp437Encoder encoder(true);
  if (!encoder.Feed(utf8, cp437) || !encoder.Finish()) {
    error_ = "the value of " + field + " is no UTF-8: " + encoder.error();
    return false;
  }
  replacements_ += encoder.replacements();
  // Line breaks become paragraph ends; other control characters, and the
  // byte a text never holds, spaces.
  std::string out;
  out.reserve(cp437.size());
  for (std::size_t k = 0; k < cp437.size(); ++k) {
    const auto c = static_cast<std::uint8_t>(cp437[k]);
    if (c == '\r' || c == '\n') {
      out += kParagraphEnd;
      // CR LF is one break: "A\r\nB" becomes A, one paragraph end and B, without an empty
      // paragraph between them.
      if (c == '\r' && k + 1 < cp437.size() && cp437[k + 1] == '\n') ++k;
    } else if ((c < 32 && c != '\t') || c == 127 || c == 255) {
      out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  cp437 = std::move(out);
  return true;
}

bool FormLetter::FindNext(Document& doc) {
  document::FindOptions exact;
  exact.match_case = true;
  if (!doc.Find(std::string_view(&kFieldOpen, 1), exact, false)) {
    error_ = "the filled letter lost a field of its template";
    return false;
  }
  // Without a block, the moves and marks that follow start from the bare cursor on the «.
  doc.DropBlock();
  return true;
}

bool FormLetter::FillField(Document& doc, const FieldAt& field, const std::string& value) {
  if (!FindNext(doc)) return false;
  if (field.name.empty()) {  // a « of the text
    // The « stays in the letter, so the cursor steps past it; the next search would otherwise meet
    // it again and fall behind the list of stops.
    doc.Move(CursorMove::kRight);
    return true;
  }
  if (value.empty()) {
    // Looks at the cell just behind the ». With no Titel, "«Titel» «Name»" loses 7 cells and the
    // space, 8 in all, and starts with the name. In "in «Land»." no space follows, so the one in
    // front goes and "in." remains.
    if (CharNearCursor(doc, field.cells) == ' ') {
      MarkCells(doc, field.cells + 1);
    } else if (CharNearCursor(doc, -1) == ' ') {
      doc.Move(CursorMove::kLeft);
      MarkCells(doc, field.cells + 1);
    } else {
      MarkCells(doc, field.cells);
    }
    doc.DeleteBlock();
    return true;
  }
  // The value goes in front of the », taking its attribute, which then goes.
  MarkCells(doc, field.cells - 1);
  doc.ReplaceMatch(value, {});
  // The cursor must now stand behind the value, on the ». If it does not, the value did not go in
  // whole. The next search starts from here, so a « inside the value is not taken for a stop.
  if (CharNearCursor(doc, 0) != kFieldClose || !doc.Delete()) {
    error_ = "the letter is too long for a document";
    return false;
  }
  return true;
}

void FormLetter::RemoveParagraph(Document& doc, const Paragraph& p) {
  // Expects the cursor on the paragraph's first «. Take a last paragraph of two spaces, «Land» and
  // the end mark: lead 2, cells 9. Going back 3 and marking 9 covers the paragraph end before it,
  // the spaces and the field, but not the end mark. If it is also the first paragraph, there is no
  // end before it, so it goes back 2 and marks 8.
  int back = p.lead, cells = p.cells;
  if (p.last) {
    // The end-of-text mark stays: the paragraph end before it goes instead.
    if (p.first) {
      cells -= 1;
    } else {
      back += 1;
    }
  }
  for (int k = 0; k < back; ++k) doc.Move(CursorMove::kLeft);
  if (cells <= 0) return;
  MarkCells(doc, cells);
  doc.DeleteBlock();
}

bool FormLetter::Fill(Document& doc, const Record& record) {
  error_.clear();
  // Every letter starts from the untouched template; what the document held from the letter before
  // is replaced.
  document::StringSource source(template_);
  if (!doc.Load(source)) {
    error_ = doc.error();
    return false;
  }
  doc.Move(CursorMove::kTextStart);
  for (const Paragraph& p : paragraphs_) {
    values_.resize(p.end_stop - p.first_stop);
    bool empty = true;
    for (std::size_t k = p.first_stop; k < p.end_stop; ++k) {
      std::string& value = values_[k - p.first_stop];
      // The strings are reused from paragraph to paragraph, and a plain « skips Encode, so an old
      // value has to be cleared here.
      value.clear();
      if (stops_[k].name.empty()) continue;
      if (!Encode(FieldValue(record, stops_[k].name), stops_[k].name, value)) return false;
      empty = empty && value.empty();
    }
    // All values of the paragraph must be known before its first edit, because one that is not
    // empty keeps the whole paragraph.
    if (p.fields_only && empty) {
      if (!FindNext(doc)) return false;
      RemoveParagraph(doc, p);
      continue;
    }
    for (std::size_t k = p.first_stop; k < p.end_stop; ++k) {
      if (!FillField(doc, stops_[k], values_[k - p.first_stop])) return false;
    }
  }
  // A letter within two lines of the capacity counts as full: with room for 1,600 lines, 1,597
  // pass and 1,598 are refused.
  if (doc.line_count() >= doc.context().line_capacity - 2) {
    error_ = "the letter is too long for a document";
    return false;
  }
  return true;
}

}  // namespace bureau::letters
