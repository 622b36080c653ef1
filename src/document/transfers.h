// The caller's side of the document transfers, written once for the command
// line and the tests: saving a document to a file and loading it back,
// importing and exporting plain text, printing a line range. Every step goes
// through the native functions by name, as a script would call them, with
// the bytes moved in 4,096-byte chunks.
#ifndef BUREAU_DOCUMENT_TRANSFERS_H_
#define BUREAU_DOCUMENT_TRANSFERS_H_

#include <array>
#include <cstddef>
#include <iosfwd>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/codepage.h"
#include "host/runtime.h"
#include "host/value.h"

namespace bureau::document {

// The most lines a document can have: line numbers are 16-bit.
inline constexpr int kMaxDocumentLines = 32767;
inline constexpr int kDefaultTextWidth = 60;
// The most lines one 4,096-byte chunk of plain text can make: each line
// takes at least one byte of the chunk (a carriage return, or a character
// of a full line), and the end-of-text line follows, then one to spare.
inline constexpr int kChunkLines = 4096 + 2;
// Room enough for the lines of a chunk of prose at any usual width (a
// block of the line array); a denser chunk needs up to kChunkLines.
inline constexpr int kFirstChunkLines = 255;
// The most lines one 4,096-byte chunk of a document file can hold: each
// record takes at least its 8-byte head; one more for the end of the chunk
// (LoadDocumentAsText) and one to spare.
inline constexpr int kRecordChunkLines = 4096 / 8 + 2;

// Where the bytes of a transfer come from. Read returns the bytes placed,
// 0 at the end; a failure is reported through error().
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(char* out, std::size_t count) = 0;
  // Empty while all is well.
  virtual std::string error() const { return {}; }
};

// Where the bytes of a transfer go. Write returns false on failure.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const char* bytes, std::size_t count) = 0;
};

// Reads a file through its descriptor, which it owns and closes, in blocks
// of `block` bytes whatever the reader asks for: the text transfers take
// 4,096 bytes at a time, and a read call per 4,096 bytes costs more than the
// copying out of the block. A request of a block or more, when the block is
// used up, is read straight into the reader's bytes.
class FileSource final : public ByteSource {
 public:
  static constexpr std::size_t kReadBlock = 32 * 1024;

  explicit FileSource(int fd, std::size_t block = kReadBlock) : fd_(fd), block_size_(block) {}
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::size_t Read(char* out, std::size_t count) override;
  // "cannot read: " and the system's reason, once a read failed.
  std::string error() const override { return error_; }

 private:
  // Reads up to `count` bytes into `out`; 0 at the end or on failure.
  std::size_t ReadSome(char* out, std::size_t count);
  // Reads the next block; false at the end or on failure.
  bool Refill();

  int fd_;
  std::size_t block_size_;
  std::unique_ptr<char[]> block_;  // block_size_ bytes, made on the first read
  std::size_t at_ = 0, end_ = 0;  // the unread bytes of the block
  std::string error_;
};

// Writes to a descriptor (which stays the caller's) through a buffer of
// `flush` bytes, keeping the first failure; a write of a buffer's worth or
// more goes straight out. Flush writes what the buffer holds.
class FileSink final : public ByteSink {
 public:
  static constexpr std::size_t kFlushBytes = 32 * 1024;

  explicit FileSink(int fd, std::size_t flush = kFlushBytes);
  bool Write(const char* bytes, std::size_t count) override;
  // Writes out what the buffer holds; false, with error() set, on failure.
  bool Flush();
  // The errno of the first failure, 0 while all is well.
  int error() const { return error_; }
  // Forgets what is not written yet.
  void Discard() { buffer_.clear(); }

 private:
  // Writes `count` bytes to the descriptor; false, with error_ set, on failure.
  bool WriteOut(const char* bytes, std::size_t count);

  int fd_;
  std::size_t flush_bytes_;
  std::string buffer_;
  int error_ = 0;
};

class StreamSource final : public ByteSource {
 public:
  explicit StreamSource(std::istream& in) : in_(in) {}
  std::size_t Read(char* out, std::size_t count) override;
  std::string error() const override;

 private:
  std::istream& in_;
};

class StreamSink final : public ByteSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  bool Write(const char* bytes, std::size_t count) override;

 private:
  std::ostream& out_;
};

// Reads UTF-8 from another source and hands it on as code page 437 (see
// Cp437Encoder, which says where a failure was); a byte-order mark at the
// start is dropped. Without transliteration a character code page 437 lacks
// is an error.
class Utf8Source final : public ByteSource {
 public:
  explicit Utf8Source(ByteSource& utf8, bool transliterate = false) : utf8_(utf8), encoder_(transliterate) {}
  std::size_t Read(char* out, std::size_t count) override;
  std::string error() const override;
  // How many characters were transliterated.
  std::size_t replacements() const { return encoder_.replacements(); }

 private:
  ByteSource& utf8_;
  Cp437Encoder encoder_;
  std::string pending_;  // converted bytes not yet handed on
  std::string error_;
  bool done_ = false;
};

// Takes code page 437 and writes it to another sink as UTF-8.
class Utf8Sink final : public ByteSink {
 public:
  explicit Utf8Sink(ByteSink& utf8) : utf8_(utf8) {}
  bool Write(const char* bytes, std::size_t count) override;

 private:
  ByteSink& utf8_;
};

// Hands on another source's text with every line end a CR LF, as the
// natives take it: a line feed not after a carriage return gets one in front
// of it, so LF, CR LF and CR text (mixed too) all break lines. With
// `skip_bom`, a UTF-8 byte-order mark at the very start is dropped.
class LineEndSource final : public ByteSource {
 public:
  LineEndSource(ByteSource& in, bool skip_bom) : in_(in), skip_bom_(skip_bom) {}
  std::size_t Read(char* out, std::size_t count) override;
  std::string error() const override { return in_.error(); }

 private:
  ByteSource& in_;
  bool skip_bom_;
  bool started_ = false;
  bool after_cr_ = false;
  std::string pending_;  // bytes read and converted, handed on from `handed_`
  std::size_t handed_ = 0;
};

// How exported text ends its lines.
enum class LineEnd { kCrLf, kLf };

// Takes the export's CR LF text and writes it to another sink with the
// chosen line ends. With `joined`, the line end after line k (from 1) is
// dropped where joined[k - 1] holds: the lines of a paragraph become one.
class LineEndSink final : public ByteSink {
 public:
  LineEndSink(ByteSink& out, LineEnd end, std::vector<bool> joined = {})
      : out_(out), end_(end), joined_(std::move(joined)) {}
  bool Write(const char* bytes, std::size_t count) override;
  // Writes a carriage return still held back; call once at the end.
  bool Finish();
  // Tells of the next lines whether each ends softly (joined), for a
  // document that comes chunk by chunk.
  void AddJoined(const std::vector<bool>& more) { joined_.insert(joined_.end(), more.begin(), more.end()); }

 private:
  // Ends the next line: its line end goes into the buffer unless joined.
  void EndLine();

  ByteSink& out_;
  LineEnd end_;
  std::vector<bool> joined_;
  std::size_t line_ = 0;  // lines ended so far
  bool held_cr_ = false;
  std::string buffer_;
};

// An editor context made by C_INIT on the runtime over a line array of
// `capacity` lines (empty texts, blank lines, until each is first stored),
// released by C_CLOSE when the session ends. One exists at
// a time on a runtime.
class EditorSession {
 public:
  EditorSession(host::Runtime& rt, int text_width, int capacity = kMaxDocumentLines);
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // False, with error() set, when C_INIT failed.
  bool ok() const { return error_.empty(); }
  // Opens the editor (again) on room for `capacity` lines, with the text
  // width the session was made with; the elements the array gains are
  // empty texts. False, with error() set, when C_INIT failed.
  bool Reopen(int capacity);
  const std::string& error() const { return error_; }
  host::Value& lines() { return lines_; }

 private:
  host::Runtime& rt_;
  int text_width_;
  host::Value lines_;
  std::string error_;
};

// Each transfer returns false and sets `error` on failure; a failed load
// leaves what was loaded in the line array and no transfer under way.

// Writes the header and the line records of the document.
bool SaveDocument(host::Runtime& rt, host::Value& lines, ByteSink& out, std::string& error);
// Reads a document file. A file of another text width changes the editor's
// text width to the file's.
bool LoadDocument(host::Runtime& rt, host::Value& lines, ByteSource& in, std::string& error);
// Reads a document file and writes it as plain text in one pass: the lines
// of each chunk go out as text as soon as they are loaded, and the next
// chunk's lines take their elements again, so the editor needs room for
// only kChunkLines lines. The bytes written are those of LoadDocument
// followed by ExportText; a document of more than `max_lines` lines is
// refused as LoadDocument refuses one beyond the editor's capacity. The
// editor holds no document afterwards. `loaded`, when given, sees each
// chunk's lines before they go out (SoftLineEnds, for instance).
bool LoadDocumentAsText(host::Runtime& rt, host::Value& lines, ByteSource& in, ByteSink& out, int max_lines,
                        std::string& error,
                        const std::function<void(host::Value& lines)>& loaded = {});
// Writes the document as plain text.
bool ExportText(host::Runtime& rt, host::Value& lines, ByteSink& out, std::string& error);
// Which lines of the document continue their paragraph in the next line
// (the layout broke them, no hard line end): element k - 1 for line k.
std::vector<bool> SoftLineEnds(host::Runtime& rt, host::Value& lines);
// Reads plain text into the document.
bool ImportText(host::Runtime& rt, host::Value& lines, ByteSource& in, std::string& error);
// Reads plain text and writes it as a document file in one pass: the lines
// of each chunk go out as records as soon as they are made, and the next
// chunk's lines take their elements again, so the editor needs room for
// only kChunkLines lines. The bytes written are those of ImportText followed
// by SaveDocument; a text of more than `max_lines` lines is refused as
// ImportText refuses one beyond the editor's capacity. The editor holds no
// document afterwards.
// When a chunk makes more lines than the editor holds, `grow` (when given)
// may give it more: it returns true when it did, and the chunk goes in
// again.
bool ImportTextAsDocument(host::Runtime& rt, host::Value& lines, ByteSource& in, ByteSink& out, int max_lines,
                          std::string& error, const std::function<bool()>& grow = {});

// The printer codes and the page layout. Codes are the bytes to send, 0
// included (at most 16 each); index 0 is the job start (on) or end (off),
// index k + 1 switches attribute bit k on or off.
struct PrintSetup {
  std::array<std::string, 8> on_codes, off_codes;
  int page_length = 0;
  int top_margin = 0;
  int left_margin = 0;
  int bottom_margin = 0;
};

// Reads a printer code file (see docs/documents.md): lines "key = value",
// blank lines and lines starting with # ignored.
bool ParsePrintSetup(std::string_view text, PrintSetup& setup, std::string& error);

// Sends lines first to last to the printer stream.
bool PrintLines(host::Runtime& rt, host::Value& lines, const PrintSetup& setup, int first, int last, ByteSink& out,
                std::string& error);

// The editor's line count, or -1 when there is no way to ask.
int DocumentLineCount(host::Runtime& rt);

}  // namespace bureau::document

#endif  // BUREAU_DOCUMENT_TRANSFERS_H_
