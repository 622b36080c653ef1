// Argument handling and file handling of `bureau convert` and `bureau print`.
#include "cli/transfer_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <utility>

#include <CLI/CLI.hpp>

#include "cli/exit_codes.h"
#include "document/transfers.h"
#include "host/host.h"

namespace bureau::app {

using namespace document;  // NOLINT: the transfers' types

const char* const kConvertHelp =
    "usage: bureau convert --to-text [--utf8] [--eol lf|crlf] [--paragraphs] DOCUMENT OUTPUT\n"
    "       bureau convert --to-doc [--utf8 [--translit]] [--width N] TEXT OUTPUT\n"
    "\n"
    "Converts a document file to plain text (attributes are dropped) or plain text to a\n"
    "document file (lines broken at N columns, default 60, 1 to 254).\n"
    "--utf8 writes (--to-text) or reads (--to-doc) the plain text as UTF-8 instead of\n"
    "code page 437. '-' stands for standard input or output.\n"
    "A character code page 437 lacks is an error that names it with its line and column;\n"
    "--translit replaces it with the nearest character or '?' (an en dash with '-',\n"
    "typographic quotes with plain ones, the euro sign with EUR) and says how many.\n"
    "Plain text read may end its lines with LF, CR LF or CR, mixed too; a UTF-8\n"
    "byte-order mark at its start is skipped. Plain text written ends its lines with LF\n"
    "with --utf8 and with CR LF without; --eol chooses. Every line the layout made ends\n"
    "with a line end; --paragraphs writes each paragraph on one line instead, so that\n"
    "the text lays out cleanly when read in again at another width.\n"
    "An existing OUTPUT file is replaced only when the conversion succeeds; a device or\n"
    "FIFO given as OUTPUT is written to as it is.\n"
    "Exit codes: 0 success, 1 bad input or a failed read or write, 2 usage error.\n";

const char* const kPrintHelp =
    "usage: bureau print DOCUMENT --codes FILE [--lines FIRST-LAST] [-o|--output OUTPUT]\n"
    "\n"
    "Writes the printer byte stream of a document file (all lines, or FIRST to LAST) to\n"
    "standard output or OUTPUT. FILE holds the printer codes and the page layout, one\n"
    "'key = value' per line (see docs/documents.md):\n"
    "  start, end                        codes at the start and end of the job\n"
    "  bold_on, bold_off, underline_on, underline_off, attr2_on ... attr6_off\n"
    "  page_length, top_margin, left_margin, bottom_margin    numbers 0 to 1000\n"
    "Codes are at most 16 bytes; escapes \\e \\r \\n \\t \\f \\0 \\\\ \\xHH.\n"
    "Exit codes: 0 success, 1 bad input or a failed read or write, 2 usage error.\n";

namespace {

// A transfer that failed on its input or output (bad bytes, a failed read
// or write); the other codes are the command line's own.
constexpr int kExitFailed = 1;

// The system's words for an error number.
std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// Opens a file a command reads. Only a regular file will do: opening a FIFO
// would wait for a writer, and a device or a folder is no document. The
// check comes before the open, which could do something to a device, and
// again on what was opened, which does not wait. Returns the descriptor,
// or -1 with the reason.
int OpenRegularFile(const std::string& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = Reason(errno);
    return -1;
  }
  int fd = -1;
  if (S_ISREG(st.st_mode)) {
    // O_NONBLOCK does nothing to a regular file, and keeps the open from
    // waiting should the path have become a FIFO meanwhile.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      why = Reason(errno);
      return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) why = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
  return fd;
}

// The input named on the command line: standard input for '-', else a
// regular file (see OpenRegularFile).
class Input {
 public:
  bool Open(const std::string& path, std::istream& standard_in, std::string& why) {
    if (path == "-") {
      stream_.emplace(standard_in);
      return true;
    }
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) size_ = static_cast<std::size_t>(st.st_size);
    file_.emplace(fd);
    return true;
  }
  ByteSource& source() { return stream_ ? static_cast<ByteSource&>(*stream_) : *file_; }
  // The size of a file, 0 for standard input.
  std::size_t SizeHint() const { return size_; }

 private:
  std::optional<StreamSource> stream_;
  std::optional<FileSource> file_;
  std::size_t size_ = 0;
};

// Collects what is written in memory.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::size_t expected) { bytes_.reserve(expected); }
  bool Write(const char* bytes, std::size_t count) override {
    bytes_.append(bytes, count);
    return true;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The file a path names through any symbolic links: a link is not replaced,
// its target is (a link that ends nowhere names the file to make). Sets
// `open_file` when the way leads through /proc, as /dev/stdout and
// /dev/fd/N do: such a path names a file some process has open, which is
// written where it is.
std::string FollowLinks(std::string path, bool& open_file) {
  open_file = false;
  for (int hops = 0; hops < 40; ++hops) {
    if (path.rfind("/proc/", 0) == 0) open_file = true;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : (std::filesystem::path(path).parent_path() / target).string();
  }
  return path;  // a loop of links: opening it will say so
}

// Makes a file beside `target` that no one else has: `target` + "." and six
// letters, with `mode` (the umask applies). Returns the descriptor, or -1.
int CreateTemporary(const std::string& target, mode_t mode, std::string& temp) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target + ".";
    for (int k = 0; k < 6; ++k) temp += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Where a command writes:
// - '-': standard output; when it is a regular file written at its end
//   (`> file`, `>> file`), its descriptor, so that a failure can cut the
//   file back to where it was (Undo);
// - a regular file, new or existing, also behind symbolic links: a temporary
//   beside it, which replaces it in one step on Commit, so a failure leaves
//   an existing file as it was. An existing file keeps its mode (and, where
//   the system lets us, its owner); a new one gets 0666 less the umask.
// - anything else (a device, a FIFO, a terminal, a file some process has
//   open): written in place, never replaced.
class Output {
 public:
  ~Output() {
    if (fd_ >= 0 && standard_start_ < 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  // `standard_fd` is the descriptor behind `standard_out`, or -1 when it has
  // none (a stream in memory).
  bool Open(const std::string& path, std::ostream& standard_out, int standard_fd, std::string& why) {
    if (path == "-") {
      standard_ = &standard_out;
      if (OpenStandardFile(standard_fd)) return true;
      stream_sink_.emplace(standard_out);
      return true;
    }
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return Failed(why);
    if (exists && S_ISDIR(st.st_mode)) {
      why = "is a folder";
      return false;
    }
    bool open_file = false;
    const std::string target = FollowLinks(path, open_file);
    if (exists && (!S_ISREG(st.st_mode) || open_file)) {
      fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (S_ISREG(st.st_mode) ? O_TRUNC : 0));
    } else {
      fd_ = CreateTemporary(target, 0666, temp_);
      if (fd_ < 0) temp_.clear();
      if (fd_ >= 0 && exists) {
        // The owner first: changing it clears the set-user-ID bits. Both
        // are tried only; a file system without them keeps what it gives.
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) st.st_mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        (void)::fchmod(fd_, st.st_mode & 07777);
      }
    }
    if (fd_ < 0) return Failed(why);
    target_ = target;
    file_sink_.emplace(fd_);
    return true;
  }

  ByteSink& sink() { return stream_sink_ ? static_cast<ByteSink&>(*stream_sink_) : *file_sink_; }

  // Whether what was written can be taken back: a temporary, or a regular
  // file on standard output that can be cut back. Into any other output
  // (a pipe, a terminal, a device) a command that may fail half-way writes
  // only once it has succeeded.
  bool Undoable() const { return !temp_.empty() || standard_start_ >= 0; }

  // Takes back what was written, as far as Undoable() says it can.
  void Undo() {
    if (standard_start_ < 0) return;  // a temporary goes with the Output
    file_sink_->Discard();
    if (::ftruncate(fd_, standard_start_) == 0) (void)::lseek(fd_, standard_start_, SEEK_SET);
  }

  // The system's reason why a write to the sink failed; empty when none did.
  std::string WriteError() const {
    if (file_sink_ && file_sink_->error() != 0) return Reason(file_sink_->error());
    if (standard_ != nullptr && !*standard_) return "cannot write to standard output";
    return {};
  }

  // Writes out everything and, for a temporary, puts it in place. False with
  // the reason when a write, the flush, the close or the rename failed.
  bool Commit(std::string& why) {
    if (standard_ != nullptr && !file_sink_) {
      errno = 0;
      if (standard_->flush()) return true;
      why = "cannot write to standard output" + (errno != 0 ? ": " + Reason(errno) : std::string());
      return false;
    }
    if (!file_sink_->Flush()) {
      errno = file_sink_->error();
      return Failed(why);
    }
    if (standard_start_ >= 0) return true;  // standard output stays open
    // A full disk may show only when the data reach it.
    if (!temp_.empty() && ::fsync(fd_) != 0) return Failed(why);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return Failed(why);
    if (!temp_.empty()) {
      if (::rename(temp_.c_str(), target_.c_str()) != 0) return Failed(why);
      temp_.clear();
    }
    return true;
  }

 private:
  static bool Failed(std::string& why) {
    why = Reason(errno);
    return false;
  }

  // Writes standard output through its descriptor when it is a regular file
  // whose write position is its end: nothing after the position can be
  // lost by cutting the file back to it.
  bool OpenStandardFile(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    const off_t at = (flags & O_APPEND) != 0 ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
    if (flags < 0 || at != st.st_size) return false;
    // Whatever the stream holds goes first.
    if (!standard_->flush()) return false;
    fd_ = fd;
    standard_start_ = at;
    file_sink_.emplace(fd);
    return true;
  }

  std::string target_, temp_;
  off_t standard_start_ = -1;  // where standard output started, when written as a file
  int fd_ = -1;
  std::ostream* standard_ = nullptr;
  std::optional<StreamSink> stream_sink_;
  std::optional<FileSink> file_sink_;
};

bool ParseNumber(const std::string& text, int& value) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseRange(const std::string& text, int& first, int& last) {
  const std::size_t dash = text.find('-');
  return dash != std::string::npos && ParseNumber(text.substr(0, dash), first) &&
         ParseNumber(text.substr(dash + 1), last);
}

struct ConvertOptions {
  bool to_text = false, to_doc = false, utf8 = false, paragraphs = false, translit = false;
  std::string eol;  // "lf", "crlf", or empty for the default of the encoding
  int width = kDefaultTextWidth;
  std::vector<std::string> files;
};

void DefineConvert(CLI::App& app, ConvertOptions& o) {
  app.add_flag("--to-text", o.to_text);
  app.add_flag("--to-doc", o.to_doc);
  app.add_flag("--utf8", o.utf8);
  app.add_flag("--paragraphs", o.paragraphs);
  app.add_flag("--translit", o.translit);
  app.add_option("--eol", o.eol)->check(CLI::IsMember({"lf", "crlf"}));
  app.add_option("--width", o.width)->check(CLI::Range(1, 254));
  app.add_option("files", o.files);
}

// Checks the options that go together; returns the error, empty when sound.
std::string CheckConvert(const ConvertOptions& o) {
  if (o.to_text == o.to_doc) return "give one of --to-text and --to-doc";
  if (o.files.size() != 2) return "give an input and an output";
  if (o.to_doc && (o.paragraphs || !o.eol.empty())) return "--eol and --paragraphs go with --to-text";
  if (o.translit && !(o.to_doc && o.utf8)) return "--translit goes with --to-doc --utf8";
  return {};
}

int Fail(std::ostream& err, const std::string& command, const std::string& message, int code) {
  err << "bureau " << command << ": " << message << '\n';
  return code;
}

// How a command's output takes a failure half-way.
enum class Partial {
  kKept,       // what was written stays (a printer stream)
  kTakenBack,  // nothing of a failed conversion may remain
};

// Writes what `produce` makes to the output named `path`; a failure of
// `produce` is reported under `subject`. Returns the exit code, with the
// reason on `err` when the output could not be opened or written; a failure
// leaves an existing file as it was. With Partial::kTakenBack, an output
// that cannot take back what was written gets the bytes only once `produce`
// has succeeded: they are held in memory (`size_hint` bytes expected) until
// then; any other output is written as the bytes come.
template <class Produce>
int WriteOutput(const char* command, const std::string& path, const std::string& subject, Streams& io,
                Partial partial, std::size_t size_hint, Produce produce) {
  Output output;
  std::string why;
  if (!output.Open(path, io.out, io.out_fd, why)) {
    return Fail(io.err, command, "cannot write '" + path + "': " + why, kExitFailed);
  }
  const bool hold = partial == Partial::kTakenBack && !output.Undoable();
  std::optional<StringSink> held;
  if (hold) held.emplace(size_hint);
  std::string error;
  if (!produce(hold ? static_cast<ByteSink&>(*held) : output.sink(), error)) {
    why = output.WriteError();
    if (partial == Partial::kTakenBack) output.Undo();
    if (why.empty()) return Fail(io.err, command, subject + ": " + error, kExitFailed);
    return Fail(io.err, command, "cannot write '" + path + "': " + why, kExitFailed);
  }
  if (hold && !output.sink().Write(held->bytes().data(), held->bytes().size())) {
    why = output.WriteError();
    return Fail(io.err, command, "cannot write '" + path + "': " + (why.empty() ? "write failed" : why), kExitFailed);
  }
  if (!output.Commit(why)) return Fail(io.err, command, "cannot write '" + path + "': " + why, kExitFailed);
  return 0;
}

// Converts in one pass, chunk by chunk, straight into the output (see
// WriteOutput for an output that cannot take back a failure half-way).
int Convert(host::Runtime& rt, const ConvertOptions& o, Streams& io) {
  Input input;
  std::string why;
  if (!input.Open(o.files[0], io.in, why)) {
    return Fail(io.err, "convert", "cannot open '" + o.files[0] + "': " + why, kExitFailed);
  }
  // Both directions go chunk by chunk, needing lines for one chunk only.
  // A chunk of prose makes a few dozen lines; the editor starts with room
  // for a few hundred and takes room for the most a chunk can make only
  // when a chunk needs it (each element the editor holds is memory touched).
  EditorSession session(rt, o.to_doc ? o.width : kDefaultTextWidth, o.to_doc ? kFirstChunkLines : kRecordChunkLines);
  if (!session.ok()) return Fail(io.err, "convert", session.error(), kExitFailed);
  ByteSource& raw = input.source();
  Utf8Source utf8(raw, o.translit);
  LineEndSource text(o.utf8 ? static_cast<ByteSource&>(utf8) : raw, !o.utf8);
  const bool lf = o.eol.empty() ? o.utf8 : o.eol == "lf";
  const std::size_t expected = o.to_doc ? input.SizeHint() + input.SizeHint() / 4 : input.SizeHint();
  return WriteOutput("convert", o.files[1], o.files[0], io, Partial::kTakenBack, expected,
                     [&](ByteSink& output, std::string& error) {
    bool ok = false;
    if (o.to_doc) {
      bool grown = false;
      auto grow = [&] { return !std::exchange(grown, true) && session.Reopen(kChunkLines); };
      ok = ImportTextAsDocument(rt, session.lines(), text, output, kMaxDocumentLines, error, grow);
    } else {
      // With --paragraphs each chunk tells which of its lines the layout broke.
      Utf8Sink utf8_text(output);
      LineEndSink lines(o.utf8 ? static_cast<ByteSink&>(utf8_text) : output, lf ? LineEnd::kLf : LineEnd::kCrLf);
      auto soft = [&](host::Value& doc) { lines.AddJoined(SoftLineEnds(rt, doc)); };
      ok = LoadDocumentAsText(rt, session.lines(), raw, lines, kMaxDocumentLines, error,
                              o.paragraphs ? std::function<void(host::Value&)>(soft) : nullptr) &&
           lines.Finish();
      if (!ok && error.empty()) error = "cannot write the output";
    }
    if (!ok && error.find("no code page 437 form") != std::string::npos) error += " (--translit replaces it)";
    if (ok && utf8.replacements() > 0) {
      io.err << "bureau convert: " << o.files[0] << ": " << utf8.replacements()
             << (utf8.replacements() == 1 ? " character" : " characters")
             << " without a code page 437 form replaced\n";
    }
    return ok;
  });
}

struct PrintOptions {
  std::string document, codes, output = "-", lines;
  int first = 1, last = -1;
};

void DefinePrint(CLI::App& app, PrintOptions& o) {
  app.add_option("--codes", o.codes);
  app.add_option("-o,--output", o.output);
  app.add_option("--lines", o.lines);
  app.add_option("document", o.document);
}

std::string CheckPrint(PrintOptions& o) {
  if (!o.lines.empty() && (!ParseRange(o.lines, o.first, o.last) || o.first < 1 || o.last < o.first)) {
    return "--lines needs FIRST-LAST with 1 <= FIRST <= LAST";
  }
  if (o.document.empty() || o.codes.empty()) return "give a document and --codes FILE";
  return {};
}

// The whole of a regular file (see OpenRegularFile).
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& why) {
  const int fd = OpenRegularFile(path, why);
  if (fd < 0) return false;
  FileSource file(fd);
  char chunk[4096];
  for (std::size_t got; (got = file.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
  why = file.error();
  return why.empty();
}

int Print(host::Runtime& rt, PrintOptions o, Streams& io) {
  std::istream& in = io.in;
  std::ostream& err = io.err;
  std::string codes_text, why;
  if (!ReadRegularFile(o.codes, codes_text, why)) {
    return Fail(err, "print", "cannot read '" + o.codes + "': " + why, kExitFailed);
  }
  PrintSetup setup;
  std::string error;
  if (!ParsePrintSetup(codes_text, setup, error)) return Fail(err, "print", o.codes + ": " + error, kExitFailed);
  Input input;
  if (!input.Open(o.document, in, why)) {
    return Fail(err, "print", "cannot open '" + o.document + "': " + why, kExitFailed);
  }
  EditorSession session(rt, kDefaultTextWidth);
  if (!session.ok()) return Fail(err, "print", session.error(), kExitFailed);
  if (!LoadDocument(rt, session.lines(), input.source(), error)) {
    return Fail(err, "print", o.document + ": " + error, kExitFailed);
  }
  const int count = DocumentLineCount(rt);
  if (o.last < 0) o.last = count;
  if (o.last > count) {
    return Fail(err, "print", "the document has only " + std::to_string(count) + " lines", kExitFailed);
  }
  return WriteOutput("print", o.output, o.output, io, Partial::kKept, 0, [&](ByteSink& sink, std::string& error) {
    return PrintLines(rt, session.lines(), setup, o.first, o.last, sink, error);
  });
}

}  // namespace

int RunConvert(host::Runtime& rt, const std::vector<std::string>& args, Streams& io) {
  CLI::App app;
  ConvertOptions o;
  DefineConvert(app, o);
  if (const int code = ParseCommand(app, "convert", kConvertHelp, args, io); code >= 0) return code;
  if (const std::string why = CheckConvert(o); !why.empty()) return UsageError(io, "convert", why);
  try {
    return Convert(rt, o, io);
  } catch (const host::HostRuntimeError& e) {
    return Fail(io.err, "convert", std::string("run-time error: ") + e.what(), kExitRuntimeError);
  }
}

int RunPrint(host::Runtime& rt, const std::vector<std::string>& args, Streams& io) {
  CLI::App app;
  PrintOptions o;
  DefinePrint(app, o);
  if (const int code = ParseCommand(app, "print", kPrintHelp, args, io); code >= 0) return code;
  if (const std::string why = CheckPrint(o); !why.empty()) return UsageError(io, "print", why);
  try {
    return Print(rt, o, io);
  } catch (const host::HostRuntimeError& e) {
    return Fail(io.err, "print", std::string("run-time error: ") + e.what(), kExitRuntimeError);
  }
}

}  // namespace bureau::app
