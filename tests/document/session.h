// A script's session on a runtime of its own: the runtime with every native
// function, the document the session edits, and a record of every answer it
// got, so that two sessions run side by side (or in two threads) can be
// compared with the same sessions run alone.
//
//   Session a;
//   a.Open({"Hallo\r", "Welt\x04"}, {.width = 20});
//   a.Type("neu ");
//   a.Call("WOPEN", 2, 2, 8, 30, "+-+|+-+| ", "Titel");
//   EXPECT_EQ(a.log, solo.log);
#ifndef BUREAU_TESTS_NATIVES_SESSION_H_
#define BUREAU_TESTS_NATIVES_SESSION_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/context.h"
#include "host/caller.h"
#include "host/runtime.h"
#include "natives/natives.h"
#include "screen/window_stack.h"
#include "support/document.h"

namespace bureau::testing {

// A value as text for comparing answers: kind, then contents (reals with
// every digit).
inline std::string Describe(const host::Value& v) {
  switch (v.kind()) {
    case host::Value::Kind::kNil: return "nil";
    case host::Value::Kind::kText: return "text:" + v.text();
    case host::Value::Kind::kNumber: {
      if (v.number().is_integer) return "int:" + std::to_string(v.number().integer);
      char real[40];
      std::snprintf(real, sizeof real, "real:%.17g", v.number().real);
      return real;
    }
    case host::Value::Kind::kLogical: return v.logical() ? "true" : "false";
    case host::Value::Kind::kDate: {
      const auto t = v.date().Text();
      return "date:" + std::string(t.data(), t.size());
    }
    case host::Value::Kind::kArray: {
      std::string s = "array[";
      for (const host::Value& item : v.array()->items) s += Describe(item) + ",";
      return s + "]";
    }
  }
  return "?";
}

class Session {
 public:
  Session() : rt(natives::AllNatives()), natives(rt) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Calls the function and records its answer (and the name, so that two
  // records that drift apart show where).
  template <typename... Args>
  host::Value Call(std::string_view name, Args&&... args) {
    std::optional<host::Value> result = natives.Call(name, std::forward<Args>(args)...);
    if (!result) ADD_FAILURE() << "no native function " << name;
    host::Value answer = result ? std::move(*result) : host::Value();
    log.push_back(std::string(name) + " " + Describe(answer));
    return answer;
  }
  int CallInt(std::string_view name, auto&&... args) {
    const host::Value v = Call(name, std::forward<decltype(args)>(args)...);
    return v.IsNumber() ? static_cast<int>(v.number().AsReal()) : -9999;
  }

  // ----------------------------------------------------------------- editor

  // C_INIT on a new document of the lines (each fitting the width), then the
  // lines put back and counted with C_SET_TEXT; the cursor on line 1, drawn.
  void Open(const std::vector<LineSpec>& lines, EditorSetup s = {}) {
    setup = s;
    doc = MakeDocument(lines, s.width, s.capacity);
    CallInt("C_INIT", doc, s.top, s.left, s.bottom, s.right, s.capacity, s.width, s.visible);
    for (std::size_t i = 0; i < lines.size(); ++i) doc.array()->items[i] = EncodeLine(lines[i], s.width);
    if (lines.size() > 1) Call("C_SET_TEXT", static_cast<int>(lines.size()) - 1);
    Call("C_SET_OUTV", 1);
    Call("C_SET_OUTB", s.bottom - s.top + 1);
    Call("C_SHOW_TEX", doc);
  }

  // Types the characters one by one, as the word processor does: C_INSERT,
  // the layout steps its answers ask for, the cursor found, kept in the
  // window and the changed lines drawn.
  void Type(std::string_view text) {
    for (const char ch : text) {
      Call("C_INSERT", static_cast<int>(static_cast<std::uint8_t>(ch)), doc);
      AfterTyping();
      Call("C_FIND_CUR", doc);
      Call("C_CHECK_CU", doc);
      Call("C_SHOW_TEX", doc);
    }
  }

  // The document saved: the header, then C_SAVE_CW chunks of at most `limit`
  // bytes until it answers 0.
  std::string Save(int limit) {
    host::Value header = host::Value::Text("");
    std::string file;
    if (CallInt("C_SAVE_HEA", &header) == 44) file = header.text().substr(0, 44);
    while (SaveChunk(file, limit)) {
    }
    return file;
  }
  // One C_SAVE_CW call adding its bytes to `file`; false when the save is
  // complete.
  bool SaveChunk(std::string& file, int limit) {
    host::Value buffer = host::Value::Text("");
    const int n = CallInt("C_SAVE_CW", doc, &buffer, limit);
    if (n <= 0) return false;
    file += buffer.text().substr(0, static_cast<std::size_t>(n));
    return true;
  }

  // Loads a saved document into a new line array in chunks of `chunk`
  // bytes, which becomes the session's document.
  void Load(const std::string& file, std::size_t chunk) {
    doc = MakeDocument({}, setup.width, setup.capacity);
    Call("C_LOAD_HEA", file.substr(0, 44));
    std::size_t at = 44;
    while (at < file.size()) {
      const std::string piece = file.substr(at, chunk);
      const int left = CallInt("C_LOAD_CW", doc, piece, static_cast<int>(piece.size()));
      if (left < 0 || static_cast<std::size_t>(left) >= piece.size()) break;
      at += piece.size() - static_cast<std::size_t>(left);
    }
    Call("C_LOAD_INI");
    Call("C_SHOW_TEX", doc);
  }

  // The printer set up with readable codes ('<' job start, '>' end, 'B'/'b'
  // bold, 'U'/'u' underline) each followed by `tag`, and the margins.
  void SetUpPrinter(const std::string& t, int page_length, int top, int left, int bottom) {
    Call("CW_PRN_INI", Strings({"<" + t, "B" + t, "U" + t}), Strings({">" + t, "b" + t, "u" + t}),
         Numbers({0, page_length, top, left, bottom}));
  }
  // One C_PRN_COPY piece added to `out`; false when the job is complete.
  bool PrintPiece(std::string& out) {
    host::Value buffer = host::Value::Text(std::string(600, '.'));
    const int n = CallInt("C_PRN_COPY", doc, &buffer);
    if (n <= 0) return false;
    out += buffer.text().substr(0, static_cast<std::size_t>(n));
    return true;
  }

  // The transfer string of C_MOVE_B_F with the block [l1/c1, l2/c2] copied
  // by C_COPY_BLO at byte 4 x text_width.
  host::Value CopyBlock(int l1, int c1, int l2, int c2) {
    host::Value copy = host::Value::Text(std::string(2 * editor::kMaxCells * (l2 - l1 + 1), '\0'));
    Call("C_COPY_BLO", doc, &copy, l1, c1, l2, c2);
    const int length = CallInt("C_GET_GLOB", 8);
    const std::size_t width = static_cast<std::size_t>(setup.width);
    std::string transfer(2 * (3 * width + 1 + static_cast<std::size_t>(length)), '\0');
    transfer.replace(4 * width, 2 * static_cast<std::size_t>(length), copy.text(), 0,
                     2 * static_cast<std::size_t>(length));
    return host::Value::Text(std::move(transfer));
  }
  // The C_MOVE_B_N calls after a C_MOVE_B_F at `line`: line - 1, line, then
  // new lines while stream cells remain. Returns the last line filled.
  int FillFromStream(int line, host::Value& transfer) {
    int k = line > 1 ? line - 1 : line;
    while (CallInt("C_MOVE_B_N", doc, k, transfer) == 1) {
      if (++k > line) InsertLine(k);
    }
    if (k < line) RemoveLine(line);
    return k;
  }

  // ------------------------------------------------------------ inspection

  // What the session's calls have left behind: the screen with its cursor
  // and colour, the state the editor keeps between calls, the window stack,
  // the memory in use and the document. No addresses, so that two sessions
  // doing the same end with the same outcome.
  std::string Outcome() {
    platform::TextScreen& screen = rt.screen();
    std::string s(reinterpret_cast<const char*>(screen.video()), screen.video_bytes());
    s += "|" + std::to_string(screen.cursor_row) + "," + std::to_string(screen.cursor_col) + "," +
         std::to_string(screen.colour_byte());
    editor::EditorState& ed = editor::Editor(rt);
    s += "|" + std::to_string(ed.generations) + "," + std::to_string(ed.transfer_line) + "," +
         std::to_string(ed.mark_entry_line) + "," + std::to_string(ed.mark_entry_col) + "," +
         std::to_string(ed.stream.generation) + "," + std::to_string(ed.stream.pos) + "," +
         std::to_string(ed.stream.length) + "," + std::to_string(ed.video_segment);
    s += "|" + std::to_string(screen::ActiveWindowStack(rt).current_window);
    s += "|" + std::to_string(rt.memory().bytes_in_use) + "," + std::to_string(rt.memory().blocks_in_use);
    s += "|" + Describe(doc);
    return s;
  }

  // The outcome and the editor context byte for byte: whatever a call on
  // another runtime could have touched.
  std::string Snapshot() {
    std::string s = Outcome();
    if (const editor::EditorContext* ctx = editor::CurrentEditor(rt)) {
      s.append(reinterpret_cast<const char*>(ctx), sizeof(editor::EditorContext));
    }
    return s;
  }

  // The characters of screen row `row`.
  std::string Row(int row) { return rt.screen().RowText(row); }

  host::Runtime rt;
  host::Caller natives;
  host::Value doc;
  EditorSetup setup;
  std::vector<std::string> log;

 private:
  static host::Value Strings(const std::vector<std::string>& texts) {
    host::Value array = host::Value::NewArray(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) array.array()->items[i] = host::Value::Text(texts[i]);
    return array;
  }
  static host::Value Numbers(const std::vector<int>& numbers) {
    host::Value array = host::Value::NewArray(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) array.array()->items[i] = host::Value::Integer(numbers[i]);
    return array;
  }

  // The layout after a typed character, as the word processor's front end
  // does it: pull the start of the cursor line up, else re-break the line,
  // and push what waits in the carry into the lines below.
  void AfterTyping() {
    const int cursor = CallInt("C_GET_GLOB", 1);
    if (CallInt("C_FORM_L_S", doc) < 0) {
      RemoveLine(cursor);
      PushCarry(cursor);
      return;
    }
    const int result = CallInt("C_FORM_L_F", doc);
    if (result > 0) {
      PushCarry(result);
    } else if (result < 0) {
      RemoveLine(cursor);
      PushCarry(cursor);
    }
  }
  void PushCarry(int k) {
    while (true) {
      const int result = CallInt("C_FORM_L_N", doc, k);
      if (result == -2) {
        ++k;
        continue;
      }
      if (result == 1) {
        InsertLine(k);
        while (Call("C_FORM_L_L", doc, k).IsNumber()) InsertLine(++k);
      }
      return;
    }
  }
  void InsertLine(int at) {
    auto& items = doc.array()->items;
    items.insert(items.begin() + (at - 1), BlankLine(setup.width));
    Call("C_SET_TEXT", 1);
  }
  void RemoveLine(int at) {
    auto& items = doc.array()->items;
    items.erase(items.begin() + (at - 1));
    items.push_back(BlankLine(setup.width));
    Call("C_SET_TEXT", -1);
  }
};

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_NATIVES_SESSION_H_
