// The sizes the transfers work in: the 4,096-byte chunks the natives take
// and give, and the lines one chunk can make. A Document made only for a
// one-pass conversion needs room for one chunk's lines, not the document's.
#ifndef BUREAU_DOCUMENT_CHUNKS_H_
#define BUREAU_DOCUMENT_CHUNKS_H_

namespace bureau::document {

// The most lines a document can have: line numbers are 16-bit.
inline constexpr int kMaxDocumentLines = 32767;
// The most lines one 4,096-byte chunk of plain text can make: each line
// takes at least one byte of the chunk (a carriage return, or a character
// of a full line), and the end-of-text line follows, then one to spare.
inline constexpr int kChunkLines = 4096 + 2;
// Room enough for the lines of a chunk of prose at any usual width (a
// block of the line array); a denser chunk needs up to kChunkLines.
inline constexpr int kFirstChunkLines = 255;
// The most lines one 4,096-byte chunk of a document file can hold: each
// record takes at least its 8-byte head; one more for the end of the chunk
// (LoadDocumentAsText) and one to spare.
inline constexpr int kRecordChunkLines = 4096 / 8 + 2;

}  // namespace bureau::document

#endif  // BUREAU_DOCUMENT_CHUNKS_H_
