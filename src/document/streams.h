// Where the bytes of a transfer come from and go to: files, streams, memory,
// and the converters laid between (UTF-8, line ends).
#ifndef BUREAU_DOCUMENT_STREAMS_H_
#define BUREAU_DOCUMENT_STREAMS_H_

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/codepage.h"

namespace bureau::document {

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

// Collects what is written in memory.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::size_t expected = 0) { bytes_.reserve(expected); }
  bool Write(const char* bytes, std::size_t count) override {
    bytes_.append(bytes, count);
    return true;
  }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Hands out the bytes of a string.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* out, std::size_t count) override;

 private:
  std::string_view bytes_;
};

}  // namespace bureau::document

#endif  // BUREAU_DOCUMENT_STREAMS_H_
