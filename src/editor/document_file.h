// The editor's own document file: a 44-byte header with the tab settings and
// the text width, then one record per line holding its characters, its layout
// bytes and its attributes as runs.
//
// The natives never touch a file. A save fills the caller's buffer a piece at
// a time and the caller writes the pieces; a load takes the caller's chunks
// and stores the lines into the line array. The position of a transfer lives
// in one module variable, transfer_line, shared with the plain-text transfer,
// so only one transfer runs at a time.
//
// Header: bytes 1, 1; tab_width; the 40 tab_stops; text_width.
// Record: run_count, cell_count, display_len, gap_count, alignment, line
// bytes 5-7, the cell_count characters, then run_count pairs (length,
// attribute). In the header, the 8-byte record head and the runs every byte
// 26 is written as 255 and every 255 read back as 26; characters are kept as
// they are.
#ifndef BUREAU_EDITOR_DOCUMENT_FILE_H_
#define BUREAU_EDITOR_DOCUMENT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "editor/context.h"
#include "editor/line_store.h"
#include "host/function_table.h"

namespace bureau::editor {

inline constexpr std::size_t kHeaderBytes = 44;
inline constexpr std::size_t kRecordHeadBytes = 8;
// The largest record a stored line gives: 255 cells, each its own run.
inline constexpr std::size_t kMaxRecordBytes = kRecordHeadBytes + 3 * kMaxCells;  // 773
// The length the save natives store the caller's buffer back with.
inline constexpr std::size_t kHeaderBufferBytes = 4097;
inline constexpr std::size_t kTransferBufferBytes = 4096;

// The number of the next line a save or load handles; 1 when no transfer is
// under way. Kept wider than 16 bits so that a load that fills line 32,767
// does not wrap.
int TransferLine(host::Runtime& rt);
void SetTransferLine(host::Runtime& rt, int line);

// Writes the 44 header bytes of the context's settings, masked.
void SaveHeader(const EditorContext& ctx, std::span<std::uint8_t, kHeaderBytes> out);

// Checks a header and applies it. Returns 0 when it is shorter than 44 bytes
// or does not start with 1, 1 (nothing changes, not even the bytes). Else the
// 44 bytes are unmasked in place; when their text width differs from the
// context's, only text_width changes and the result is -(that width);
// otherwise tab_width and tab_stops are taken and the result is 44.
int LoadHeader(EditorContext& ctx, std::span<std::uint8_t> header);

// The size of the record `line` gives.
std::size_t RecordSize(const LineBuffer& line);
// Writes the record of `line` at `out`, which holds at least RecordSize()
// bytes, and returns its size.
std::size_t WriteRecord(const LineBuffer& line, std::uint8_t* out);

// The transfer routines work on the context of `state`, which must exist,
// and move its transfer_line (TransferLine() for the runtime's state).
//
// Writes records from line TransferLine() on into `buffer` and returns the
// bytes written. Stops after the last line, or when the limit is not 0 and
// the rest up to the limit might not hold the largest record of the text
// width, or when the next record would not fit in the buffer; at least one
// record is written while lines remain; the buffer holds at least
// kMaxRecordBytes. With no line left the result is 0,
// TransferLine() goes back to 1 and the buffer is not touched.
int SaveRecords(EditorState& state, const LineStore& lines, std::span<std::uint8_t> buffer, int limit);

// Stores the complete records at the start of `chunk` as lines TransferLine()
// on and returns the bytes at its end that start an incomplete record (to be
// presented again with the next chunk). Returns -1, TransferLine() back at 1,
// when a record falls beyond line_capacity. Heads and runs are unmasked in
// place. A damaged record is taken as far as it goes: cells beyond what a
// stored line holds (text_width + 1) are dropped, cells no run covers get
// attribute 0, run lengths beyond the cells are ignored. Nothing is read
// outside the record and nothing written outside the line.
int LoadRecords(EditorState& state, LineStore& lines, std::span<std::uint8_t> chunk);

// Completes a load: line_count becomes the number of lines stored, view and
// cursor go to line 1, and TransferLine() back to 1.
void FinishLoad(EditorState& state);

// The first L bytes of the text in parameter n of the running call, L read
// from parameter n + 1 and kept within 0 and the text's length.
std::span<std::uint8_t> ChunkParam(host::Runtime& rt, int n);

// C_SAVE_HEA (buffer by reference) -> 44.
void NativeSaveHeader(host::Runtime& rt);
// C_LOAD_HEA (header text) -> 44, 0 or -(text width of the file).
void NativeLoadHeader(host::Runtime& rt);
// C_SAVE_CW (line array, buffer by reference, limit) -> bytes, 0 when done.
void NativeSaveRecords(host::Runtime& rt);
// C_LOAD_CW (line array, chunk, length) -> bytes not taken, or -1.
void NativeLoadRecords(host::Runtime& rt);
// C_LOAD_INI () -> nothing.
void NativeFinishLoad(host::Runtime& rt);

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_DOCUMENT_FILE_H_
