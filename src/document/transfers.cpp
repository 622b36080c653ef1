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
      // The natives start again at the first line only once they have
      // handed out the last: the rest is asked for, so that the next save
      // or export of a program that goes on is whole.
      while (natives.CallInt(name, lines, &buffer, static_cast<int>(kChunk)) > 0) {
      }
      error = "cannot write the output";
      return false;
    }
  }
}

// The code as a code field holds it: a 0 to send is written as 255.
Value CodeField(const std::string& code) {
  std::string field = code;
  std::replace(field.begin(), field.end(), '\0', '\xff');
  return Value::Text(field);
}

}  // namespace

EditorSession::EditorSession(host::Runtime& rt, int text_width, int capacity)
    : EditorSession(rt, text_width, capacity, Window{}) {}

EditorSession::EditorSession(host::Runtime& rt, int text_width, int capacity, const Window& window)
    : rt_(rt), text_width_(text_width), window_(window), lines_(Value::NewArray(0)) {
  Reopen(capacity);
}

bool EditorSession::Reopen(int capacity) {
  error_.clear();
  // The elements start as empty texts, which read as blank lines: a line
  // gets its bytes when it is first stored, so a short document allocates
  // nothing for the lines it never has.
  auto& items = lines_.array()->items;
  const std::size_t had = items.size();
  items.resize(std::max(had, static_cast<std::size_t>(capacity) + 1));
  for (std::size_t k = had; k < items.size(); ++k) items[k] = Value::Text(std::string());
  Natives natives(rt_);
  const int ok = natives.CallInt("C_INIT", lines_, window_.top, window_.left, window_.bottom, window_.right, capacity,
                                   text_width_, 0);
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
