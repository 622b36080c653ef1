// Argument handling of `bureau adressen --import/--export/--list`; the work
// is the address store's and the interchange's.
#include "cli/address_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <CLI/CLI.hpp>

#include "addresses/address_store.h"
#include "addresses/interchange.h"
#include "cli/exit_codes.h"
#include "cli/shipped_scripts.h"
#include "document/files.h"

namespace bureau::app {

// Declared extern in the header; without that declaration a const at namespace scope would be
// private to this file.
const char* const kAdressenHelp =
    "usage: bureau adressen [--keys FILE] [--dump[=ansi]] [--db FILE]\n"
    "       bureau adressen [--db FILE] --import FILE.csv|FILE.vcf\n"
    "       bureau adressen [--db FILE] --export FILE.csv|FILE.vcf [--gruppe G] [--suche TEXT]\n"
    "                       [--komma] [--vcard4]\n"
    "       bureau adressen [--db FILE] --list [--suche TEXT] [--gruppe G] [--sort name|ort|plz]\n"
    "                       [--limit N] [--offset N]\n"
    "\n"
    "The address book: without --import, --export and --list on the screen (a list with\n"
    "search as you type, a form to add and change, F1 names the keys; --keys and --dump\n"
    "as for edit). FILE is the address file, made on first use (the default:\n"
    "$BUREAU_DB, else $XDG_DATA_HOME/bureau/bureau.db or ~/.local/share/bureau/bureau.db).\n"
    "--import reads a CSV file (UTF-8 or Windows-1252, separated by ';', ',' or tabs,\n"
    "the first line naming the columns: Name, Vorname, Straße, PLZ, Ort, ... or their\n"
    "English names) or a file of vCards (3.0, 4.0). Columns no field takes are named;\n"
    "duplicates (the same e-mail address, or the same Name, Vorname, PLZ and Straße)\n"
    "are named and left out. A file with an error imports nothing.\n"
    "--export writes the addresses (of group G, or those --suche finds) as CSV (UTF-8\n"
    "with semicolons, or commas with --komma) or as vCard 3.0 (4.0 with --vcard4).\n"
    "--list prints the addresses: id, name, place, firm, separated by tabs.\n"
    "--suche finds words beginning so in the names, firm, place and note; case and\n"
    "umlauts do not matter (Müller, MÜLLER and Mueller are one). See docs/addresses.md.\n"
    "Exit codes: 0 success, 1 bad input or a failed read or write, 2 usage error.\n";

namespace {

constexpr int kExitFailed = 1;

// Returns the code so that callers can write "return Fail(...)"; the default suits failed input,
// reads and writes, while usage errors pass their own code.
int Fail(std::ostream& err, const std::string& message, int code = kExitFailed) {
  err << "bureau adressen: " << message << '\n';
  return code;
}

// An empty import or export_to means the option wasn't given. Likewise limit stays -1 unless
// --limit is used, since the parser refuses negative numbers.
struct Options {
  std::string db, import, export_to, suche, gruppe, sort = "name";
  bool list = false, komma = false, vcard4 = false;
  std::int64_t limit = -1, offset = 0;
};

// Makes the folders of the default address file, as a program makes its
// data folder.
bool MakeFolders(const std::string& file, std::string& why) {
  std::string path;
  // Starts after the first character so that the root's slash doesn't yield an empty folder name.
  std::size_t from = 1;
  while (true) {
    const std::size_t slash = file.find('/', from);
    // What follows the last slash is the file itself and isn't made. "/a/b/c.db" makes "/a", then
    // "/a/b", and ends here.
    if (slash == std::string::npos) return true;
    path = file.substr(0, slash);
    // A folder that exists already is the normal case and no error. New ones are open to their
    // owner only.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      why = "cannot make '" + path + "': " + std::strerror(errno);
      return false;
    }
    from = slash + 1;
  }
}

// Reading and storing are separate steps: the whole file is parsed first, and the store is called
// only if that succeeded. Duplicates are named on the error stream but don't change the exit code.
int Import(addresses::AddressStore& store, const Options& o, Streams& io) {
  const std::optional<addresses::FileFormat> format = addresses::FormatOfName(o.import);
  std::string bytes, why;
  if (!document::ReadRegularFile(o.import, bytes, why)) return Fail(io.err, "cannot read '" + o.import + "': " + why);
  addresses::ReadReport report;
  // The file name decides the format; only when it tells nothing is the content searched for the
  // vCard opening line, and without one the file is read as CSV.
  const bool vcard = format ? *format == addresses::FileFormat::kVcard
                            : bytes.find("BEGIN:VCARD") != std::string::npos;
  const bool read = vcard ? addresses::ReadVcards(bytes, report) : addresses::ReadCsv(bytes, report);
  // Unread columns and notes are reported before the result is looked at, so they also appear when
  // the import is refused.
  for (const std::string& column : report.unknown_columns) {
    io.err << "bureau adressen: " << o.import << ": " << column << " is not read\n";
  }
  for (const std::string& note : report.notes) io.err << "bureau adressen: " << o.import << ", " << note << '\n';
  if (!read) {
    for (const std::string& e : report.errors) io.err << "bureau adressen: " << o.import << ", " << e << '\n';
    return Fail(io.err, o.import + ": nothing imported");
  }
  std::vector<addresses::Duplicate> duplicates;
  std::int64_t added = 0;
  if (!store.Import(report.items, duplicates, added)) {
    return Fail(io.err, o.import + ", " + store.error() + "; nothing imported");
  }
  for (const addresses::Duplicate& d : duplicates) {
    // A stored_id of 0 means that the twin isn't in the store but stands earlier in the same file;
    // then its line is named instead.
    io.err << "bureau adressen: " << o.import << ", line " << d.line << ": left out, "
           << (d.stored_id != 0 ? "a duplicate of address " + std::to_string(d.stored_id)
                                : "a duplicate of line " + std::to_string(d.earlier_line))
           << " (" << d.why << ")\n";
  }
  io.out << o.import << ": " << added << (added == 1 ? " address" : " addresses") << " added";
  if (!duplicates.empty()) io.out << ", " << duplicates.size() << (duplicates.size() == 1 ? " duplicate" : " duplicates") << " left out";
  io.out << '\n';
  // Flushed before the stream is tested, because a full disk or closed pipe may show only when the
  // buffer is written.
  io.out.flush();
  return io.out ? kExitOk : Fail(io.err, "cannot write to standard output");
}

// Shared by Export and List, so both select addresses the same way. An export is handed --sort,
// --limit and --offset as well.
addresses::AddressQuery QueryOf(const Options& o) {
  addresses::AddressQuery q;
  q.text = o.suche;
  q.gruppe = o.gruppe;
  // Anything but "ort" and "plz" sorts by name; the parser lets only the three known words
  // through.
  q.sort = o.sort == "ort" ? addresses::SortOrder::kOrt
                           : (o.sort == "plz" ? addresses::SortOrder::kPlz : addresses::SortOrder::kName);
  q.limit = o.limit;
  q.offset = o.offset;
  return q;
}

// Writes one address at a time through the sink, so the whole book is never built up as one string
// here.
int Export(addresses::AddressStore& store, const Options& o, Streams& io) {
  const std::optional<addresses::FileFormat> format = addresses::FormatOfName(o.export_to);
  // Import can fall back on the content, but here there is none yet, so an unknown ending is a
  // usage error, found before the output is opened.
  if (!format) return Fail(io.err, "'" + o.export_to + "': name the file .csv or .vcf", kExitUsage);
  addresses::CsvOptions csv;
  if (o.komma) csv.separator = ',';
  const addresses::VcardVersion version = o.vcard4 ? addresses::VcardVersion::k40 : addresses::VcardVersion::k30;
  std::int64_t count = 0;
  std::string error;
  const bool ok = document::WriteFile(
      o.export_to, document::Partial::kTakenBack,
      [&](document::ByteSink& sink, std::string& why) {
        std::string piece;
        // A vCard file has no header: piece stays empty and the write below passes zero bytes.
        if (*format == addresses::FileFormat::kCsv) piece = addresses::CsvHeader(csv);
        bool written = sink.Write(piece.data(), piece.size());
        const bool read = store.ForEach(QueryOf(o), [&](const addresses::Address& a) {
          piece = *format == addresses::FileFormat::kCsv ? addresses::CsvLine(a, csv) : addresses::Vcard(a, version);
          // The result is returned to ForEach and also kept outside the lambda, so that a failed
          // write makes the whole export fail. count is reported only on success.
          written = sink.Write(piece.data(), piece.size());
          ++count;
          return written;
        });
        if (!read) why = store.error();
        return read && written;
      },
      error);
  if (!ok) return Fail(io.err, error);
  io.out << o.export_to << ": " << count << (count == 1 ? " address" : " addresses") << " written\n";
  io.out.flush();
  return io.out ? kExitOk : Fail(io.err, "cannot write to standard output");
}

int List(addresses::AddressStore& store, const Options& o, Streams& io) {
  const bool ok = store.ForEach(QueryOf(o), [&](const addresses::Address& a) {
    std::string name = a.name;
    // The separator appears only between two parts: "Müller" and "Karl" give "Müller, Karl", while
    // a lone vorname stands without a comma. The place below is joined in the same way with a
    // blank.
    if (!a.vorname.empty()) name += (name.empty() ? "" : ", ") + a.vorname;
    std::string place = a.plz;
    if (!a.ort.empty()) place += (place.empty() ? "" : " ") + a.ort;
    io.out << a.id << '\t' << name << '\t' << place << '\t' << a.firma << '\n';
    return static_cast<bool>(io.out);
  });
  if (!ok) return Fail(io.err, store.error());
  io.out.flush();
  return io.out ? kExitOk : Fail(io.err, "cannot write to standard output");
}

}  // namespace

// An empty variable counts as unset. XDG_DATA_HOME and HOME are used only as absolute paths,
// whereas BUREAU_DB is taken as it stands and may be relative.
std::string DefaultAddressFile() {
  if (const char* db = std::getenv("BUREAU_DB"); db != nullptr && *db != '\0') return db;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return std::string(data) + "/bureau/bureau.db";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return std::string(home) + "/.local/share/bureau/bureau.db";
  }
  return {};
}

namespace {

// Whether the arguments ask for work without a screen.
bool Headless(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // The elements are std::string so that "=" can be appended; this also catches the joined form,
    // such as --import=a.csv. Help counts as headless, so it is answered without starting the
    // script.
    for (const std::string option : {"--import", "--export", "--list", "--help", "-h"}) {
      if (a == option || a.starts_with(option + "=")) return true;
    }
  }
  return false;
}

// The address book on the screen: the shipped script adressen.lua, given
// the file's path as --db at the end (made in the default place when none
// is given), after the presentation options (--keys, --dump).
int RunBook(host::Runtime& rt, std::vector<std::string> args, Streams& io) {
  std::string path;
  // Takes every --db out of the arguments, the last one winning. After an erase k stays put,
  // because the next argument has moved into its place.
  for (std::size_t k = 0; k < args.size();) {
    if (args[k] == "--db" && k + 1 < args.size()) {
      path = args[k + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(k), args.begin() + static_cast<std::ptrdiff_t>(k) + 2);
    } else if (args[k].starts_with("--db=")) {
      // 5 is the length of "--db=". If nothing follows it, path is empty and the default file is
      // used.
      path = args[k].substr(5);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      ++k;
    }
  }
  if (path.empty()) {
    path = DefaultAddressFile();
    if (path.empty()) return UsageError(io, "adressen", "no home folder is known: give --db FILE");
    std::string why;
    // Folders are made only for a default path, not for one given with --db, and not while
    // BUREAU_DB is set.
    if (std::getenv("BUREAU_DB") == nullptr && !MakeFolders(path, why)) return Fail(io.err, why);
  }
  args.push_back("--db");
  args.push_back(path);
  return RunShippedScript(rt, "adressen", std::move(args), io.in, io.out, io.err);
}

}  // namespace

// Without a headless option the arguments go unparsed to the screen version, the only user of rt
// here. Otherwise the options are parsed, their combination is checked, and one of the three
// actions runs on the opened store.
int RunAdressen(host::Runtime& rt, const std::vector<std::string>& args, Streams& io) {
  if (!Headless(args)) return RunBook(rt, args, io);
  CLI::App app;
  Options o;
  // The parser keeps references to the fields of o and fills them during ParseCommand, so o has to
  // be alive at that point.
  app.add_option("--db", o.db);
  app.add_option("--import", o.import);
  app.add_option("--export", o.export_to);
  app.add_flag("--list", o.list);
  app.add_option("--suche", o.suche);
  app.add_option("--gruppe", o.gruppe);
  app.add_option("--sort", o.sort)->check(CLI::IsMember({"name", "ort", "plz"}));
  app.add_option("--limit", o.limit)->check(CLI::NonNegativeNumber);
  app.add_option("--offset", o.offset)->check(CLI::NonNegativeNumber);
  app.add_flag("--komma", o.komma);
  app.add_flag("--vcard4", o.vcard4);
  // A negative result means carry on; zero or more is an exit code, the command being finished
  // already.
  if (const int code = ParseCommand(app, "adressen", kAdressenHelp, args, io); code >= 0) return code;
  // Each term counts as 0 or 1: --list together with --export a.csv gives 2 and is refused, as is
  // 0. These checks come before the folders are made and the store is opened, so a command they
  // refuse leaves nothing on the disk.
  const int actions = !o.import.empty() + !o.export_to.empty() + o.list;
  if (actions != 1) return UsageError(io, "adressen", "give one of --import, --export and --list");
  if (!o.import.empty() && (!o.suche.empty() || !o.gruppe.empty())) {
    return UsageError(io, "adressen", "--suche and --gruppe go with --export and --list");
  }
  if ((o.komma || o.vcard4) && o.export_to.empty()) return UsageError(io, "adressen", "--komma and --vcard4 go with --export");
  std::string path = o.db;
  if (path.empty()) {
    path = DefaultAddressFile();
    if (path.empty()) return UsageError(io, "adressen", "no home folder is known: give --db FILE");
    std::string why;
    if (std::getenv("BUREAU_DB") == nullptr && !MakeFolders(path, why)) return Fail(io.err, why);
  }
  addresses::AddressStore store;
  if (!store.Open(path)) return Fail(io.err, store.error());
  if (!o.import.empty()) return Import(store, o, io);
  if (!o.export_to.empty()) return Export(store, o, io);
  return List(store, o, io);
}

}  // namespace bureau::app
