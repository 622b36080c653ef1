// The editor's state and its text store.
//
// The scripts own the document: a host array (the line array, passed as
// parameter 1 of the editor functions) whose element i is the stored form of
// document line i. The editor owns one EditorContext, created by C_INIT and
// released by C_CLOSE, held by the runtime's EditorState together with the
// state of transfers, marking and block insertion that lives between calls.
//
// A stored line is a byte string: 8 header bytes, then cells of a character
// byte and an attribute byte. Functions that change a line copy it into a
// LineBuffer (8 header bytes and 255 cells), change the copy and store it
// back whole with LineStringSize().
#ifndef BUREAU_EDITOR_CONTEXT_H_
#define BUREAU_EDITOR_CONTEXT_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/function_table.h"

namespace bureau::editor {

// Characters with a meaning in the text.
inline constexpr std::uint8_t kEndOfText = 4;   // exactly one, the last cell of the last line
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kHardReturn = 13; // end of a paragraph
inline constexpr std::uint8_t kSpace = 32;      // a line may break after it
inline constexpr std::uint8_t kHyphen = 45;     // a line may break after it
// Fill cells of a rendered row carry this character; it never occurs in text.
inline constexpr std::uint8_t kFillChar = 255;

// Attribute bits: bit 0 bold, bit 1 underline, bits 2-6 further print
// attributes. In rendered rows 128 marks a highlighted cell; in stored lines
// 255 is the cursor mark (see below).
inline constexpr std::uint8_t kAttrBold = 1;
inline constexpr std::uint8_t kAttrUnderline = 2;
inline constexpr std::uint8_t kAttrHighlight = 128;
inline constexpr std::uint8_t kCursorMark = 255;

// Line alignments; any other value draws as left with the fixed tab width.
inline constexpr std::uint8_t kAlignLeft = 1;
inline constexpr std::uint8_t kAlignRight = 2;
inline constexpr std::uint8_t kAlignJustified = 3;
inline constexpr std::uint8_t kAlignCentred = 4;

inline constexpr int kMaxCells = 255;
inline constexpr std::size_t kLineHeaderBytes = 8;
inline constexpr std::size_t kLineBufferBytes = kLineHeaderBytes + 2 * kMaxCells;  // 518
inline constexpr int kTabStopSlots = 40;
inline constexpr int kMaxDelimiters = 10;
inline constexpr int kCarryCells = 763;
inline constexpr int kPrinterCodeSlots = 8;
inline constexpr int kPrinterCodeBytes = 16;

// True for the characters that end a paragraph: the hard line end and the
// end-of-text mark.
constexpr bool IsParagraphEnd(std::uint8_t ch) { return ch == kEndOfText || ch == kHardReturn; }

struct TextCell {
  std::uint8_t ch = 0;
  std::uint8_t attr = 0;
  bool operator==(const TextCell&) const = default;
};

// The work copy of one stored line. Header bytes: 0 display_len, 1
// cell_count, 2 gap_count, 3 alignment, 4 saved_alignment, 5-7 carried for
// the scripts. Cell k (1 <= k <= 255) sits at offset 6 + 2k.
struct LineBuffer {
  std::array<std::uint8_t, kLineBufferBytes> bytes{};

  std::uint8_t& display_len() { return bytes[0]; }
  std::uint8_t& cell_count() { return bytes[1]; }
  std::uint8_t& gap_count() { return bytes[2]; }
  std::uint8_t& alignment() { return bytes[3]; }
  std::uint8_t& saved_alignment() { return bytes[4]; }
  std::uint8_t display_len() const { return bytes[0]; }
  std::uint8_t cell_count() const { return bytes[1]; }
  std::uint8_t gap_count() const { return bytes[2]; }
  std::uint8_t alignment() const { return bytes[3]; }
  std::uint8_t saved_alignment() const { return bytes[4]; }

  // Cell k, 1 <= k <= 255. Out-of-range k is a programming error.
  std::uint8_t& ch(int k) { return bytes[CellOffset(k)]; }
  std::uint8_t& attr(int k) { return bytes[CellOffset(k) + 1]; }
  std::uint8_t ch(int k) const { return bytes[CellOffset(k)]; }
  std::uint8_t attr(int k) const { return bytes[CellOffset(k) + 1]; }
  TextCell cell(int k) const { return {ch(k), attr(k)}; }
  void set_cell(int k, TextCell c) {
    ch(k) = c.ch;
    attr(k) = c.attr;
  }
  // The character of the last cell, 0 for a line without cells.
  std::uint8_t last_ch() const { return cell_count() > 0 ? ch(cell_count()) : 0; }

  static std::size_t CellOffset(int k) { return 6 + 2 * static_cast<std::size_t>(k); }
};

struct EditorContext {
  std::int16_t window_top = 0, window_left = 0, window_bottom = 0, window_right = 0;
  std::int16_t window_width = 0;   // window_right - window_left + 1
  std::int16_t window_height = 0;  // window_bottom - window_top + 1
  std::int16_t line_count = 1;
  std::int16_t line_capacity = 0;  // highest line number the line array can hold
  std::uint8_t text_width = 0;     // columns; a rendered row has text_width + 1 cells
  std::uint8_t tab_width = 1;      // fixed tab width for lines not aligned left
  std::array<std::uint8_t, kTabStopSlots> tab_stops{};  // ascending, 0 = free, free slots last
  std::uint8_t show_space = 32, show_return = 32, show_tab = 32, show_end = 32;
  std::uint8_t delimiter_count = 0;
  std::array<std::uint8_t, kMaxDelimiters> delimiters{};
  std::int16_t colour_text = 7;
  std::int16_t colour_other = 15;
  std::int16_t colour_marked = 113;
  std::int16_t colour_bold = 15;
  std::int16_t colour_underline = 15;
  std::int16_t colour_bold_underline = 15;
  std::int16_t error_code = 0;  // parked here by the scripts
  std::uint8_t insert_mode = 1;
  std::uint8_t overwritten_char = 0;
  std::uint8_t cursor_attr = 0;      // real attribute of the cell carrying the cursor mark
  std::uint8_t carry_alignment = 0;
  std::int16_t top_line = 1;
  std::int16_t cursor_line = 1;
  std::int16_t cursor_col = 1;
  std::int16_t cursor_screen_col = 0;
  std::int16_t redraw_from = 1, redraw_to = 1;
  std::int16_t scroll_col = 0;
  std::uint8_t marking_active = 0;
  std::int16_t block_start_line = 0, block_start_col = 0, block_end_line = 0, block_end_col = 0;
  std::int16_t block_length = 0;
  // The layout carry buffer: cell k at index k; index 0 is scratch.
  std::array<TextCell, kCarryCells> carry_cells{};
  std::int16_t carry_count = 0;
  std::array<TextCell, kMaxCells> row_buffer{};
  std::array<TextCell, kMaxCells> cursor_row_buffer{};
  std::int16_t print_first_line = 0, print_last_line = 0;
  std::array<std::array<std::uint8_t, kPrinterCodeBytes>, kPrinterCodeSlots> printer_on_codes{};
  std::array<std::array<std::uint8_t, kPrinterCodeBytes>, kPrinterCodeSlots> printer_off_codes{};
  std::int16_t page_length = 0, top_margin = 0, left_margin = 0, bottom_margin = 0;
  std::int16_t print_line = 0, print_col = 0, page_line = 0, line_start_pending = 0,
               page_start_pending = 0;
  // Which C_INIT made the context (1 for the first of a runtime): the
  // identity a pending block insertion is tied to.
  std::uint64_t generation = 0;
};

// The insertion stream between BeginBlockInsertion and the FillFromStream
// call that uses it up. Stream cell i lies at cell index origin + i of the
// caller's buffer; `generation` is the generation of the context the
// insertion was begun under, so that a new C_INIT ends a forgotten
// insertion (a new context may sit at the old one's address, never at its
// generation).
struct InsertionStream {
  std::uint64_t generation = 0;  // 0: no insertion
  int pos = 0;     // stream cells already placed into lines
  int before = 0;  // cells of the previous line and the head of the insertion line
  int tail = 0;    // cells of the insertion line from the insertion column on
  int rest = 0;    // before + tail
  int length = 0;  // block_length (as it was at the start) + rest
  int origin = 0;
};

// Video memory segments of the colour and the monochrome text modes.
inline constexpr std::uint16_t kVideoSegmentColour = 0xB800;
inline constexpr std::uint16_t kVideoSegmentMono = 0xB000;

// The editor's part of a runtime: the one editor context, null before C_INIT
// and after C_CLOSE, and what the editor keeps between calls outside it.
// Every editor function called without a context does nothing and answers -1
// where it has a result.
struct EditorState {
  EditorState() = default;
  ~EditorState();  // gives the context's block back
  EditorState(const EditorState&) = delete;
  EditorState& operator=(const EditorState&) = delete;

  EditorContext* context = nullptr;  // in a host memory block
  std::uint64_t generations = 0;     // contexts made so far; the last one's generation
  // The number of the next line a save or load handles; 1 when no transfer
  // is under way.
  int transfer_line = 1;
  // The cursor position at which the last marking began.
  std::int16_t mark_entry_line = 0;
  std::int16_t mark_entry_col = 0;
  InsertionStream stream;
  std::uint16_t video_segment = kVideoSegmentColour;  // fixed by C_SCREEN
};

EditorState& Editor(host::Runtime& rt);
EditorContext* CurrentEditor(host::Runtime& rt);

// Sets every field to its value after C_INIT: the window from its edges,
// the capacity, the low byte of `text_width`, the display characters
// visible when `visible` is 1.
void ResetContext(EditorContext& ctx, int top, int left, int bottom, int right, int capacity,
                  int text_width, int visible);

// The length every stored line is written with: the header and
// text_width + 1 cells, (text_width + 5) x 2 bytes. Never more than a
// LineBuffer holds.
std::size_t LineStringSize(const EditorContext& ctx);

// Line numbers below 1 name no element in the functions below (element 0
// would be the line array itself): they read as a missing element and store
// nothing.
//
// Copies element `line` of the line array in parameter `param` (1 for the
// editor functions) into `out`. Bytes the element lacks read as 0, bytes
// beyond the buffer are not read; a missing element or one that is no text
// gives a line of zeros. Returns false in that last case.
bool LoadLine(host::Runtime& rt, int line, LineBuffer& out, int param = 1);
// Stores `line_buffer` back into element `line` with LineStringSize().
// Returns false when there is no such element.
bool StoreLine(host::Runtime& rt, const EditorContext& ctx, int line, const LineBuffer& line_buffer, int param = 1);

// Reads one cell of element `line` in place; cells the element lacks read as
// (0, 0).
TextCell PeekCell(host::Runtime& rt, int line, int k, int param = 1);
// The cell count and the last character of element `line` in place.
std::uint8_t PeekCellCount(host::Runtime& rt, int line, int param = 1);
std::uint8_t PeekLastChar(host::Runtime& rt, int line, int param = 1);
// A pointer to the attribute byte of cell k of element `line`, for changes
// in place; null when the element is too short to hold that cell.
std::uint8_t* AttrInPlace(host::Runtime& rt, int line, int k, int param = 1);

// The line array's part of the tab ruler: changes the ruler by `operation`
// (-1 removes the stop at `column`, 0 makes `column` the fixed tab width,
// 1 adds a stop) and returns -1 when nothing changed, else the slot content
// the operation displaced (see docs/editor.md). A change places the cursor
// mark on the cursor cell of the line array in parameter 1 and sets
// cursor_line to 1 so that C_FIND_CUR searches the whole document.
int SetTab(host::Runtime& rt, EditorContext& ctx, int operation, int column);

// Places the cursor mark on cell k of element `line` in place, saving the
// cell's attribute in cursor_attr. A cell that carries the mark already keeps
// it and cursor_attr keeps the attribute saved with it. False when the
// element has no such cell.
bool PlaceCursorMark(host::Runtime& rt, EditorContext& ctx, int line, int k, int param = 1);

// The value of a C_GET_GLOB code, -1 for codes without one.
int GlobalValue(const EditorContext& ctx, int code);
// First and last line of the paragraph holding `line`.
int ParagraphStart(host::Runtime& rt, int line);
int ParagraphEnd(host::Runtime& rt, const EditorContext& ctx, int line);
// Bytes the line takes in the document file (plus 45 for line 1) and in a
// plain-text export.
int DocumentFileSize(const LineBuffer& line, int line_number);
int PlainTextSize(const EditorContext& ctx, const LineBuffer& line, int line_number);
// The total length of the document-file line records at the start of
// `bytes`; a record cut off by the end of the bytes still counts whole.
long RecordsLength(const std::uint8_t* bytes, std::size_t size);

// The native functions of the context, the settings and the queries.
void NativeCInit(host::Runtime& rt);
void NativeCClose(host::Runtime& rt);
void NativeSetTWidt(host::Runtime& rt);
void NativeCSetColo(host::Runtime& rt);
void NativeCSetErro(host::Runtime& rt);
void NativeCSetText(host::Runtime& rt);
void NativeCSetBloc(host::Runtime& rt);
void NativeCSetOutb(host::Runtime& rt);
void NativeCSetOutv(host::Runtime& rt);
void NativeCSetForm(host::Runtime& rt);
void NativeCSetTab(host::Runtime& rt);
void NativeCwGetTab(host::Runtime& rt);
void NativeCwInsMod(host::Runtime& rt);
void NativeCGetGlob(host::Runtime& rt);
void NativeCGetKey(host::Runtime& rt);
void NativeCGetBopa(host::Runtime& rt);
void NativeCGetEopa(host::Runtime& rt);
void NativeCGetLoC(host::Runtime& rt);
void NativeCGetLoA(host::Runtime& rt);
void NativeCGetLova(host::Runtime& rt);
void NativeCGetLovc(host::Runtime& rt);

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_CONTEXT_H_
