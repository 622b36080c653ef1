// Exchanging documents with other programs as plain text: one byte per
// character, CR LF line ends, no attributes.
//
// Export writes the characters of every line followed by a line end: only LF
// after a line that ends with its own CR (a hard line end), CR LF after a
// line the layout broke, nothing after the last line, whose end-of-text mark
// is not written. So soft breaks come back as hard line ends.
//
// Import breaks the text into lines of at most text_width columns with
// FitLine. A CR ends a line (an LF right after it belongs to it); every other
// byte, a lone LF, tab and NUL included, becomes a character with attribute
// 0. The text's end adds the end-of-text mark, on a line of its own when the
// text ends with a line end.
//
// Both move the transfer line shared with the document file.
#ifndef BUREAU_EDITOR_PLAIN_TEXT_H_
#define BUREAU_EDITOR_PLAIN_TEXT_H_

#include <cstdint>
#include <span>

#include "editor/context.h"
#include "editor/document_file.h"
#include "host/function_table.h"

namespace bureau::editor {

// Both work on the context of `state`, which must exist, and move its
// transfer_line (TransferLine() for the runtime's state).
//
// Writes the text of lines TransferLine() on into `buffer` (at least 257
// bytes) and returns the bytes written. Stops after the last line, when the
// limit is not 0 and a further line of the text width might not fit under
// it, or when the next line would not fit in the buffer. A result of 0 always
// means the export is complete and leaves TransferLine() at 1: the call that
// handles nothing but an empty last line (the end-of-text mark alone) ends
// the export itself, so it can be told from no other 0. A last line that
// lacks its end-of-text mark is written whole.
int SaveText(EditorState& state, const LineStore& lines, std::span<std::uint8_t> buffer, int limit);

// Turns the chunk into lines from TransferLine() on. A chunk of exactly
// kTransferBufferBytes is taken to be followed by more: the result is then
// the count of bytes at its end (from the start of a line that might not be
// whole) to present again with the next chunk. A shorter chunk is the last;
// the result is then 0 once the end-of-text mark is placed. -1, with
// TransferLine() back at 1, when the text needs more than line_capacity
// lines. A CR in the last byte of a full chunk is left for the next chunk
// too, so that a CR LF pair split between chunks stays one line end.
int LoadText(EditorState& state, LineStore& lines, std::span<const std::uint8_t> chunk);

// C_SAVE_ASC (line array, buffer by reference, limit) -> bytes, 0 when done.
void NativeSaveText(host::Runtime& rt);
// C_LOAD_ASC (line array, chunk, length) -> bytes not taken, 0, or -1.
void NativeLoadText(host::Runtime& rt);

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_PLAIN_TEXT_H_
