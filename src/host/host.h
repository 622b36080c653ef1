// The host runtime as native functions see it.
//
// A native function takes no C++ arguments. It reads its parameters, sets its
// one result, allocates memory, uses files and draws on the screen only
// through the operations declared here. They act on the call that is running
// (see call_frame.h); outside a call the parameter readers find no
// parameters and the result setters do nothing.
//
// Parameters count from 1. Where an operation takes an index i, i >= 1 selects
// element i of the array passed as parameter n, and i = 0 (the default) the
// parameter itself.
#ifndef BUREAU_HOST_HOST_H_
#define BUREAU_HOST_HOST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/call_frame.h"
#include "host/runtime.h"
#include "platform/text_screen.h"

namespace bureau::host {

// ---------------------------------------------------------------- parameters

// Type bits reported by HostParamInfo. NIL and absent parameters report 0.
inline constexpr int kParamText = 1;
inline constexpr int kParamNumber = 2;
inline constexpr int kParamLogical = 4;
inline constexpr int kParamDate = 8;
// Our own additions: an array, and a parameter passed by reference. The
// by-reference bit is added to the bits of the value the reference holds.
inline constexpr int kParamArray = 0x100;
inline constexpr int kParamByRef = 0x200;

// n = 0: the number of parameters passed. Otherwise the type bits of
// parameter n, or of element i of the array in parameter n.
inline int HostParamInfo(Runtime& rt, int n, int i = 0);

// The number of elements of the array in parameter n; 0 when it is no array.
std::size_t HostParamArrayLength(Runtime& rt, int n);

// Pointer to the bytes of a text, or null when the value is not a text.
// The bytes are followed by a NUL byte that is not part of the text. Changes
// of the same length made through the pointer reach the caller when the
// parameter was passed by reference or is an element of an array; a text
// passed by value is the call's own copy. The pointer stays valid until the
// value is stored again or the call ends.
inline char* HostParamText(Runtime& rt, int n, int i = 0);
// The length of the text in bytes; 0 when the value is not a text.
inline std::size_t HostParamTextLength(Runtime& rt, int n, int i = 0);
// HostParamText and HostParamTextLength in one look-up, for routines that
// read many elements: the bytes of the text, with a null pointer when the
// value is not a text.
inline std::span<char> HostParamTextBytes(Runtime& rt, int n, int i = 0);

// A number as a signed 16-bit value: the fraction is cut off and the integer
// keeps its low 16 bits. 0 when the value is not a number or absent (also for
// NaN and infinities).
inline std::int16_t HostParamInt(Runtime& rt, int n, int i = 0);
// A number as a signed 32-bit value, the fraction cut off and the low 32 bits
// kept; a date gives its day number (the empty date 0); anything else 0.
inline std::int32_t HostParamLong(Runtime& rt, int n, int i = 0);
// A number as a double; 0 for anything else.
double HostParamDouble(Runtime& rt, int n, int i = 0);
// A logical as 0 or 1; 0 for anything else.
int HostParamLogical(Runtime& rt, int n, int i = 0);
// The date as 8 characters YYYYMMDD (not NUL-terminated beyond them: the 9th
// byte is a NUL). The empty date, and any value that is not a date, gives 8
// blanks. The pointer stays valid until the call ends.
const char* HostParamDate(Runtime& rt, int n, int i = 0);

// Parameter n (element i) now holds a copy of the bytes as a text. Returns
// false, storing nothing, when there is no such parameter or element. A store
// into a parameter passed by value changes only the call's copy.
bool HostStoreText(Runtime& rt, const void* bytes, std::size_t count, int n, int i = 0);
// Makes parameter n (element i) a text of exactly `length` bytes, for a
// change in place: a text keeps its first bytes and is cut or filled with
// NUL bytes; any other value becomes `length` NUL bytes. Returns the bytes,
// which stay valid until the value changes; empty when there is no such
// parameter or element.
std::span<char> HostResizeText(Runtime& rt, std::size_t length, int n, int i = 0);
// For routines that reach many elements of one array parameter (a line
// array): the place of parameter n, looked up once. The place stays the same
// for the whole call, whatever value it comes to hold, and the functions on
// it act as the ones above do on (n, i), without finding the parameter again
// each time. Null when there is no such parameter; i = 0 is the parameter
// itself.
inline Value* HostParamPlace(Runtime& rt, int n);
inline std::size_t HostPlaceArrayLength(const Value* place);
inline std::span<char> HostPlaceTextBytes(Value* place, int i);
inline std::span<char> HostPlaceResizeText(Value* place, std::size_t length, int i);
bool HostPlaceStoreText(Value* place, const void* bytes, std::size_t count, int i);
// Parameter n (element i) now holds the number.
bool HostStoreInt(Runtime& rt, std::int32_t value, int n, int i = 0);

// ------------------------------------------------------------------- results

inline void HostReturnLogical(Runtime& rt, int value);
inline void HostReturnInt(Runtime& rt, std::int16_t value);
inline void HostReturnLong(Runtime& rt, std::int32_t value);
void HostReturnDouble(Runtime& rt, double value);
// The result is a copy of the bytes.
void HostReturnText(Runtime& rt, const void* bytes, std::size_t count);
// The result is the date of the 8-character text YYYYMMDD; the text is kept
// with the date and comes back to the caller unchanged.
void HostReturnDate(Runtime& rt, const char* yyyymmdd);
// As HostReturnDate, for an 8-character date text the native made itself
// and knows to be sound: eight digits, a month 1-12 and a day 1-31. The text
// is not checked again; a text that may be anything else (the empty date
// "00000000" too) goes to HostReturnDate.
inline void HostReturnSoundDate(Runtime& rt, const char* yyyymmdd);

// -------------------------------------------------------------------- memory

// The host's run-time error: the running call ends without a result and its
// caller receives the error. Thrown by HostAllocOrFail.
class HostRuntimeError : public std::runtime_error {
 public:
  HostRuntimeError(int code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

inline constexpr int kErrorMemory = 5304;

// A block of `size` bytes, or null when the memory limit would be passed or
// the system has no memory.
void* HostAlloc(Runtime& rt, std::size_t size);
// A block of `size` bytes; throws HostRuntimeError 5304 when there is none.
void* HostAllocOrFail(Runtime& rt, std::size_t size);
// Releases a block of HostAlloc or HostAllocOrFail; null is ignored.
void HostFree(void* block);

// A block freed when it goes out of scope, so that a call ended by a run-time
// error leaks nothing.
struct HostFreeDeleter {
  void operator()(void* p) const { HostFree(p); }
};
using HostBuffer = std::unique_ptr<std::uint8_t[], HostFreeDeleter>;
// HostAllocOrFail wrapped in a HostBuffer.
HostBuffer HostAllocBuffer(Runtime& rt, std::size_t size);

// The limit on the bytes held in blocks at once (nullopt: no limit), for
// testing what happens when memory is short.
void HostSetMemoryLimit(Runtime& rt, std::optional<std::size_t> bytes);
std::size_t HostMemoryInUse(Runtime& rt);
std::size_t HostBlocksInUse(Runtime& rt);

// --------------------------------------------------------------------- files

// File attributes of HostFileCreate: 0 normal, bit 0 read-only.
inline constexpr int kFileReadOnly = 1;
// Modes of HostFileOpen (low two bits).
inline constexpr int kOpenRead = 0;
inline constexpr int kOpenWrite = 1;
inline constexpr int kOpenReadWrite = 2;

// Creates or truncates a file and opens it for reading and writing; -1 on
// failure.
int HostFileCreate(Runtime& rt, const char* path, int attributes);
// Opens an existing file; -1 on failure, and for a folder (EISDIR). Neither
// open waits: a FIFO opened for reading without a writer opens at once (and
// reads as empty), one opened for writing without a reader fails (ENXIO).
int HostFileOpen(Runtime& rt, const char* path, int mode);
// Bytes moved; 0 on failure.
std::size_t HostFileRead(Runtime& rt, int handle, void* buffer, std::size_t count);
std::size_t HostFileWrite(Runtime& rt, int handle, const void* buffer, std::size_t count);
// New position from the start; 0 on failure. Origin 0 start, 1 current,
// 2 end. A position beyond 32 bits fails with EOVERFLOW, though the file's
// position has moved there; a FIFO or terminal cannot seek (ESPIPE).
std::int32_t HostFileSeek(Runtime& rt, int handle, std::int32_t offset, int origin);
// 1 when closed, 0 on failure.
int HostFileClose(Runtime& rt, int handle);
// The system's error code of the last file operation, 0 when it succeeded.
int HostFileError(Runtime& rt);

// ------------------------------------------------------------------ terminal

using platform::ColourSetting;

// A screen rectangle, rows and columns from 0, edges included.
struct ScreenRegion {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

void HostScreenSize(Runtime& rt, int& rows, int& cols);
int HostMaxRow(Runtime& rt);
int HostMaxCol(Runtime& rt);
void HostGetCursor(Runtime& rt, int& row, int& col);
void HostSetCursor(Runtime& rt, int row, int col);
void HostGetColour(Runtime& rt, ColourSetting& setting);
void HostSetColour(Runtime& rt, const ColourSetting& setting);
// Writes count bytes from (row, col) in the current colour and leaves the
// cursor behind them. The text does not wrap: what falls off the row is cut.
void HostWriteAt(Runtime& rt, int row, int col, const char* text, std::size_t count);
// Writes count copies of the character from (row, col), cut at the row's end.
void HostRepeatChar(Runtime& rt, int row, int col, char character, int count);
// Scrolls the region up by `lines` (down when negative), filling with blanks
// in the current colour; 0 lines, or as many as the region has rows, clears
// it.
void HostScrollRegion(Runtime& rt, int top, int left, int bottom, int right, int lines);
// Draws a box with the frame characters: top-left, top, top-right, right,
// bottom-right, bottom, bottom-left, left, and an optional ninth that fills
// the inside. The cursor ends at (top + 1, left + 1).
void HostDrawBox(Runtime& rt, int top, int left, int bottom, int right, std::string_view frame);
// The bytes a saved copy of the region takes: rows x columns x 2. An
// inverted region (bottom < top or right < left) takes 0.
void HostRegionSize(Runtime& rt, const ScreenRegion& region, std::size_t& bytes);
// Copies the region's cells (character, colour) row by row into the buffer.
// Cells outside the screen read as a blank in colour 7.
void HostSaveRegion(Runtime& rt, const ScreenRegion& region, void* buffer);
// Puts cells saved by HostSaveRegion back; cells outside the screen are
// skipped.
void HostRestoreRegion(Runtime& rt, const ScreenRegion& region, const void* buffer);
// Writes the NUL-terminated text to standard output: the runtime's
// standard_output() stream when a host set one, else the process's.
void HostWriteStdout(Runtime& rt, const char* text);

// ------------------------------------------------------ inline definitions
// The readers and setters every native calls, inline: a call's own work is
// often a few instructions (a date to a day number), and the host's part
// must not outweigh it.

namespace internal {

// Type bits of each Value::Kind, in the order of the enumeration.
inline constexpr int kKindBits[] = {0, kParamText, kParamNumber, kParamLogical, kParamDate, kParamArray};

inline Value* SlotOf(Runtime& rt, int n, int i) {
  CallFrame* frame = rt.frame();
  return frame != nullptr ? frame->Slot(n, i) : nullptr;
}

inline Value* ElementOf(Value* place, int i) {
  if (place == nullptr || i == 0) return place;
  return CallFrame::Element(*place, i);
}

// The integer part of a real number, wrapped to 64 bits; 0 for NaN and
// infinities.
std::int64_t WholePartOfReal(double real);

inline std::int64_t WholePart(const Number& num) { return num.is_integer ? num.integer : WholePartOfReal(num.real); }

// A number as HostParamInt and HostParamLong read it.
inline std::int16_t Int16Of(const Number& num) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(WholePart(num)));
}
inline std::int32_t Int32Of(const Number& num) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(WholePart(num)));
}

// The type bits of a value, without the by-reference bit.
inline int KindBits(const Value& v) { return kKindBits[static_cast<int>(v.kind())]; }

inline void SetResultNumber(Runtime& rt, std::int64_t value) {
  if (CallFrame* frame = rt.frame()) frame->ResultToSet().SetInteger(value);
}

}  // namespace internal

inline int HostParamInfo(Runtime& rt, int n, int i) {
  CallFrame* frame = rt.frame();
  if (frame == nullptr) return 0;
  if (n == 0) return frame->count();
  const Value* v = frame->Slot(n, i);
  if (v == nullptr) return 0;
  int bits = internal::KindBits(*v);
  if (i == 0 && frame->IsByReference(n)) bits |= kParamByRef;
  return bits;
}

inline char* HostParamText(Runtime& rt, int n, int i) {
  Value* v = internal::SlotOf(rt, n, i);
  return v != nullptr && v->IsText() ? v->text().data() : nullptr;
}

inline std::size_t HostParamTextLength(Runtime& rt, int n, int i) {
  const Value* v = internal::SlotOf(rt, n, i);
  return v != nullptr && v->IsText() ? v->text().size() : 0;
}

inline std::span<char> HostParamTextBytes(Runtime& rt, int n, int i) {
  Value* v = internal::SlotOf(rt, n, i);
  if (v == nullptr || !v->IsText()) return {};
  return {v->text().data(), v->text().size()};
}

inline Value* HostParamPlace(Runtime& rt, int n) {
  CallFrame* frame = rt.frame();
  if (frame == nullptr) return nullptr;
  // What is stored through the place may leave the call's own copy holding
  // a large text: the frame looks at its parameters when it is cleared.
  frame->NoteHeld();
  return frame->Param(n);
}

inline std::size_t HostPlaceArrayLength(const Value* place) {
  return place != nullptr && place->IsArray() ? place->array()->items.size() : 0;
}

inline std::span<char> HostPlaceTextBytes(Value* place, int i) {
  Value* v = internal::ElementOf(place, i);
  if (v == nullptr || !v->IsText()) return {};
  return {v->text().data(), v->text().size()};
}

namespace internal {
std::span<char> ResizeText(Value* v, std::size_t length);
}  // namespace internal

inline std::span<char> HostPlaceResizeText(Value* place, std::size_t length, int i) {
  Value* v = internal::ElementOf(place, i);
  // A line loaded over a line of the same length, the common case, needs
  // no more than the look-up.
  if (v != nullptr && v->IsText() && v->text().size() == length) return {v->text().data(), length};
  return internal::ResizeText(v, length);
}

inline std::int16_t HostParamInt(Runtime& rt, int n, int i) {
  const Value* v = internal::SlotOf(rt, n, i);
  if (v == nullptr || !v->IsNumber()) return 0;
  return internal::Int16Of(v->number());
}

inline std::int32_t HostParamLong(Runtime& rt, int n, int i) {
  const Value* v = internal::SlotOf(rt, n, i);
  if (v == nullptr) return 0;
  if (v->IsDate()) return v->date().DayNumber();
  if (!v->IsNumber()) return 0;
  return internal::Int32Of(v->number());
}

inline void HostReturnLogical(Runtime& rt, int value) {
  if (CallFrame* frame = rt.frame()) frame->ResultToSet() = Value::Logical(value != 0);
}
inline void HostReturnInt(Runtime& rt, std::int16_t value) { internal::SetResultNumber(rt, value); }
inline void HostReturnLong(Runtime& rt, std::int32_t value) { internal::SetResultNumber(rt, value); }
inline void HostReturnSoundDate(Runtime& rt, const char* yyyymmdd) {
  if (CallFrame* frame = rt.frame()) frame->ResultToSet().SetSoundDateText(yyyymmdd);
}

}  // namespace bureau::host

#endif  // BUREAU_HOST_HOST_H_
