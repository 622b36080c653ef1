// SCRWRITE and SCRREAD: screen rectangles to and from region files.
#include "screen/region_file.h"

#include "host/checked_params.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace bureau::screen {
namespace {

bool SameCell(const std::uint8_t* a, const std::uint8_t* b) { return a[0] == b[0] && a[1] == b[1]; }

// Writes one entry for `n` (1 to 255) copies of the cell; false when it does
// not fit.
bool PutEntry(const std::uint8_t* cell, std::size_t n, std::uint8_t* out, std::size_t capacity, std::size_t& used) {
  const bool run = n > 1 || cell[0] == kRunMark;
  const std::size_t need = run ? 4 : 2;
  if (capacity - used < need) return false;
  if (run) {
    out[used++] = kRunMark;
    out[used++] = static_cast<std::uint8_t>(n);
  }
  out[used++] = cell[0];
  out[used++] = cell[1];
  return true;
}

// The rectangle's cells, which must lie on the screen.
std::size_t CellCount(const host::ScreenRegion& r) {
  return static_cast<std::size_t>(r.bottom - r.top + 1) * static_cast<std::size_t>(r.right - r.left + 1);
}

// Closes a host file when it goes out of scope, unless Close did already.
class FileCloser {
 public:
  FileCloser(host::Runtime& rt, int handle) : rt_(rt), handle_(handle) {}
  ~FileCloser() { Close(); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

  // Closes the file now; false when the close failed (or was done before).
  bool Close() {
    if (handle_ < 0) return false;
    return host::HostFileClose(rt_, std::exchange(handle_, -1)) == 1;
  }

 private:
  host::Runtime& rt_;
  int handle_;
};

// Shows the cells of a region file whose header has been checked.
void ShowRegion(host::Runtime& rt, const std::uint8_t* file, std::size_t size) {
  const auto coordinate = [&](std::size_t k) { return static_cast<int>(static_cast<std::int8_t>(file[k])); };
  const host::ScreenRegion region{coordinate(2), coordinate(3), coordinate(4), coordinate(5)};
  std::size_t bytes = 0;
  host::HostRegionSize(rt, region, bytes);
  if (bytes == 0) return;
  // The rectangle starts as the screen shows it, so that cells the file
  // lacks stay as they are.
  host::HostBuffer cells = host::HostAllocBuffer(rt, bytes);
  host::HostSaveRegion(rt, region, cells.get());
  const std::uint8_t* data = file + kRegionHeaderBytes;
  const std::size_t data_size = size - kRegionHeaderBytes;
  if (file[1] == kRegionPlain) {
    std::memcpy(cells.get(), data, std::min(bytes, data_size - data_size % 2));
  } else {
    ExpandCells(data, data_size, cells.get(), bytes / 2);
  }
  host::HostRestoreRegion(rt, region, cells.get());
}

}  // namespace

std::size_t CompressCells(const std::uint8_t* cells, std::size_t cell_count, std::uint8_t* out,
                          std::size_t out_capacity) {
  std::size_t used = 0;
  std::size_t k = 0;
  while (k < cell_count) {
    const std::uint8_t* cell = cells + 2 * k;
    std::size_t run = 1;
    while (k + run < cell_count && SameCell(cell, cells + 2 * (k + run))) ++run;
    k += run;
    // Full entries of 255 first, leaving 1 to 255 cells for the last one.
    for (; run > 255; run -= 255) {
      if (!PutEntry(cell, 255, out, out_capacity, used)) return used;
    }
    if (!PutEntry(cell, run, out, out_capacity, used)) return used;
  }
  return used;
}

std::size_t ExpandCells(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t out_cells) {
  std::size_t written = 0;
  for (std::size_t k = 0; k < size && written < out_cells;) {
    const bool run = data[k] == kRunMark;
    const std::size_t length = run ? 4 : 2;
    if (size - k < length) break;
    const std::uint8_t* cell = data + k + length - 2;
    const std::size_t n = std::min<std::size_t>(run ? data[k + 1] : 1, out_cells - written);
    for (std::size_t c = 0; c < n; ++c, ++written) {
      out[2 * written] = cell[0];
      out[2 * written + 1] = cell[1];
    }
    k += length;
  }
  return written;
}

bool WriteRegionFile(host::Runtime& rt, const char* path, const host::ScreenRegion& region, bool plain) {
  const int max_row = std::min(host::HostMaxRow(rt), kRegionMaxCoordinate);
  const int max_col = std::min(host::HostMaxCol(rt), kRegionMaxCoordinate);
  if (region.top < 0 || region.top > region.bottom || region.bottom > max_row || region.left < 0 ||
      region.left > region.right || region.right > max_col) {
    return false;
  }
  const std::size_t cell_count = CellCount(region);
  host::HostBuffer cells = host::HostAllocBuffer(rt, cell_count * 2);
  host::HostSaveRegion(rt, region, cells.get());
  const int handle = host::HostFileCreate(rt, path, 0);
  if (handle < 0) return false;
  const std::uint8_t header[kRegionHeaderBytes] = {
      kRegionSignature, plain ? kRegionPlain : kRegionCompressed,
      static_cast<std::uint8_t>(region.top), static_cast<std::uint8_t>(region.left),
      static_cast<std::uint8_t>(region.bottom), static_cast<std::uint8_t>(region.right)};
  // Every write and the close count: a full disk takes the header and
  // nothing more, or nothing at all.
  bool written = false;
  {
    FileCloser closer(rt, handle);
    written = host::HostFileWrite(rt, handle, header, sizeof header) == sizeof header;
    if (written && plain) {
      written = host::HostFileWrite(rt, handle, cells.get(), cell_count * 2) == cell_count * 2;
    } else if (written) {
      host::HostBuffer packed = host::HostAllocBuffer(rt, MaxCompressedBytes(cell_count));
      const std::size_t bytes = CompressCells(cells.get(), cell_count, packed.get(), MaxCompressedBytes(cell_count));
      written = host::HostFileWrite(rt, handle, packed.get(), bytes) == bytes;
    }
    written = closer.Close() && written;
  }
  return written;
}

bool ReadRegionFile(host::Runtime& rt, const char* path) {
  const int handle = host::HostFileOpen(rt, path, host::kOpenRead);
  if (handle < 0) return false;
  host::HostBuffer file;
  std::size_t size = 0;
  {
    FileCloser closer(rt, handle);
    const std::int32_t end = host::HostFileSeek(rt, handle, 0, 2);
    // A file too long for a 32-bit position is longer than the limit too.
    // Anything else that cannot seek (a FIFO, a terminal) is no file to
    // read: it might never end.
    const int seek_error = host::HostFileError(rt);
    if (seek_error != 0 && seek_error != EOVERFLOW) return false;
    const std::size_t length = seek_error == EOVERFLOW ? kRegionReadLimit : static_cast<std::size_t>(std::max(end, 0));
    host::HostFileSeek(rt, handle, 0, 0);
    if (host::HostFileError(rt) != 0) return false;
    const std::size_t wanted = std::min(length, kRegionReadLimit);
    // One spare byte ends the contents with a 0 for the text case.
    file = host::HostAllocBuffer(rt, wanted + 1);
    size = host::HostFileRead(rt, handle, file.get(), wanted);
    file[size] = 0;
  }
  const bool region = size >= 2 && file[0] == kRegionSignature &&
                      (file[1] == kRegionCompressed || file[1] == kRegionPlain);
  if (!region) {
    host::HostWriteStdout(rt, reinterpret_cast<const char*>(file.get()));
  } else if (size >= kRegionHeaderBytes) {
    ShowRegion(rt, file.get(), size);
  }
  return true;
}

// ------------------------------------------------------------------ natives

void NativeScrWrite(host::Runtime& rt) {
  const int count = host::HostParamInfo(rt, 0);
  bool ok = (count == 1 || count == 5 || count == 6) && host::ParamIs(rt, 1, host::kParamText);
  for (int n = 2; ok && n <= 5 && n <= count; ++n) ok = host::ParamIs(rt, n, host::kParamNumber);
  if (ok && count == 6) ok = host::ParamIs(rt, 6, host::kParamLogical);
  if (ok) {
    host::ScreenRegion region{0, 0, host::HostMaxRow(rt), host::HostMaxCol(rt)};
    if (count >= 5) {
      region = {host::HostParamInt(rt, 2), host::HostParamInt(rt, 3), host::HostParamInt(rt, 4), host::HostParamInt(rt, 5)};
    }
    ok = WriteRegionFile(rt, host::HostParamText(rt, 1), region, count == 6 && host::HostParamLogical(rt, 6) == 1);
  }
  host::HostReturnLogical(rt, ok ? 1 : 0);
}

void NativeScrRead(host::Runtime& rt) {
  const bool ok = host::HasParams(rt, {host::kParamText}) && ReadRegionFile(rt, host::HostParamText(rt, 1));
  host::HostReturnLogical(rt, ok ? 1 : 0);
}

}  // namespace bureau::screen
