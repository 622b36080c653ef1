// Files, streams and converters of the transfers.
#include "document/streams.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>


namespace bureau::document {
namespace {

// Moves transfer bytes through chains of sources and sinks, with converters that hold a reference
// to the next link, which must outlive them. Sources are pulled by Read and signal the end with 0,
// so the converting ones keep surplus output in pending_ for the next call. Sinks are pushed by
// Write and may hold bytes back: LineEndSink a carriage return until Finish, FileSink its buffer
// until Flush. At the end of a chain Finish therefore has to come before Flush.
constexpr std::size_t kChunk = 4096;

}  // namespace

FileSource::~FileSource() { ::close(fd_); }

std::size_t FileSource::ReadSome(char* out, std::size_t count) {
  // Once error_ is set the loop is not entered again, so later calls return 0 without touching the
  // descriptor. A read interrupted by a signal is repeated.
  while (error_.empty()) {
    const ssize_t got = ::read(fd_, out, count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = std::string("cannot read: ") + std::strerror(errno);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  return 0;
}

bool FileSource::Refill() {
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(block_size_);
  at_ = 0;
  end_ = ReadSome(block_.get(), block_size_);
  return end_ > 0;
}

std::size_t FileSource::Read(char* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // Bypassing the block is allowed only when it is used up, or bytes would come out of order.
    // With the default block, a request for 40,000 that gets 35,000 directly takes the other 5,000
    // through Refill.
    if (at_ == end_ && count - done >= block_size_) {
      const std::size_t got = ReadSome(out + done, count - done);
      if (got == 0) break;
      done += got;
      continue;
    }
    if (at_ == end_ && !Refill()) break;
    const std::size_t n = std::min(count - done, end_ - at_);
    std::memcpy(out + done, block_.get() + at_, n);
    at_ += n;
    done += n;
  }
  return done;
}

FileSink::FileSink(int fd, std::size_t flush) : fd_(fd), flush_bytes_(flush) { buffer_.reserve(flush_bytes_); }

bool FileSink::Write(const char* bytes, std::size_t count) {
  // Flushing first keeps the order when a large write bypasses the buffer. With 30,000 bytes held
  // and a limit of 32,768, a write of 3,000 empties the buffer and is then held itself.
  if (buffer_.size() + count > flush_bytes_ && !Flush()) return false;
  if (count >= flush_bytes_) return WriteOut(bytes, count);
  buffer_.append(bytes, count);
  return true;
}

bool FileSink::Flush() {
  const bool ok = WriteOut(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool FileSink::WriteOut(const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (error_ == 0 && done < count) {
    const ssize_t put = ::write(fd_, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno, so EIO stands in for it and ends the loop. A partial write just
    // goes round again with the rest.
    if (put <= 0) error_ = put < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(put);
  }
  return error_ == 0;
}

std::size_t StreamSource::Read(char* out, std::size_t count) {
  in_.read(out, static_cast<std::streamsize>(count));
  return static_cast<std::size_t>(in_.gcount());
}

// A short last read sets the fail bit too, so only bad() tells a real failure from the end of the
// input.
std::string StreamSource::error() const { return in_.bad() ? "cannot read the input" : ""; }

bool StreamSink::Write(const char* bytes, std::size_t count) {
  out_.write(bytes, static_cast<std::streamsize>(count));
  return static_cast<bool>(out_);
}

std::size_t Utf8Source::Read(char* out, std::size_t count) {
  // Loops because a chunk may yield no output yet, and returning 0 then would look like the end.
  // done_ keeps Finish from being called twice.
  while (pending_.empty() && !done_ && error_.empty()) {
    char raw[kChunk];
    const std::size_t got = utf8_.Read(raw, sizeof raw);
    done_ = got == 0;
    const bool ok = done_ ? encoder_.Finish() : encoder_.Feed(std::string_view(raw, got), pending_);
    if (!ok) error_ = encoder_.error();
  }
  const std::size_t n = std::min(count, pending_.size());
  std::memcpy(out, pending_.data(), n);
  pending_.erase(0, n);
  return n;
}

std::string Utf8Source::error() const { return error_.empty() ? utf8_.error() : error_; }

bool Utf8Sink::Write(const char* bytes, std::size_t count) {
  // Code page 437 has one byte per character, so a write may end anywhere without splitting one.
  const std::string utf8 = Utf8FromCp437(std::string_view(bytes, count));
  return utf8_.Write(utf8.data(), utf8.size());
}

std::size_t LineEndSource::Read(char* out, std::size_t count) {
  while (handed_ == pending_.size()) {
    pending_.clear();
    handed_ = 0;
    char raw[kChunk];
    const std::size_t got = in_.Read(raw, sizeof raw);
    if (got == 0) return 0;
    std::string_view bytes(raw, got);
    if (!started_) {
      started_ = true;
      if (skip_bom_ && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    }
    // Runs up to each line feed go on as they are; a line feed gets a
    // carriage return in front unless one came right before it.
    while (!bytes.empty()) {
      const auto* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
      const std::size_t run = lf != nullptr ? static_cast<std::size_t>(lf - bytes.data()) : bytes.size();
      pending_.append(bytes.data(), run);
      // An empty run leaves after_cr_ as it was, so a CR ending one chunk and an LF starting the
      // next still make a single CR LF.
      if (run > 0) after_cr_ = bytes[run - 1] == '\r';
      if (lf == nullptr) break;
      if (!after_cr_) pending_ += '\r';
      pending_ += '\n';
      after_cr_ = false;
      bytes.remove_prefix(run + 1);
    }
  }
  const std::size_t n = std::min(count, pending_.size() - handed_);
  std::memcpy(out, pending_.data() + handed_, n);
  handed_ += n;
  return n;
}

bool LineEndSink::Write(const char* bytes, std::size_t count) {
  buffer_.clear();
  std::size_t k = 0;
  // Settles the CR held from the last write: "a\r" followed by "\nb" ends one line, and k = 1
  // skips the line feed already used.
  if (held_cr_ && count > 0) {
    held_cr_ = false;
    if (bytes[0] == '\n') {
      EndLine();
      k = 1;
    } else {
      buffer_ += '\r';
    }
  }
  // Runs up to each carriage return go on as they are; a CR LF ends a line,
  // a CR at the end of the bytes waits for the next ones.
  while (k < count) {
    const auto* cr = static_cast<const char*>(std::memchr(bytes + k, '\r', count - k));
    const std::size_t at = cr != nullptr ? static_cast<std::size_t>(cr - bytes) : count;
    buffer_.append(bytes + k, at - k);
    if (cr == nullptr) break;
    if (at + 1 == count) {
      held_cr_ = true;
      break;
    }
    if (bytes[at + 1] == '\n') {
      EndLine();
      k = at + 2;
    } else {
      buffer_ += '\r';
      k = at + 1;
    }
  }
  return out_.Write(buffer_.data(), buffer_.size());
}

void LineEndSink::EndLine() {
  // line_ is still the zero-based index of the line being ended; lines beyond the list keep their
  // ends. With joined {true, false} and kLf, "a\r\nb\r\n" becomes "ab\n".
  const bool joined = line_ < joined_.size() && joined_[line_];
  ++line_;
  if (!joined) buffer_ += end_ == LineEnd::kLf ? std::string_view("\n") : std::string_view("\r\n");
}

bool LineEndSink::Finish() {
  if (!held_cr_) return true;
  held_cr_ = false;
  return out_.Write("\r", 1);
}

std::size_t StringSource::Read(char* out, std::size_t count) {
  const std::size_t n = std::min(count, bytes_.size());
  std::memcpy(out, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

}  // namespace bureau::document
