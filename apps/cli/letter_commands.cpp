// Argument handling and outputs of `bureau serienbrief`; the filling is
// the letters layer's.
#include "cli/letter_commands.h"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "addresses/address_store.h"
#include "cli/address_commands.h"
#include "cli/exit_codes.h"
#include "document/document.h"
#include "document/files.h"
#include "host/host.h"
#include "letters/form_letter.h"
#include "letters/letter_outputs.h"
#include "letters/records.h"
#include "output/html.h"
#include "output/pages.h"
#include "output/pdf.h"

namespace bureau::app {

// The literals are split inside words because a hex escape takes every hex digit after it: in
// "Stra\xc3\x9f" "e" the e would otherwise join the escape as \x9fe, too large for a char.
// Adjacent literals are joined after the escapes are read. Keep such a split wherever a digit or a
// letter from a to f follows an escape.
const char* const kSerienbriefHelp =
    "usage: bureau serienbrief TEMPLATE [--db FILE | --daten FILE.csv] [--gruppe G | --suche TEXT]\n"
    "                          (-d FOLDER | --pdf OUT.pdf [--paper a4|letter] [--codes FILE]\n"
    "                          | --print --codes FILE [-o OUTPUT])\n"
    "\n"
    "Fills the form letter TEMPLATE (a document file, or plain text) for every chosen\n"
    "address of the address book (--db FILE, else the default one; see bureau adressen)\n"
    "or every record of FILE.csv: each field \xc2\xab" "Name\xc2\xbb of the template is replaced by the record's\n"
    "value, and its paragraph laid out again as typing would. Fields: Anrede, Titel,\n"
    "Vorname, Name, Firma, Abteilung, Stra\xc3\x9f" "e, PLZ, Ort, Land, Telefon, Mobil, Fax, E-Mail,\n"
    "Geburtstag, Gruppen, Notiz; Briefanrede (\"Sehr geehrte Frau Dr. M\xc3\xbcller,\") and\n"
    "Anschriftanrede (\"Herrn\", \"Frau\"). A field without a value leaves no gap; a\n"
    "paragraph of fields without values goes. See docs/letters.md.\n"
    "FILE.csv is UTF-8, its first line the field names, fields separated by commas,\n"
    "in double quotes when they hold commas, quotes or line breaks.\n"
    "--gruppe G takes the records whose Gruppen name G, --suche TEXT those that hold\n"
    "TEXT in Vorname, Name, Firma, Ort or Notiz (both without case; in the address\n"
    "book, as its search finds them: every word begins a word there).\n"
    "-d FOLDER      one document file a letter: FOLDER/0001_Name.doc, ...\n"
    "--pdf OUT.pdf  one PDF, each letter from a new page (page layout as convert --to-pdf)\n"
    "--print        one printer stream (standard output or -o OUTPUT), each letter a job\n"
    "               with the codes of --codes FILE (see print), a form feed between letters\n"
    "               unless the end code holds one\n"
    "An unknown field in the template, or a bad line of FILE.csv, is an error before\n"
    "anything is written. Exit codes: 0 success, 1 bad input or a failed write, 2 usage error.\n";

namespace {

constexpr int kExitFailed = 1;
constexpr const char* kCommand = "serienbrief";

// An empty string means the option was not given. Only paper and output start with a value, so the
// checks compare those two with their defaults.
struct Options {
  std::string template_path, db, data, group, search, folder, pdf, codes, paper = "a4", output = "-";
  bool print = false;
};

// CLI11 keeps references to the fields of `o` and fills them during parsing, so `o` must stay in
// place until ParseCommand has returned. "template" has no dashes and so takes the positional
// word.
void Define(CLI::App& app, Options& o) {
  app.add_option("--daten", o.data);
  app.add_option("--db", o.db);
  app.add_option("--gruppe", o.group);
  app.add_option("--suche", o.search);
  app.add_option("-d,--directory", o.folder);
  app.add_option("--pdf", o.pdf);
  app.add_flag("--print", o.print);
  app.add_option("--codes", o.codes);
  app.add_option("--paper", o.paper)->check(CLI::IsMember({"a4", "letter"}));
  app.add_option("-o,--output", o.output);
  app.add_option("template", o.template_path);
}

// Returns the message of the first rule broken, or an empty string. Run relies on these rules: it
// picks its output from whichever of folder, pdf and print is set without testing for a clash.
std::string Check(const Options& o) {
  if (o.template_path.empty()) return "give the template";
  if (!o.data.empty() && !o.db.empty()) return "give --db FILE or --daten FILE.csv, not both";
  if (!o.group.empty() && !o.search.empty()) return "give --gruppe or --suche, not both";
  // Adds three truth values, so exactly one output must be chosen: -d with --print gives 1 + 0 + 1
  // = 2 and none gives 0, and both are refused.
  if (!o.folder.empty() + !o.pdf.empty() + o.print != 1) return "give one of -d FOLDER, --pdf OUT.pdf and --print";
  if (o.print && o.codes.empty()) return "--print needs --codes FILE";
  // Compared with the default, so an explicit "-o -" passes in every mode, as "--paper a4" does
  // below.
  if (o.output != "-" && !o.print) return "-o goes with --print";
  if (o.paper != "a4" && o.pdf.empty()) return "--paper goes with --pdf";
  if (!o.codes.empty() && !o.folder.empty()) return "--codes goes with --pdf or --print";
  return {};
}

// Returns the exit code so that a caller can report and leave in one statement; the functions that
// return bool drop it.
int Fail(std::ostream& err, const std::string& message) {
  err << "bureau " << kCommand << ": " << message << '\n';
  return kExitFailed;
}

// The chosen addresses of the address book, a page at a time.
class StoreRecords final : public letters::RecordSource {
 public:
  StoreRecords(addresses::AddressStore& store, const Options& o) : store_(store) {
    query_.text = o.search;
    query_.gruppe = o.group;
  }
  // Hands out one address a call and searches again only when the page in memory is used up; at
  // the start 0 == 0 makes the first call fetch. False means either the end or a failed search,
  // which error() tells apart.
  bool Next(letters::Record& record) override {
    if (next_ == page_.size()) {
      if (ended_) return false;
      query_.offset = read_;
      query_.limit = kPage;
      page_.clear();
      next_ = 0;
      if (!store_.Search(query_, page_)) {
        error_ = store_.error();
        ended_ = true;
        return false;
      }
      read_ += static_cast<std::int64_t>(page_.size());
      // A page that is not full is the last one. With 1200 matches the offsets are 0, 500 and
      // 1000, and the third page's 200 end it without another search. With exactly 1000, the third
      // search comes back empty and the next line ends the run.
      ended_ = page_.size() < kPage;
      if (page_.empty()) return false;
    }
    const addresses::Address* a = &page_[next_++];
    // The record points into page_, which the next refill clears, so its values must be read
    // before Next is called again.
    record.value = [a](std::string_view field) { return addresses::FieldValue(*a, field); };
    return true;
  }
  std::string error() const override { return error_; }

 private:
  static constexpr std::size_t kPage = 500;
  addresses::AddressStore& store_;
  addresses::AddressQuery query_;
  std::vector<addresses::Address> page_;
  std::size_t next_ = 0;
  std::int64_t read_ = 0;
  bool ended_ = false;
  std::string error_;
};

// The records of the command line, chosen: the rows of a CSV file, or the
// addresses of the address book.
class Records {
 public:
  explicit Records(const Options& o) : options_(o) {}
  // False with the message on `err`.
  bool Open(std::ostream& err) {
    // ChosenRecords applies --gruppe and --suche to the CSV rows; for the address book the same
    // two go into the store's query instead.
    if (!options_.data.empty()) {
      csv_ = std::make_unique<letters::CsvRecords>();
      chosen_ = std::make_unique<letters::ChosenRecords>(*csv_, options_.group, options_.search);
      if (csv_->Open(options_.data)) return true;
      Fail(err, csv_->error());
      return false;
    }
    std::string path = options_.db.empty() ? DefaultAddressFile() : options_.db;
    if (path.empty()) {
      Fail(err, "no home folder is known: give --db FILE or --daten FILE.csv");
      return false;
    }
    // Reading letters makes no address book: a missing one is an error.
    if (::access(path.c_str(), F_OK) != 0) {
      Fail(err, "no address book '" + path + "' (bureau adressen makes one; --daten FILE.csv takes a table)");
      return false;
    }
    if (!store_.Open(path)) {
      Fail(err, store_.error());
      return false;
    }
    book_ = std::make_unique<StoreRecords>(store_, options_);
    return true;
  }
  // Valid only after Open has returned true, since book_ is dereferenced unchecked when chosen_ is
  // null. The cast gives both branches the common base type.
  letters::RecordSource& source() { return chosen_ ? static_cast<letters::RecordSource&>(*chosen_) : *book_; }
  // Null when the records come from the address book.
  letters::CsvRecords* csv() { return csv_.get(); }
  std::string name() const { return options_.data.empty() ? store_.path() : options_.data; }

 private:
  const Options& options_;
  std::unique_ptr<letters::CsvRecords> csv_;
  std::unique_ptr<letters::ChosenRecords> chosen_;
  addresses::AddressStore store_;
  // Declared after store_, which it refers to, so that it is destroyed first.
  std::unique_ptr<StoreRecords> book_;
};

// Goes through the records once: every line read, the chosen ones counted.
bool CountRecords(const Options& o, std::size_t& count, std::ostream& err) {
  // A separate Records, gone on return: the pass uses up its source, so Run opens a fresh one for
  // the letters.
  Records records(o);
  if (!records.Open(err)) return false;
  if (records.csv() != nullptr) {
    for (const std::string& column : records.csv()->UnknownColumns()) {
      err << "bureau " << kCommand << ": " << o.data << ": the column '" << column << "' is no field; not used\n";
    }
  }
  count = 0;
  letters::Record record;
  while (records.source().Next(record)) ++count;
  // Next returns false at the end and on an error alike, so only this test shows whether the count
  // is complete.
  if (!records.source().error().empty()) {
    Fail(err, records.source().error());
    return false;
  }
  // Stopping here keeps a choice that matches nothing from producing an output without letters.
  if (count == 0) {
    Fail(err, records.name() + ": no record chosen");
    return false;
  }
  return true;
}

// Template, records and page layout are all read before any output is opened, so a fault in them
// leaves the outputs untouched. The records are then gone through a second time to write the
// letters.
int Run(host::Runtime& rt, const Options& o, Streams& io) {
  // The template is read into a Document of the largest size; the letters
  // are filled into one of the size they need (one at a time on a runtime).
  letters::FormLetter form;
  {
    // The block ends the reader's life before `doc` is made below; moving the reader out of it
    // would put two Documents on the runtime at once.
    document::Document reader(rt);
    if (!reader.ok()) return Fail(io.err, reader.error());
    if (!form.Open(reader, o.template_path)) return Fail(io.err, form.error());
  }
  std::size_t chosen = 0;
  if (!CountRecords(o, chosen, io.err)) return kExitFailed;
  document::PrintSetup setup;
  if (!o.folder.empty() || !o.codes.empty() || !o.pdf.empty()) {
    std::string error;
    const output::LayoutChoice choice{o.codes};
    // PDF starts from its own default margins, the printer stream from an empty setup; a codes
    // file is laid over either.
    if (!output::ChooseLayout(choice, o.pdf.empty() ? document::PrintSetup{} : output::DefaultPdfSetup(), setup,
                              error)) {
      return Fail(io.err, error);
    }
  }

  Records records(o);
  if (!records.Open(io.err)) return kExitFailed;
  // Must come after form.Open, as the template decides the size asked for.
  document::Document doc(rt, form.LetterOptions());
  if (!doc.ok()) return Fail(io.err, doc.error());
  std::size_t letters = 0;
  std::string error;
  bool ok = false;
  if (!o.folder.empty()) {
    letters::DocumentFiles files(o.folder);
    ok = letters::WriteLetters(form, doc, records.source(), files, letters, error);
  } else {
    document::OutputFile output;
    std::string why;
    // Check has made sure that one of the two applies here. "--pdf -" therefore sends the PDF to
    // standard output.
    const std::string path = o.print ? o.output : o.pdf;
    if (path == "-") {
      output.OpenStandard(io.out, io.out_fd);
    } else if (!output.Open(path, why)) {
      return Fail(io.err, "cannot write '" + path + "': " + why);
    }
    // Runs inside document::WriteOutput, which supplies the sink; `failure` carries a fault of the
    // letters, apart from one of the output itself.
    auto produce = [&](document::ByteSink& sink, std::string& failure) {
      if (o.print) {
        letters::PrintedLetters printed(sink, setup);
        return letters::WriteLetters(form, doc, records.source(), printed, letters, failure);
      }
      letters::PdfLetters pdf(sink, setup, o.paper == "letter" ? output::Paper::kLetter : output::Paper::kA4,
                              output::TitleFromPath(o.template_path), output::DefaultCreationTime());
      return letters::WriteLetters(form, doc, records.source(), pdf, letters, failure);
    };
    // A PDF cut short is of no use, so it is asked to be taken back on failure; a printer stream
    // is a run of separate jobs and is not held back.
    ok = document::WriteOutput(output, o.print ? document::Partial::kKept : document::Partial::kTakenBack, 0,
                               produce, why, error);
    // A filled `why` means the output failed, and it replaces the message; otherwise `error`
    // already holds what went wrong with the letters.
    if (!ok && !why.empty()) error = "cannot write '" + path + "': " + why;
  }
  if (!ok) return Fail(io.err, error);
  // Only a notice: the exit code stays 0.
  if (form.replacements() > 0) {
    io.err << "bureau " << kCommand << ": " << form.replacements()
           << (form.replacements() == 1 ? " character" : " characters")
           << " without a code page 437 form replaced\n";
  }
  return kExitOk;
}

}  // namespace

int RunSerienbrief(host::Runtime& rt, const std::vector<std::string>& args, Streams& io) {
  CLI::App app;
  Options o;
  Define(app, o);
  // Tests for >= 0 because the help ends the command with 0; a test for non-zero would go on to
  // fill letters after it.
  if (const int code = ParseCommand(app, kCommand, kSerienbriefHelp, args, io); code >= 0) return code;
  if (const std::string why = Check(o); !why.empty()) return UsageError(io, kCommand, why);
  try {
    return Run(rt, o, io);
  } catch (const host::HostRuntimeError& e) {
    return Fail(io.err, std::string("run-time error: ") + e.what());
  }
}

}  // namespace bureau::app
