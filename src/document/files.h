// Files as the programs read and write them: only regular files are read
// (a FIFO or a device is no document), and a file is written under a
// temporary name that replaces it only once everything is written, so a
// failure half-way leaves an existing file as it was.
#ifndef BUREAU_DOCUMENT_FILES_H_
#define BUREAU_DOCUMENT_FILES_H_

#include <sys/types.h>

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "document/streams.h"

namespace bureau::document {

// The system's words for an error number (EIO for 0).
std::string Reason(int error);

// Opens a file to read. Only a regular file will do: opening a FIFO would
// wait for a writer, and a device or a folder is no document. The check
// comes before the open, which could do something to a device, and again on
// what was opened, which does not wait. Returns the descriptor, or -1 with
// the reason.
int OpenRegularFile(const std::string& path, std::string& why);

// The whole of a regular file (see OpenRegularFile); false with the reason.
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& why);

// A file to read: a regular file (see OpenRegularFile), or a stream (the
// command line's standard input).
class InputFile {
 public:
  bool Open(const std::string& path, std::string& why);
  void OpenStream(std::istream& in) { stream_.emplace(in); }
  ByteSource& source() { return stream_ ? static_cast<ByteSource&>(*stream_) : *file_; }
  // The size of a file, 0 for a stream.
  std::size_t SizeHint() const { return size_; }

 private:
  std::optional<StreamSource> stream_;
  std::optional<FileSource> file_;
  std::size_t size_ = 0;
};

// Removes the temporaries that OutputFiles of this process have open (see
// OutputFile), for a signal handler: it only unlinks the names of a fixed
// table and is async-signal-safe. A program that ends on a signal calls it
// from its handler, so that no "NAME.xxxxxx" stays behind; `bureau` does so
// for SIGINT, SIGTERM and SIGHUP. The table holds 16 names: a temporary
// made while it is full is not removed this way.
void RemoveTemporaryFiles() noexcept;

// When a file written under a temporary name is synced: kEach before it
// takes its name, so a crash never leaves it empty or partial under the
// name; kLater only with the next SyncFileSystem, for outputs of many files,
// where a sync each costs far more than the writing. A crash before that
// sync may lose the files written since the last one or leave them empty
// (the rename makes each appear whole to every program while the system
// runs); other files are not touched.
enum class Sync { kEach, kLater };

// Brings everything written to the file system that holds `path` (a file
// or a folder) to its disk: the end of a batch of files written with
// Sync::kLater. False with the reason.
bool SyncFileSystem(const std::string& path, std::string& why);

// Where a program writes:
// - a regular file, new or existing, also behind symbolic links: a temporary
//   beside it (the name and "." and six letters, made anew, never someone
//   else's), which replaces it in one step on Commit, so a failure leaves
//   an existing file as it was. An existing file keeps its mode (and, where
//   the system lets us, its owner); a new one gets 0666 less the umask. A
//   link stays a link: its target is replaced.
// - standard output (OpenStandard): when it is a regular file written at
//   its end (`> file`, `>> file`), through its descriptor, so that a failure
//   can cut the file back to where it was (Undo);
// - anything else (a device, a FIFO, a terminal, a file some process has
//   open): written in place, never replaced.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the file `path` names (a folder is refused); false with the reason.
  bool Open(const std::string& path, std::string& why, Sync sync = Sync::kEach);
  // Writes to a stream; `fd` is the descriptor behind it, or -1 when it has
  // none (a stream in memory).
  void OpenStandard(std::ostream& out, int fd);

  ByteSink& sink() { return stream_sink_ ? static_cast<ByteSink&>(*stream_sink_) : *file_sink_; }

  // Whether what was written can be taken back: a temporary, or a regular
  // file on standard output that can be cut back. Into any other output
  // (a pipe, a terminal, a device) a program that may fail half-way writes
  // only once it has succeeded.
  bool Undoable() const { return !temp_.empty() || standard_start_ >= 0; }

  // Takes back what was written, as far as Undoable() says it can.
  void Undo();

  // The system's reason why a write to the sink failed; empty when none did.
  std::string WriteError() const;

  // Writes out everything and, for a temporary, puts it in place. False with
  // the reason when a write, the flush, the close or the rename failed.
  bool Commit(std::string& why);

 private:
  static bool Failed(std::string& why);
  // Writes standard output through its descriptor when it is a regular file
  // whose write position is its end: nothing after the position can be
  // lost by cutting the file back to it.
  bool OpenStandardFile(int fd);

  std::string target_, temp_;
  int temp_slot_ = -1;  // where RemoveTemporaryFiles finds temp_
  Sync sync_ = Sync::kEach;
  off_t standard_start_ = -1;  // where standard output started, when written as a file
  int fd_ = -1;
  std::ostream* standard_ = nullptr;
  std::optional<StreamSink> stream_sink_;
  std::optional<FileSink> file_sink_;
};

// How an output takes a failure half-way.
enum class Partial {
  kKept,       // what was written stays (a printer stream)
  kTakenBack,  // nothing of a failed transfer may remain
};

// Writes what `produce` makes into `output`, then commits it. With
// Partial::kTakenBack, an output that cannot take back what was written gets
// the bytes only once `produce` has succeeded: they are held in memory
// (`size_hint` bytes expected) until then. False with the reason: `why` is
// the output's own failure (a full disk, a lost device), else empty and
// `error` holds what `produce` said.
template <class Produce>
bool WriteOutput(OutputFile& output, Partial partial, std::size_t size_hint, Produce&& produce, std::string& why,
                 std::string& error) {
  const bool hold = partial == Partial::kTakenBack && !output.Undoable();
  std::optional<StringSink> held;
  if (hold) held.emplace(size_hint);
  if (!produce(hold ? static_cast<ByteSink&>(*held) : output.sink(), error)) {
    why = output.WriteError();
    if (partial == Partial::kTakenBack) output.Undo();
    if (why.empty() && error.empty()) error = "cannot write the output";
    return false;
  }
  if (hold && !output.sink().Write(held->bytes().data(), held->bytes().size())) {
    why = output.WriteError();
    if (why.empty()) why = "write failed";
    return false;
  }
  return output.Commit(why);
}

// Writes what `produce` makes to the file `path` (see OutputFile and
// WriteOutput), synced as `sync` says; false with the reason, which names the file when the file
// itself failed ("cannot write 'x': No space left on device").
template <class Produce>
bool WriteFile(const std::string& path, Partial partial, Produce&& produce, std::string& error,
               Sync sync = Sync::kEach) {
  OutputFile output;
  std::string why;
  if (!output.Open(path, why, sync)) {
    error = "cannot write '" + path + "': " + why;
    return false;
  }
  if (WriteOutput(output, partial, 0, produce, why, error)) return true;
  if (!why.empty()) error = "cannot write '" + path + "': " + why;
  return false;
}

}  // namespace bureau::document

#endif  // BUREAU_DOCUMENT_FILES_H_
