// The editor's state and its text store.
//
// The scripts own the document: a host array (the line array, passed as
// parameter 1 of the editor functions) whose element i is the stored form of
// document line i. The editor owns one EditorContext, created by C_INIT and
// released by C_CLOSE, held by the runtime's EditorState together with the
// state of transfers, marking and block insertion that lives between calls.
//
// The format of stored lines and the store the routines read them from are
// in line_store.h.
#ifndef BUREAU_EDITOR_CONTEXT_H_
#define BUREAU_EDITOR_CONTEXT_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/line_store.h"
#include "host/function_table.h"

namespace bureau::editor {

inline constexpr int kTabStopSlots = 40;
inline constexpr int kMaxDelimiters = 10;
inline constexpr int kCarryCells = 763;
inline constexpr int kPrinterCodeSlots = 8;
inline constexpr int kPrinterCodeBytes = 16;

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

// What C_INIT takes: the window's edges (rows and columns from 0), the
// highest line number of the line array, the text width (its low byte is
// kept) and whether the display characters are visible (only 1 makes them
// so).
struct EditorSettings {
  int top = 0, left = 0, bottom = 0, right = 0;
  int capacity = 0;
  int text_width = 0;
  int visible = 0;
};

// Sets every field to its value after C_INIT: the window from its edges,
// the capacity, the low byte of `text_width`, the display characters
// visible when `visible` is 1.
void ResetContext(EditorContext& ctx, int top, int left, int bottom, int right, int capacity,
                  int text_width, int visible);

// Opens the editor of `state` as C_INIT does: a new context in a host memory
// block of `rt`, every field as after C_INIT, the next generation. A context
// left open by a missing C_CLOSE is released, not leaked. Returns the new
// context, or null with nothing changed when memory is short.
EditorContext* OpenEditor(host::Runtime& rt, EditorState& state, const EditorSettings& settings);
// Releases the context of `state` (C_CLOSE); nothing when there is none.
void CloseEditor(EditorState& state);
// Makes line 1 the one line of a new document: the end-of-text mark alone
// (display_len 1), its bytes 2-7 kept, stored with LineStringSize().
void StartDocument(const EditorContext& ctx, LineStore& lines);

// The length every stored line is written with: the header and
// text_width + 1 cells, (text_width + 5) x 2 bytes. Never more than a
// LineBuffer holds.
std::size_t LineStringSize(const EditorContext& ctx);
// The length a changed line is stored with when it may hold more cells than
// the text width gives room for (the width was lowered and the text is not
// laid out yet): LineStringSize(), or more so that none of its cells is lost.
std::size_t WholeLineSize(const EditorContext& ctx, const LineBuffer& line);

// The line array's part of the tab ruler: changes the ruler by `operation`
// (-1 removes the stop at `column`, 0 makes `column` the fixed tab width,
// 1 adds a stop) and returns -1 when nothing changed, else the slot content
// the operation displaced (see docs/editor.md). A change places the cursor
// mark on the cursor cell and sets cursor_line to 1 so that C_FIND_CUR
// searches the whole document.
int SetTab(EditorContext& ctx, LineStore& lines, int operation, int column);

// Places the cursor mark on cell k of `line` in place, saving the cell's
// attribute in cursor_attr. A cell that carries the mark already keeps it and
// cursor_attr keeps the attribute saved with it. False when the element has
// no such cell.
bool PlaceCursorMark(EditorContext& ctx, LineStore& lines, int line, int k);

// Writes the alignment of line `source`, read once, into lines first..last
// (C_SET_FORM); missing elements are passed over.
void CopyAlignment(const EditorContext& ctx, LineStore& lines, int source, int first, int last);

// The value of a C_GET_GLOB code, -1 for codes without one.
int GlobalValue(const EditorContext& ctx, int code);
// First and last line of the paragraph holding `line`.
int ParagraphStart(const LineStore& lines, int line);
int ParagraphEnd(const EditorContext& ctx, const LineStore& lines, int line);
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
