// The transfer loops on the caller's side: chunks in, pieces out, results
// checked, module state left clean.
#include "document/transfers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <vector>
#include <istream>
#include <ostream>

#include "document/codepage.h"
#include "editor/context.h"
#include "editor/document_file.h"
#include "editor/line_store.h"
#include "editor/printing.h"
#include "host/caller.h"

namespace bureau::document {
namespace {

using host::Value;

constexpr std::size_t kChunk = editor::kTransferBufferBytes;
// The records of a document file go to C_LOAD_CW in chunks as large as its
// length parameter, a 16-bit number, can name: a call per 4,096 bytes cost
// more than the records' own work.
constexpr std::size_t kLoadChunk = 32767;
constexpr std::size_t kHeader = editor::kHeaderBytes;
constexpr std::size_t kPrinterCodeBytes = editor::kPrinterCodeBytes;

// Calls native functions by name, remembering a name no function has.
class Natives {
 public:
  explicit Natives(host::Runtime& rt) : caller_(rt) {}
  // Calls `name` with the arguments (pointers are passed by reference) and
  // returns its result; NIL, with `missing` set, when there is no such
  // function.
  template <typename... Args>
  Value Call(std::string_view name, Args&&... args) {
    std::optional<Value> result = caller_.Call(name, std::forward<Args>(args)...);
    if (!result) {
      missing = std::string(name);
      return Value();
    }
    return std::move(*result);
  }
  int CallInt(std::string_view name, auto&&... args) {
    const Value v = Call(name, std::forward<decltype(args)>(args)...);
    return v.IsNumber() ? static_cast<int>(v.number().AsReal()) : 0;
  }
  host::Runtime& runtime() { return caller_.runtime(); }
  std::string missing;

 private:
  host::Caller caller_;
};

bool Missing(const Natives& natives, std::string& error) {
  if (natives.missing.empty()) return false;
  error = "the native function " + natives.missing + " is not available";
  return true;
}

// Fills `buffer` from `have` on up to `want` bytes; returns the bytes now in
// it. `ended` tells whether the source is used up.
std::size_t Fill(ByteSource& in, std::string& buffer, std::size_t have, std::size_t want, bool& ended) {
  while (have < want) {
    const std::size_t got = in.Read(buffer.data() + have, want - have);
    if (got == 0) {
      ended = true;
      break;
    }
    have += got;
  }
  return have;
}

bool SourceFailed(const ByteSource& in, std::string& error) {
  error = in.error();
  return !error.empty();
}

// Moves the last `keep` of the `have` bytes to the front.
void KeepTail(std::string& buffer, std::size_t have, std::size_t keep) {
  std::memmove(buffer.data(), buffer.data() + (have - keep), keep);
}

// Saves with `name` until it returns 0, writing each piece.
bool SavePieces(Natives& natives, std::string_view name, Value& lines, ByteSink& out, std::string& error) {
  Value buffer = Value::Text(std::string(kChunk, '\0'));
  for (;;) {
    const int n = natives.CallInt(name, lines, &buffer, static_cast<int>(kChunk));
    if (Missing(natives, error)) return false;
    if (n <= 0) return true;
    if (!out.Write(buffer.text().data(), static_cast<std::size_t>(n))) {
      error = "cannot write the output";
      return false;
    }
  }
}

// Decodes the escapes of a code value: \e, \r, \n, \t, \f, \0, \\, \xHH.
bool DecodeCode(std::string_view value, std::string& code, std::string& why) {
  code.clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\') {
      if (++i == value.size()) return why = "a lone backslash at the end", false;
      switch (value[i]) {
        case 'e': c = 27; break;
        case 'r': c = 13; break;
        case 'n': c = 10; break;
        case 't': c = 9; break;
        case 'f': c = 12; break;
        case '0': c = 0; break;
        case '\\': c = '\\'; break;
        case 'x': {
          unsigned v = 0;
          const char* first = value.data() + i + 1;
          const char* last = value.data() + std::min(value.size(), i + 3);
          if (std::from_chars(first, last, v, 16).ptr != last || last - first != 2) {
            return why = "\\x needs two hex digits", false;
          }
          c = static_cast<char>(v);
          i += 2;
          break;
        }
        default: return why = std::string("unknown escape \\") + value[i], false;
      }
    }
    // A code field sends 255 as 0, so 255 itself cannot be sent, written
    // as \xff or as the raw byte.
    if (static_cast<unsigned char>(c) == 255) return why = "the byte 255 cannot be sent (write \\0 for a 0)", false;
    code += c;
  }
  if (code.size() > kPrinterCodeBytes) return why = "a code holds at most 16 bytes", false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The code slot a key names: 0 job, k + 1 attribute bit k; -1 for none.
int CodeSlot(std::string_view key, bool& on) {
  static constexpr std::array<std::string_view, 8> kNames = {"", "bold", "underline", "attr2",
                                                             "attr3", "attr4", "attr5", "attr6"};
  if (key == "start" || key == "end") {
    on = key == "start";
    return 0;
  }
  for (std::size_t k = 1; k < kNames.size(); ++k) {
    const std::string_view name = kNames[k];
    if (key.size() > name.size() && key.substr(0, name.size()) == name) {
      const std::string_view rest = key.substr(name.size());
      if (rest == "_on" || rest == "_off") {
        on = rest == "_on";
        return static_cast<int>(k);
      }
    }
  }
  return -1;
}

int* LayoutField(PrintSetup& setup, std::string_view key) {
  if (key == "page_length") return &setup.page_length;
  if (key == "top_margin") return &setup.top_margin;
  if (key == "left_margin") return &setup.left_margin;
  if (key == "bottom_margin") return &setup.bottom_margin;
  return nullptr;
}

// The code as a code field holds it: a 0 to send is written as 255.
Value CodeField(const std::string& code) {
  std::string field = code;
  std::replace(field.begin(), field.end(), '\0', '\xff');
  return Value::Text(field);
}

}  // namespace

FileSource::~FileSource() { ::close(fd_); }

std::size_t FileSource::ReadSome(char* out, std::size_t count) {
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
    if (put <= 0) error_ = put < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(put);
  }
  return error_ == 0;
}

std::size_t StreamSource::Read(char* out, std::size_t count) {
  in_.read(out, static_cast<std::streamsize>(count));
  return static_cast<std::size_t>(in_.gcount());
}

std::string StreamSource::error() const { return in_.bad() ? "cannot read the input" : ""; }

bool StreamSink::Write(const char* bytes, std::size_t count) {
  out_.write(bytes, static_cast<std::streamsize>(count));
  return static_cast<bool>(out_);
}

std::size_t Utf8Source::Read(char* out, std::size_t count) {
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
  const bool joined = line_ < joined_.size() && joined_[line_];
  ++line_;
  if (!joined) buffer_ += end_ == LineEnd::kLf ? std::string_view("\n") : std::string_view("\r\n");
}

bool LineEndSink::Finish() {
  if (!held_cr_) return true;
  held_cr_ = false;
  return out_.Write("\r", 1);
}

EditorSession::EditorSession(host::Runtime& rt, int text_width, int capacity)
    : rt_(rt), text_width_(text_width), lines_(Value::NewArray(0)) {
  Reopen(capacity);
}

bool EditorSession::Reopen(int capacity) {
  // The elements start as empty texts, which read as blank lines: a line
  // gets its bytes when it is first stored, so a short document allocates
  // nothing for the lines it never has.
  auto& items = lines_.array()->items;
  const std::size_t had = items.size();
  items.resize(std::max(had, static_cast<std::size_t>(capacity) + 1));
  for (std::size_t k = had; k < items.size(); ++k) items[k] = Value::Text(std::string());
  Natives natives(rt_);
  const int ok = natives.CallInt("C_INIT", lines_, 0, 0, 24, 79, capacity, text_width_, 0);
  if (Missing(natives, error_)) return false;
  if (ok != 1) error_ = "not enough memory for the editor";
  return error_.empty();
}

EditorSession::~EditorSession() {
  if (ok()) Natives(rt_).Call("C_CLOSE");
}

bool SaveDocument(host::Runtime& rt, Value& lines, ByteSink& out, std::string& error) {
  Natives natives(rt);
  Value header = Value::Text(std::string(kHeader + 1, '\0'));
  const int n = natives.CallInt("C_SAVE_HEA", &header);
  if (Missing(natives, error)) return false;
  if (n != static_cast<int>(kHeader) || !out.Write(header.text().data(), kHeader)) {
    error = "cannot write the output";
    return false;
  }
  return SavePieces(natives, "C_SAVE_CW", lines, out, error);
}

namespace {

// Reads the header of a document file and hands it to C_LOAD_HEA (twice
// when the file's text width differs from the editor's).
bool LoadHeaderFrom(Natives& natives, ByteSource& in, std::string& error) {
  std::string buffer(kHeader, '\0');
  bool ended = false;
  if (Fill(in, buffer, 0, kHeader, ended) < kHeader) {
    if (!SourceFailed(in, error)) error = "not a document file (shorter than its header)";
    return false;
  }
  int r = natives.CallInt("C_LOAD_HEA", Value::Text(buffer));
  if (r < 0) r = natives.CallInt("C_LOAD_HEA", Value::Text(buffer));
  if (Missing(natives, error)) return false;
  if (r != static_cast<int>(kHeader)) {
    error = "not a document file";
    return false;
  }
  return true;
}

}  // namespace

bool LoadDocument(host::Runtime& rt, Value& lines, ByteSource& in, std::string& error) {
  Natives natives(rt);
  if (!LoadHeaderFrom(natives, in, error)) return false;
  Value chunk = Value::Text(std::string(kLoadChunk, '\0'));
  std::size_t have = 0;
  bool ended = false;
  for (;;) {
    have = Fill(in, chunk.text(), have, kLoadChunk, ended);
    if (SourceFailed(in, error)) break;
    if (have == 0) break;
    const int r = natives.CallInt("C_LOAD_CW", lines, &chunk, static_cast<int>(have));
    if (r < 0) {
      error = "the document has more lines than the editor holds";
      return false;
    }
    if (ended && r > 0) {
      error = "the file ends inside a line record (damaged or cut short)";
      break;
    }
    KeepTail(chunk.text(), have, static_cast<std::size_t>(r));
    have = static_cast<std::size_t>(r);
  }
  natives.Call("C_LOAD_INI");
  return error.empty();
}

bool LoadDocumentAsText(host::Runtime& rt, Value& lines, ByteSource& in, ByteSink& out, int max_lines,
                        std::string& error, const std::function<void(Value& lines)>& loaded) {
  Natives natives(rt);
  if (!LoadHeaderFrom(natives, in, error)) return false;
  // One byte more than a chunk is read: when it comes, more input follows,
  // and the chunk's last line is not the document's last.
  Value chunk = Value::Text(std::string(kChunk + 1, '\0'));
  std::size_t have = 0;
  bool ended = false;
  int total = 0;
  for (;;) {
    have = Fill(in, chunk.text(), have, kChunk + 1, ended);
    if (SourceFailed(in, error)) break;
    const bool last = have <= kChunk;
    const std::size_t given = std::min(have, kChunk);
    const int r = given > 0 ? natives.CallInt("C_LOAD_CW", lines, &chunk, static_cast<int>(given)) : 0;
    if (Missing(natives, error)) return false;
    if (r < 0) {
      error = "the document has more lines than the editor holds";
      return false;
    }
    if (last && r > 0) {
      error = "the file ends inside a line record (damaged or cut short)";
      break;
    }
    // C_LOAD_INI ends the load of this chunk's lines, which then go out as
    // text. Before the end, one blank line more stands for the document's
    // last, so that every line of the chunk ends as a line in the middle.
    natives.Call("C_LOAD_INI");
    if (loaded) loaded(lines);
    const int count = DocumentLineCount(rt);
    total += count;
    if (total > max_lines) {
      error = "the document has more lines than the editor holds";
      break;
    }
    if (!last) {
      auto& items = lines.array()->items;
      if (static_cast<std::size_t>(count) >= items.size()) {
        error = "the document has more lines than the editor holds";
        break;
      }
      items[static_cast<std::size_t>(count)] = Value::Text(std::string());
      natives.Call("C_SET_TEXT", 1);
    }
    if (!SavePieces(natives, "C_SAVE_ASC", lines, out, error) || last) break;
    KeepTail(chunk.text(), have, have - given + static_cast<std::size_t>(r));
    have = have - given + static_cast<std::size_t>(r);
  }
  natives.Call("C_LOAD_INI");
  return error.empty();
}

bool ExportText(host::Runtime& rt, Value& lines, ByteSink& out, std::string& error) {
  Natives natives(rt);
  return SavePieces(natives, "C_SAVE_ASC", lines, out, error);
}

std::vector<bool> SoftLineEnds(host::Runtime& rt, Value& lines) {
  const int count = DocumentLineCount(rt);
  std::vector<bool> soft;
  if (!lines.IsArray()) return soft;
  const auto& items = lines.array()->items;
  for (int k = 1; k <= count && static_cast<std::size_t>(k) <= items.size(); ++k) {
    const Value& line = items[static_cast<std::size_t>(k) - 1];
    const std::uint8_t last = line.IsText() ? editor::LineView(line.text()).last_ch() : 0;
    soft.push_back(!editor::IsParagraphEnd(last));
  }
  return soft;
}

namespace {

// The import loop: chunks of `in` through C_LOAD_ASC until the input is used
// up. After each call `taken` (when set) may take the lines made so far.
// Sets `refused` when C_LOAD_ASC ran out of lines: that ends the import,
// which C_LOAD_INI must then not complete.
bool ImportChunks(Natives& natives, Value& lines, ByteSource& in, const std::function<bool()>& taken,
                  bool& refused, std::string& error, const std::function<bool()>& grow = {}) {
  Value chunk = Value::Text(std::string(kChunk, '\0'));
  std::size_t have = 0;
  bool ended = false;
  for (;;) {
    have = Fill(in, chunk.text(), have, kChunk, ended);
    if (SourceFailed(in, error)) return false;
    // A full chunk is taken to be followed by more; a shorter one is the last.
    int r = natives.CallInt("C_LOAD_ASC", lines, &chunk, static_cast<int>(have));
    if (Missing(natives, error)) return false;
    // Out of lines: the load starts again at line 1, so the same chunk can
    // go in again once the editor holds more.
    while (r < 0 && grow && grow()) r = natives.CallInt("C_LOAD_ASC", lines, &chunk, static_cast<int>(have));
    if (r < 0) {
      refused = true;
      error = "the text needs more lines than the editor holds";
      return false;
    }
    if (taken && !taken()) return false;
    if (have < kChunk) return true;
    KeepTail(chunk.text(), have, static_cast<std::size_t>(r));
    have = static_cast<std::size_t>(r);
  }
}

}  // namespace

bool ImportText(host::Runtime& rt, Value& lines, ByteSource& in, std::string& error) {
  Natives natives(rt);
  bool refused = false;
  if (!ImportChunks(natives, lines, in, nullptr, refused, error) && refused) return false;
  natives.Call("C_LOAD_INI");
  return error.empty();
}

bool ImportTextAsDocument(host::Runtime& rt, Value& lines, ByteSource& in, ByteSink& out, int max_lines,
                          std::string& error, const std::function<bool()>& grow) {
  Natives natives(rt);
  Value header = Value::Text(std::string(kHeader + 1, '\0'));
  if (natives.CallInt("C_SAVE_HEA", &header) != static_cast<int>(kHeader) || Missing(natives, error)) {
    if (error.empty()) error = "cannot write the output";
    return false;
  }
  if (!out.Write(header.text().data(), kHeader)) {
    error = "cannot write the output";
    return false;
  }
  // C_LOAD_INI ends the import of each chunk's lines, which then go out as
  // records; the next chunk's lines start again at line 1.
  int total = 0;
  bool refused = false;
  const bool ok = ImportChunks(natives, lines, in, [&] {
    natives.Call("C_LOAD_INI");
    total += DocumentLineCount(natives.runtime());
    if (total > max_lines) {
      error = "the text needs more lines than the editor holds";
      return false;
    }
    return SavePieces(natives, "C_SAVE_CW", lines, out, error);
  }, refused, error, grow);
  if (!refused) natives.Call("C_LOAD_INI");
  return ok && error.empty();
}

bool ParsePrintSetup(std::string_view text, PrintSetup& setup, std::string& error) {
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    const std::string where = "line " + std::to_string(number) + ": ";
    if (eq == std::string_view::npos) return error = where + "expected 'key = value'", false;
    const std::string_view key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    bool on = false;
    if (const int slot = CodeSlot(key, on); slot >= 0) {
      std::string why;
      if (!DecodeCode(value, (on ? setup.on_codes : setup.off_codes)[static_cast<std::size_t>(slot)], why)) {
        return error = where + why, false;
      }
    } else if (int* field = LayoutField(setup, key)) {
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), *field);
      if (ec != std::errc() || ptr != value.data() + value.size() || *field < 0 || *field > 1000) {
        return error = where + "expected a number from 0 to 1000", false;
      }
    } else {
      return error = where + "unknown key '" + std::string(key) + "'", false;
    }
  }
  return true;
}

bool PrintLines(host::Runtime& rt, Value& lines, const PrintSetup& setup, int first, int last, ByteSink& out, std::string& error) {
  Natives natives(rt);
  Value on = Value::NewArray(8), off = Value::NewArray(8), layout = Value::NewArray(5);
  for (std::size_t i = 0; i < 8; ++i) {
    on.array()->items[i] = CodeField(setup.on_codes[i]);
    off.array()->items[i] = CodeField(setup.off_codes[i]);
  }
  const int numbers[] = {0, setup.page_length, setup.top_margin, setup.left_margin, setup.bottom_margin};
  for (std::size_t i = 0; i < 5; ++i) layout.array()->items[i] = Value::Integer(numbers[i]);
  natives.Call("CW_PRN_INI", on, off, layout);
  natives.Call("CW_PRN_STA", first, last);
  if (Missing(natives, error)) return false;
  const std::size_t room = editor::PrintPieceBound(setup.top_margin, setup.bottom_margin, setup.left_margin);
  Value buffer = Value::Text("");
  for (;;) {
    if (buffer.text().size() < room) buffer.text().resize(room);
    const int n = natives.CallInt("C_PRN_COPY", lines, &buffer);
    if (Missing(natives, error)) return false;
    if (n <= 0) return true;
    if (!out.Write(buffer.text().data(), static_cast<std::size_t>(n))) {
      error = "cannot write the output";
      return false;
    }
  }
}

int DocumentLineCount(host::Runtime& rt) {
  Natives natives(rt);
  const Value v = natives.Call("C_GET_GLOB", 4);
  return v.IsNumber() ? static_cast<int>(v.number().AsReal()) : -1;
}

}  // namespace bureau::document
