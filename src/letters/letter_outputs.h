// Where the letters of a form letter go: a document file each, one PDF
// with every letter from a new page, or one printer stream. Letters come
// one at a time; nothing keeps more than the letter at hand.
#ifndef BUREAU_LETTERS_LETTER_OUTPUTS_H_
#define BUREAU_LETTERS_LETTER_OUTPUTS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/printer_codes.h"
#include "document/streams.h"
#include "letters/fields.h"
#include "letters/form_letter.h"
#include "output/pdf.h"

namespace bureau::letters {

class LetterOutput {
 public:
  virtual ~LetterOutput() = default;
  // Takes letter number `number` (from 1), filled for `record`.
  virtual bool Add(document::Document& letter, const Record& record, std::size_t number) = 0;
  // After the last letter.
  virtual bool Finish() { return true; }
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// The file name of letter `number`: the number with four digits or more,
// "_" and the Name (else the Firma) made safe for any file system (ä ae,
// ö oe, ü ue, ß ss, other letters without their accents, every other run
// of characters but letters, digits and "-" one "_", at most 40
// characters), then ".doc": "0001_Mueller.doc", "0002_Schmidt_GmbH.doc",
// "0003.doc" for an address with neither.
std::string LetterFileName(const Record& record, std::size_t number);

// A document file for each letter in a folder (made when missing), named
// by LetterFileName; a file of that name is replaced. Each file takes its
// name only once it is written whole; the files reach the disk together, in
// one sync of the folder's file system every kSyncEvery letters and at the
// end (see document::Sync): a crash may lose the letters since the last
// sync, never the template or the addresses.
class DocumentFiles final : public LetterOutput {
 public:
  static constexpr std::size_t kSyncEvery = 1000;
  explicit DocumentFiles(std::string folder) : folder_(std::move(folder)) {}
  bool Add(document::Document& letter, const Record& record, std::size_t number) override;
  bool Finish() override;

 private:
  bool Sync();
  std::string folder_;
  bool folder_made_ = false;
  std::size_t unsynced_ = 0;
};

// One PDF, each letter from a new page (see output/pdf.h for the pages).
class PdfLetters final : public LetterOutput {
 public:
  PdfLetters(document::ByteSink& out, const document::PrintSetup& setup, output::Paper paper, std::string title,
             std::int64_t created);
  ~PdfLetters() override;
  bool Add(document::Document& letter, const Record& record, std::size_t number) override;
  bool Finish() override;

 private:
  class Pages;
  document::ByteSink& out_;
  document::PrintSetup setup_;
  output::Paper paper_;
  std::string title_;
  std::int64_t created_;
  std::unique_ptr<output::PdfWriter> writer_;
  std::unique_ptr<Pages> pages_;
};

// One printer stream: each letter a print job of its own, and a form feed
// between two letters unless the job's end code holds one.
class PrintedLetters final : public LetterOutput {
 public:
  PrintedLetters(document::ByteSink& out, const document::PrintSetup& setup) : out_(out), setup_(setup) {}
  bool Add(document::Document& letter, const Record& record, std::size_t number) override;

 private:
  document::ByteSink& out_;
  document::PrintSetup setup_;
};

// Fills `form` into `doc` for every record of `records` in turn and hands
// each letter to `out`, then finishes it. False with the reason in `error`,
// which names the letter's number; `letters` counts the letters handed on.
bool WriteLetters(FormLetter& form, document::Document& doc, RecordSource& records, LetterOutput& out,
                  std::size_t& letters, std::string& error);

}  // namespace bureau::letters

#endif  // BUREAU_LETTERS_LETTER_OUTPUTS_H_
