// The caller's side of the document transfers, written once for the command
// line and the tests: saving a document to a file and loading it back,
// importing and exporting plain text, printing a line range. Every step goes
// through the native functions by name, as a script would call them, with
// the bytes moved in 4,096-byte chunks.
#ifndef BUREAU_APP_TRANSFERS_H_
#define BUREAU_APP_TRANSFERS_H_

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "host/runtime.h"
#include "host/value.h"

namespace bureau::app {

// The most lines a document can have: line numbers are 16-bit.
inline constexpr int kMaxDocumentLines = 32767;
inline constexpr int kDefaultTextWidth = 60;
// The most lines one 4,096-byte chunk of plain text can make (a line ends
// after at least one byte, and the end-of-text line follows), with room
// to spare.
inline constexpr int kChunkLines = 2 * 4096 + 2;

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

// Reads UTF-8 from another source and hands it on as code page 437; a byte
// sequence that is no UTF-8, or a character code page 437 lacks, is an error.
class Utf8Source final : public ByteSource {
 public:
  explicit Utf8Source(ByteSource& utf8) : utf8_(utf8) {}
  std::size_t Read(char* out, std::size_t count) override;
  std::string error() const override;

 private:
  ByteSource& utf8_;
  std::string pending_;  // converted bytes not yet handed on
  std::string partial_;  // the start of a character cut by a read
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
  const std::string& error() const { return error_; }
  host::Value& lines() { return lines_; }

 private:
  host::Runtime& rt_;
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
// editor holds no document afterwards.
bool LoadDocumentAsText(host::Runtime& rt, host::Value& lines, ByteSource& in, ByteSink& out, int max_lines,
                        std::string& error);
// Writes the document as plain text.
bool ExportText(host::Runtime& rt, host::Value& lines, ByteSink& out, std::string& error);
// Reads plain text into the document.
bool ImportText(host::Runtime& rt, host::Value& lines, ByteSource& in, std::string& error);
// Reads plain text and writes it as a document file in one pass: the lines
// of each chunk go out as records as soon as they are made, and the next
// chunk's lines take their elements again, so the editor needs room for
// only kChunkLines lines. The bytes written are those of ImportText followed
// by SaveDocument; a text of more than `max_lines` lines is refused as
// ImportText refuses one beyond the editor's capacity. The editor holds no
// document afterwards.
bool ImportTextAsDocument(host::Runtime& rt, host::Value& lines, ByteSource& in, ByteSink& out, int max_lines,
                          std::string& error);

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

}  // namespace bureau::app

#endif  // BUREAU_APP_TRANSFERS_H_
