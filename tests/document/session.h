// A script's session on a runtime of its own: the runtime with every native
// function, the document the session edits, and a record of every answer it
// got, so that two sessions run side by side (or in two threads) can be
// compared with the same sessions run alone. The layout, the block
// insertion and the transfers go through the document layer's one caller's
// side (LayoutDriver, transfers.h).
//
//   Session a;
//   a.Open({"Hallo\r", "Welt\x04"}, {.width = 20});
//   a.Type("neu ");
//   a.Call("WOPEN", 2, 2, 8, 30, "+-+|+-+| ", "Titel");
//   EXPECT_EQ(a.log, solo.log);
#ifndef BUREAU_TESTS_DOCUMENT_SESSION_H_
#define BUREAU_TESTS_DOCUMENT_SESSION_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/layout_driver.h"
#include "document/printer_codes.h"
#include "document/streams.h"
#include "document/transfers.h"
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
  // the layout after it (LayoutDriver, whose calls the log does not hold),
  // the cursor found, kept in the window and the changed lines drawn.
  void Type(std::string_view text) {
    for (const char ch : text) {
      Call("C_INSERT", static_cast<int>(static_cast<std::uint8_t>(ch)), doc);
      Layout().AfterTyping();
      Call("C_FIND_CUR", doc);
      Call("C_CHECK_CU", doc);
      Call("C_SHOW_TEX", doc);
    }
  }

  // The document saved with SaveDocument; the log records the outcome and
  // the bytes.
  std::string Save() {
    document::StringSink out;
    std::string error;
    const bool ok = document::SaveDocument(rt, doc, out, error);
    log.push_back("save " + (ok ? "ok" : error) + " " + out.bytes());
    return out.bytes();
  }
  // One C_SAVE_CW call of at most `limit` bytes adding its bytes to `file`
  // (a save taken a call at a time, with C_SAVE_HEA first); false when the
  // save is complete.
  bool SaveChunk(std::string& file, int limit) {
    host::Value buffer = host::Value::Text("");
    const int n = CallInt("C_SAVE_CW", doc, &buffer, limit);
    if (n <= 0) return false;
    file += buffer.text().substr(0, static_cast<std::size_t>(n));
    return true;
  }

  // Loads a saved document with LoadDocument into a new line array, which
  // becomes the session's document, and draws it.
  void Load(const std::string& file) {
    doc = MakeDocument({}, setup.width, setup.capacity);
    document::StringSource in(file);
    std::string error;
    const bool ok = document::LoadDocument(rt, doc, in, error);
    log.push_back("load " + (ok ? "ok" : error));
    Call("C_SHOW_TEX", doc);
  }

  // The printer codes: readable ('<' job start, '>' end, 'B'/'b' bold,
  // 'U'/'u' underline) each followed by `tag`, and the margins.
  static document::PrintSetup Printer(const std::string& t, int page_length, int top, int left, int bottom) {
    document::PrintSetup p;
    p.on_codes[0] = "<" + t, p.on_codes[1] = "B" + t, p.on_codes[2] = "U" + t;
    p.off_codes[0] = ">" + t, p.off_codes[1] = "b" + t, p.off_codes[2] = "u" + t;
    p.page_length = page_length, p.top_margin = top, p.left_margin = left, p.bottom_margin = bottom;
    return p;
  }
  // CW_PRN_INI with those codes alone: a print job then taken a call at a
  // time with CW_PRN_STA and PrintPiece.
  void SetUpPrinter(const document::PrintSetup& p) {
    Call("CW_PRN_INI", Strings({p.on_codes[0], p.on_codes[1], p.on_codes[2]}),
         Strings({p.off_codes[0], p.off_codes[1], p.off_codes[2]}),
         Numbers({0, p.page_length, p.top_margin, p.left_margin, p.bottom_margin}));
  }
  // Lines first..last printed with PrintLines; the log records the outcome
  // and the bytes.
  std::string Print(const document::PrintSetup& p, int first, int last) {
    document::StringSink out;
    std::string error;
    const bool ok = document::PrintLines(rt, doc, p, first, last, out, error);
    log.push_back("print " + (ok ? "ok" : error) + " " + out.bytes());
    return out.bytes();
  }
  // One C_PRN_COPY piece added to `out`; false when the job is complete.
  bool PrintPiece(std::string& out) {
    host::Value buffer = host::Value::Text(std::string(600, '.'));
    const int n = CallInt("C_PRN_COPY", doc, &buffer);
    if (n <= 0) return false;
    out += buffer.text().substr(0, static_cast<std::size_t>(n));
    return true;
  }

  // The block [l1/c1, l2/c2] as a transfer string (LayoutDriver::CopyBlock).
  host::Value CopyBlock(int l1, int c1, int l2, int c2) { return Layout().CopyBlock(l1, c1, l2, c2); }
  // The rest of a block insertion after a C_MOVE_B_F at `line`
  // (LayoutDriver::FillBlock). Returns the last line filled.
  int FillFromStream(int line, host::Value& transfer) { return Layout().FillBlock(line, transfer); }

  // The layout of the session's document, made again when the document is
  // another array.
  document::LayoutDriver& Layout() {
    if (!layout_ || layout_->lines().array() != doc.array()) layout_.emplace(rt, doc);
    return *layout_;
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

  std::optional<document::LayoutDriver> layout_;
};

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_DOCUMENT_SESSION_H_
