/*
 * Fills one letter per record and hands it to an output before the next is made. WriteLetters
 * drives the order: Next, Fill and Add for each record, then Finish once. A failure ends the run
 * at once, without Finish. One document holds all the letters in turn, so an output must be done
 * with it when Add returns.
 */
#include "letters/letter_outputs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "document/codepage.h"
#include "document/files.h"
#include "output/pages.h"

namespace bureau::letters {

std::string LetterFileName(const Record& record, std::size_t number) {
  char digits[24];
  // 7 gives "0007" and 12345 stays "12345". The number keeps two addressees of the same Name from
  // sharing a file. A 64-bit number has at most 20 digits, so the buffer holds it.
  std::snprintf(digits, sizeof digits, "%04zu", number);
  std::string name = record.Get("Name");
  if (name.empty()) name = record.Get("Firma");
  std::string cp437;
  document::Cp437Encoder encoder(true);  // accents go, the umlauts stay
  encoder.Feed(name, cp437);
  std::string safe;
  for (const char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    const char* spelled = nullptr;
    switch (b) {
      case 0x84: spelled = "ae"; break;
      case 0x94: spelled = "oe"; break;
      case 0x81: spelled = "ue"; break;
      case 0x8e: spelled = "Ae"; break;
      case 0x99: spelled = "Oe"; break;
      case 0x9a: spelled = "Ue"; break;
      case 0xe1: spelled = "ss"; break;
      default: {
        // The accented letters of bytes 128-165 without their accents.
        static constexpr const char* kPlain[] = {
            "C", "ue", "e", "a", "ae", "a", "a", "c", "e", "e", "e", "i", "i", "i", "Ae", "A", "E", "ae", "AE",
            "o", "oe", "o", "u", "u", "y", "Oe", "Ue", nullptr, nullptr, nullptr, nullptr, nullptr,
            "a", "i", "o", "u", "n", "N"};
        // The table starts at byte 0x80, so 0x82 takes kPlain[2], "e". Bytes with a null entry
        // have no spelling and are treated below like punctuation.
        if (b >= 0x80 && b <= 0xa5) spelled = kPlain[b - 0x80];
        break;
      }
    }
    if (spelled != nullptr) {
      safe += spelled;
    } else if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-') {
      // Here "Schmidt & Co" becomes "Schmidt_Co": the first space adds "_", and the "&" and second
      // space add nothing after it. Nothing is added at the start either.
      safe += c;
    } else if (!safe.empty() && safe.back() != '_') {
      safe += '_';
    }
  }
  // The cut comes before trailing "_" are removed, since it may itself end on one. The text is
  // plain ASCII by now, so no character is split.
  if (safe.size() > 40) safe.resize(40);
  while (!safe.empty() && safe.back() == '_') safe.pop_back();
  return std::string(digits) + (safe.empty() ? "" : "_" + safe) + ".doc";
}

bool DocumentFiles::Add(document::Document& letter, const Record& record, std::size_t number) {
  if (!folder_made_) {
    // Waits for the first letter, so a run without letters makes no folder. A folder already there
    // is fine, but mkdir makes one level only: its parent must exist.
    if (mkdir(folder_.c_str(), 0777) != 0 && errno != EEXIST) {
      error_ = "cannot make the folder '" + folder_ + "': " + document::Reason(errno);
      return false;
    }
    folder_made_ = true;
  }
  if (!letter.SaveAs(folder_ + "/" + LetterFileName(record, number), document::Sync::kLater)) {
    error_ = letter.error();
    return false;
  }
  // Below kSyncEvery the test ends here; the 1,000th letter since the last sync calls Sync, which
  // starts the count again.
  return ++unsynced_ < kSyncEvery || Sync();
}

bool DocumentFiles::Sync() {
  unsynced_ = 0;
  std::string why;
  if (document::SyncFileSystem(folder_, why)) return true;
  error_ = "cannot write the letters to the disk in '" + folder_ + "': " + why;
  return false;
}

// With no folder made there is nothing to bring to the disk, and perhaps no folder to sync.
bool DocumentFiles::Finish() { return !folder_made_ || Sync(); }

// The pages of one letter into the PDF's writer, which goes on after it.
class PdfLetters::Pages final : public output::PageWriter {
 public:
  explicit Pages(output::PageWriter& pdf) : pdf_(pdf) {}
  bool BeginPage() override { return Ok(pdf_.BeginPage()); }
  bool Line(int row, int column, std::span<const output::Cell> cells) override {
    return Ok(pdf_.Line(row, column, cells));
  }
  bool EndPage() override { return Ok(pdf_.EndPage()); }
  // Leaves the PDF open for the next letter; PdfLetters::Finish closes the real writer.
  bool Finish() override { return true; }

 private:
  bool Ok(bool ok) {
    if (!ok) error_ = pdf_.error();
    return ok;
  }
  output::PageWriter& pdf_;
};

PdfLetters::PdfLetters(document::ByteSink& out, const document::PrintSetup& setup, output::Paper paper,
                       std::string title, std::int64_t created)
    : out_(out), setup_(setup), paper_(paper), title_(std::move(title)), created_(created) {}

// Defined here, where Pages is complete, because the unique_ptr to it cannot be destroyed with the
// header's forward declaration alone.
PdfLetters::~PdfLetters() = default;

bool PdfLetters::Add(document::Document& letter, const Record&, std::size_t) {
  const output::PageGeometry geometry = output::GeometryOf(setup_, output::PaperRows(paper_));
  // The writer needs the width in columns, which is known only once a letter is at hand: a left
  // margin of 10 and a text width of 65 make 75. Pages refers to the writer, so it is made after
  // it.
  if (!writer_) {
    // The grid is the first letter's; the letters share the template's width.
    const int columns = geometry.left_margin + letter.ruler().text_width;
    writer_ = output::PdfWriter::Open(out_, paper_, geometry.rows, columns, title_, created_, error_);
    if (!writer_) return false;
    pages_ = std::make_unique<Pages>(*writer_);
  }
  return output::WritePages(letter, geometry, 1, 0, *pages_, error_);
}

bool PdfLetters::Finish() {
  // No Add got as far as opening a writer, so a run without records fails here, unlike the other
  // two outputs.
  if (!writer_) {
    error_ = "no letter to write";
    return false;
  }
  if (writer_->Finish()) return true;
  error_ = writer_->error();
  return false;
}

bool PrintedLetters::Add(document::Document& letter, const Record&, std::size_t number) {
  // The form feed goes in front of the second and later letters, so none trails the last one. An
  // end code that holds one has already ended the page.
  if (number > 1 && setup_.off_codes[0].find('\f') == std::string::npos && !out_.Write("\f", 1)) {
    error_ = "cannot write the printer stream";
    return false;
  }
  if (letter.Print(out_, setup_)) return true;
  error_ = letter.error();
  return false;
}

bool WriteLetters(FormLetter& form, document::Document& doc, RecordSource& records, LetterOutput& out,
                  std::size_t& letters, std::string& error) {
  letters = 0;
  Record record;
  while (records.Next(record)) {
    // `letters` moves on only after Add succeeds: if the third letter fails, the message names 3
    // and `letters` stays 2.
    const std::size_t number = letters + 1;
    if (!form.Fill(doc, record)) {
      error = "letter " + std::to_string(number) + ": " + form.error();
      return false;
    }
    if (!out.Add(doc, record, number)) {
      error = "letter " + std::to_string(number) + ": " + out.error();
      return false;
    }
    letters = number;
  }
  // Next returns false both at the end and on a failure; only error() tells them apart. A failed
  // source leaves the output unfinished.
  if (!records.error().empty()) {
    error = records.error();
    return false;
  }
  if (!out.Finish()) {
    error = out.error();
    return false;
  }
  return true;
}

}  // namespace bureau::letters
