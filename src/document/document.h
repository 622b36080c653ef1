// A document a program opens, types into, lays out, saves, exports and
// prints: the editing cycle in one object.
//
//   bureau::document::Document doc(rt);
//   doc.TypeText("Sehr geehrte Frau M\x81ller,\r");
//   doc.SaveAs("brief.doc");
//   doc.ExportTo("brief.txt", {.utf8 = true});
//
// A Document owns the runtime's editor context (made with C_INIT, released
// with C_CLOSE) and its line array, and every operation runs the native
// functions in their protocol, as a script would call them: the typed
// character goes in with C_INSERT or C_OVERSTRI, the layout functions
// re-break the neighbourhood with the caller's side of their protocol
// (lines inserted and removed, the line count kept), C_FIND_CUR puts the
// cursor back. There is no second algorithm here: a document's lines are
// exactly what the natives make of them.
//
// One runtime holds one editor context, so one Document at a time per
// runtime; a native called behind its back (C_INIT, C_CLOSE) breaks it.
//
// Operations that change the text are steps that Undo takes back and Redo
// makes again (lines, cursor and block); a run of typed letters is one
// step. The history keeps at most kHistoryBytes of lines and kHistorySteps
// steps; the oldest go first.
//
// Failures: the operations that can fail return false and leave the reason
// in error() (English, as the command line reports it; the system's reason
// for a file).
#ifndef BUREAU_DOCUMENT_DOCUMENT_H_
#define BUREAU_DOCUMENT_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/chunks.h"
#include "document/history.h"
#include "document/printer_codes.h"
#include "document/streams.h"
#include "editor/context.h"
#include "editor/line_store.h"
#include "host/call_frame.h"
#include "host/function_table.h"
#include "host/runtime.h"
#include "host/value.h"

namespace bureau::document {

class EditorSession;
class LayoutDriver;
enum class Sync;  // files.h

// The tab ruler: the text width, the fixed tab width of lines that are not
// left-aligned, and the tab stops (columns from 1).
struct Ruler {
  int text_width = 65;
  int tab_width = 8;
  std::vector<int> stops;
  bool operator==(const Ruler&) const = default;
};

struct DocumentOptions {
  // The editor's window on the screen (rows and columns from 0).
  int top = 1, left = 0, bottom = 23, right = 79;
  // The highest line number the document can reach (line numbers are
  // 16-bit: at most 32,767).
  int capacity = 32767;
  int text_width = 65;
  // A new document's ruler (its text width wins over text_width). When
  // given, a new document's first line is also left-aligned with tab stops;
  // without it a new document is as C_INIT leaves it.
  std::optional<Ruler> ruler;
};

// The six colours of the text in the window (C_SET_COLO).
struct Colours {
  int text = 7, other = 15, marked = 113, bold = 15, underline = 15, both = 15;
};

// Cursor moves (C_MOVE_CUR's codes).
enum class CursorMove {
  kTextStart = 1, kTextEnd = 2, kLineStart = 3, kLineEnd = 4, kLeft = 5, kRight = 6,
  kUp = 7, kDown = 8, kPageUp = 9, kPageDown = 10,
  kWordLeft = 100, kWordRight = 101,
};

// What a selection takes in (C_MARK's modes).
enum class BlockUnit { kParagraph = 11, kLine = 12, kAll = 13, kWord = 14 };

enum class Alignment { kLeft = 1, kRight = 2, kJustified = 3, kCentred = 4 };

struct FindOptions {
  bool backwards = false;
  bool match_case = false;
  bool whole_words = false;
};

// How plain text comes in.
struct ImportOptions {
  // The text's encoding: UTF-8, or code page 437 byte for byte. With
  // `detect`, text that holds bytes above 127 and is valid UTF-8 is read as
  // UTF-8, anything else as code page 437.
  enum class Encoding { kCp437, kUtf8, kDetect } encoding = Encoding::kDetect;
  // A character code page 437 lacks becomes its nearest text ("EUR", "-",
  // '"') or "?" (and is counted); without it, it is an error that names it.
  bool transliterate = true;
};

// How plain text goes out.
struct ExportOptions {
  bool utf8 = false;
  // Line ends: LF, or CR LF; unset: LF for UTF-8, CR LF for code page 437.
  std::optional<bool> lf;
  // Each paragraph on one line, rather than the lines as laid out.
  bool paragraphs = false;
};

// The block: from (first_line, first_col) to (last_line, last_col), both
// inclusive.
struct BlockRange {
  int first_line = 0, first_col = 0, last_line = 0, last_col = 0;
};

struct Status {
  int line = 1, column = 1;  // the cursor
  int line_count = 1;
  int text_width = 0;
  int attribute = 0;  // of the character under the cursor
  bool insert_mode = true;
  bool modified = false;
  bool block = false;    // a block is marked and shown
  bool marking = false;  // the cursor keys extend the block
  bool can_undo = false, can_redo = false;
};

class Document {
 public:
  static constexpr int kMaxLines = 32767;
  static constexpr std::size_t kHistoryBytes = 32u << 20;
  static constexpr std::size_t kHistorySteps = 10000;

  // Opens the editor on an empty document. ok() tells whether C_INIT
  // succeeded (it fails when memory is short).
  explicit Document(host::Runtime& rt, const DocumentOptions& options = {});
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  bool ok() const { return ok_; }
  // The reason of the last failure.
  const std::string& error() const { return error_; }

  // ---------------------------------------------------------------- typing
  // Types one character in front of the cursor (insert mode) or over it
  // (overstrike; a paragraph end is never overwritten): a letter, 13 for a
  // paragraph end, 9 for a tab. False when the document is full.
  bool Type(std::uint8_t ch);
  // Types each byte of `cp437` as Type does; one step.
  bool TypeText(std::string_view cp437);
  // Deletes the character in front of the cursor; false at the start.
  bool Backspace();
  // Deletes the block when one is shown, else the character under the
  // cursor (never the end-of-text mark); false when nothing went.
  bool Delete();
  void ToggleInsertMode();

  // ---------------------------------------------------------------- cursor
  // While marking (ToggleMarking), the four arrows extend the block;
  // otherwise a move drops the block.
  void Move(CursorMove move);

  // ---------------------------------------------------------------- blocks
  // Extends the block by one step from the cursor (Shift and an arrow),
  // beginning one at the cursor when there is none.
  void ExtendBlock(CursorMove arrow);
  // Marks the word, line, paragraph or whole text; false when nothing was
  // found (a word selection on delimiters to the end).
  bool SelectUnit(BlockUnit unit);
  // Marking mode on (a block begins at the cursor) or off.
  void ToggleMarking();
  void DropBlock();
  bool has_block() const { return block_shown_; }
  BlockRange block() const;
  // The block's cells (character and attribute bytes, back to back); empty
  // without a block.
  std::string CopyBlock();
  // CopyBlock, then deletes the block.
  std::string CutBlock();
  // Puts cells from CopyBlock in front of the cursor; the cursor follows
  // them. False when they do not fit.
  bool Paste(std::string_view cells);
  // Deletes the block; false without one.
  bool DeleteBlock();
  // Switches attribute bit `bit` (1 bold, 2 underline, 4..64) of the block
  // on, or off when the block's first character has it. False without a
  // block.
  bool ToggleAttribute(int bit);
  // Gives every character of the block the attribute `value` (0..127).
  bool SetAttribute(int value);
  // Aligns the paragraph of the cursor, or every paragraph the block
  // touches.
  void Align(Alignment alignment);

  // ---------------------------------------------------------------- ruler
  Ruler ruler() const;
  // Sets the text width (10..160 is taken; others keep the width), the
  // fixed tab width (1..40) and the stops inside the width, and lays the
  // whole document out again.
  void SetRuler(const Ruler& ruler);

  // ---------------------------------------------------------------- search
  // Finds the next match from the cursor; `again` steps off the match under
  // the cursor first. The match becomes the block. False, with the block
  // dropped, when there is none.
  bool Find(std::string_view pattern, const FindOptions& options, bool again);
  // Replaces the match (the block) by `text`. Returns whether the next
  // Find must step off the cursor first (`again`).
  bool ReplaceMatch(std::string_view text, const FindOptions& options);

  // ---------------------------------------------------------------- files
  // An empty document (the history goes).
  void New();
  // Opens a document file, or plain text when the file is no document
  // (see ImportOptions). On failure the document is empty and has no name.
  bool Open(const std::string& path, const ImportOptions& options = {});
  // Writes the document file under `path` (or the name it has): safely,
  // an existing file is replaced only once everything is written.
  bool Save();
  bool SaveAs(const std::string& path);
  // The same, synced as `sync` says (see files.h): Sync::kLater for one of
  // many files, synced together at the end.
  bool SaveAs(const std::string& path, Sync sync);
  // Writes the text as plain text, safely as SaveAs.
  bool ExportTo(const std::string& path, const ExportOptions& options);
  // Sends lines first..last (0: the last line) to the printer stream at
  // `path` (a device or a file).
  bool PrintTo(const std::string& path, const PrintSetup& setup, int first = 1, int last = 0);

  // The same through sources and sinks. Load and Import replace the
  // document (the history goes).
  bool Load(ByteSource& in);
  bool Import(ByteSource& in, const ImportOptions& options = {});
  bool Write(ByteSink& out);
  bool Export(ByteSink& out, const ExportOptions& options);
  bool Print(ByteSink& out, const PrintSetup& setup, int first = 1, int last = 0);

  // Conversions in one pass, chunk by chunk, holding only a chunk's lines:
  // plain text into a document file, a document file into plain text. The
  // document is empty afterwards. A Document made for a conversion alone
  // needs a capacity of kFirstChunkLines (text in; it takes up to
  // kChunkLines when a chunk needs them) or kRecordChunkLines (a document
  // file in), not the whole document's.
  bool ConvertTextToDocument(ByteSource& text, ByteSink& out, const ImportOptions& options);
  bool ConvertDocumentToText(ByteSource& doc, ByteSink& out, const ExportOptions& options);

  // Characters transliterated by the last import (see ImportOptions).
  std::size_t replacements() const { return replacements_; }
  // The file's name; empty for a document without one.
  const std::string& path() const { return path_; }
  void set_path(std::string path) { path_ = std::move(path); }
  // Whether the last Open read plain text.
  bool opened_as_text() const { return opened_as_text_; }

  // ---------------------------------------------------------------- screen
  void SetColours(const Colours& colours);
  // Scrolls the cursor into the window and draws the window's lines into
  // the runtime's screen (the block highlighted): the rows that changed
  // since the last Draw, or the whole window after a scroll, a new or
  // loaded document, an undo or redo, and while a block is shown.
  void Draw();
  // The next Draw draws the whole window (after something else drew over
  // it without restoring it).
  void Invalidate();

  // ---------------------------------------------------------------- state
  Status status() const;
  bool modified() const;
  int line_count() const;
  // The characters of line `line` (code page 437, the end marks included);
  // empty when there is no such line.
  std::string LineText(int line) const;
  // The stored line `line` whole (the line string the natives read).
  std::string LineBytes(int line) const;

  // ---------------------------------------------------------------- undo
  bool Undo();
  bool Redo();
  bool can_undo() const;
  bool can_redo() const;

  host::Runtime& runtime() { return rt_; }
  // The line array, as the natives take it.
  host::Value& lines();
  editor::EditorContext& context() const;

 private:
  struct Arg;
  class StepScope;
  // The natives the document calls, looked up once.
  struct Natives {
    host::NativeFunction insert = nullptr, overstrike = nullptr, find_cur = nullptr,
                         move_cur = nullptr, mark = nullptr, del = nullptr, copy_blo = nullptr,
                         set_bloc = nullptr, new_attr = nullptr, get_bopa = nullptr, get_eopa = nullptr,
                         new_forf = nullptr, new_forn = nullptr, set_tab = nullptr,
                         set_width = nullptr, ins_mod = nullptr, find_tex = nullptr, check_cu = nullptr,
                         set_outv = nullptr, set_outb = nullptr, show_tex = nullptr, show_mar = nullptr,
                         set_colo = nullptr, screen = nullptr;
  };

  // Calls `function` with the arguments; returns its result as an integer,
  // 0 when it set none (or there is no such function).
  int Run(host::NativeFunction function, std::initializer_list<Arg> args);
  host::ValueList& Items();
  DocumentState State() const;
  void Restore(const DocumentState& state);
  editor::LineView View(int line) const;
  bool EndsParagraph(int line) const;
  int ParagraphStartOf(int line) const;
  int ParagraphEndOf(int line) const;
  // The lines an operation on lines first..last can change (see History).
  std::pair<int, int> Reach(int first, int last) const;
  int session_capacity() const;

  void StartNew();
  bool Loaded(bool ok);
  void ApplyRuler(const Ruler& ruler);
  int SetTab(int operation, int column);
  bool TypeOne(std::uint8_t ch);
  bool DeleteRange(int l1, int c1, int l2, int c2);
  bool InsertCells(int line, int col, std::string_view cells);
  bool ChangeAttributes(int bit, int value);
  void FindCursor();
  std::uint8_t CharAtCursor() const;
  // One cursor step, the block left as it is.
  void Step(CursorMove move);
  void WordLeft();
  void WordRight();

  host::Runtime& rt_;
  DocumentOptions options_;
  Natives natives_;
  host::CallFrame frame_;
  std::unique_ptr<EditorSession> session_;
  std::unique_ptr<LayoutDriver> layout_;
  std::unique_ptr<History> history_;
  std::uint64_t saved_position_ = 0;
  bool ok_ = false;
  std::string error_;
  std::string path_;
  bool opened_as_text_ = false;
  std::size_t replacements_ = 0;
  bool block_shown_ = false;
  bool marking_ = false;
  std::optional<Colours> colours_;
  // What Draw must draw: the whole window, or the changed lines
  // dirty_from_..dirty_to_ (0: none) and the cursor rows.
  void NoteChange(const History::Change& change);
  bool full_redraw_ = true;
  int dirty_from_ = 0, dirty_to_ = 0;
  int drawn_top_ = 0, drawn_cursor_ = 0;
  bool drawn_block_ = false;
};

}  // namespace bureau::document

#endif  // BUREAU_DOCUMENT_DOCUMENT_H_
