// Screen region files: a rectangle of screen cells kept in a file and shown
// again later.
//
// The file holds a 6-byte header, "P", the storage mode (1 compressed,
// 2 plain) and the rectangle's top, left, bottom and right as one byte each,
// and then the cells, two bytes each (character, colour), row by row. In
// compressed mode the cells are coded as entries: a run entry of 4 bytes
// (255, a count 1 to 255, a cell) for that many copies of the cell, or a
// single cell whose character is not 255. The entries end with the file.
#ifndef BUREAU_SCREEN_REGION_FILE_H_
#define BUREAU_SCREEN_REGION_FILE_H_

#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace bureau::screen {

inline constexpr std::uint8_t kRegionSignature = 'P';
inline constexpr std::uint8_t kRegionCompressed = 1;
inline constexpr std::uint8_t kRegionPlain = 2;
inline constexpr std::size_t kRegionHeaderBytes = 6;
inline constexpr std::uint8_t kRunMark = 255;
// The largest row or column the header's signed bytes hold.
inline constexpr int kRegionMaxCoordinate = 127;
// SCRREAD reads at most this many bytes of a file; the rest is left unread,
// as if the file ended there.
inline constexpr std::size_t kRegionReadLimit = 0xFFFF;

// The largest compressed size of `cells` cells: a lone cell of character 255
// takes a 4-byte run entry.
constexpr std::size_t MaxCompressedBytes(std::size_t cells) { return cells * 4; }

// Codes `cell_count` cells (2 bytes each) as compressed entries into `out`
// and returns the bytes written. Stops at the last entry that fits in
// `out_capacity`; MaxCompressedBytes always suffices.
std::size_t CompressCells(const std::uint8_t* cells, std::size_t cell_count, std::uint8_t* out,
                          std::size_t out_capacity);
// Expands compressed entries into `out`, which holds `out_cells` cells, and
// returns the cells written: never more than out_cells, and never from past
// the data's end.
std::size_t ExpandCells(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t out_cells);

// Writes the cells of the rectangle into a region file, compressed unless
// `plain`. Returns false, writing nothing, when the rectangle is not on the
// screen or beyond row or column 127, and false when the file cannot be
// created or a write or the close fails (a full disk); such a file is left
// as far as it got.
bool WriteRegionFile(host::Runtime& rt, const char* path, const host::ScreenRegion& region, bool plain);
// Reads a file and shows it: a region file's cells go back to their
// rectangle, anything else is written to standard output up to its first
// 0 byte. Returns false when the file cannot be opened, is a folder, or
// cannot seek (a FIFO, a terminal: it might never end). A region file
// with fewer cells than its rectangle shows the cells it has, from the top
// left; cells off the current screen are skipped; a rectangle whose bottom
// lies above its top or whose right lies left of its left shows nothing.
bool ReadRegionFile(host::Runtime& rt, const char* path);

void NativeScrWrite(host::Runtime& rt);
void NativeScrRead(host::Runtime& rt);

}  // namespace bureau::screen

#endif  // BUREAU_SCREEN_REGION_FILE_H_
