// Text-mode windows kept as a stack over the screen.
//
// Opening a window saves the cells it covers, draws an optional frame (grown
// from the centre when animated) with a centred title, and clears its inside.
// Closing the top window puts the saved cells back; selecting a covered
// window lifts it to the top and redraws the windows above it in their new
// order. Entry 0 of the table stands for the whole screen and is never drawn
// or closed. All drawing goes through the host's terminal operations and all
// memory through the host's allocator.
#ifndef BUREAU_SCREEN_WINDOW_STACK_H_
#define BUREAU_SCREEN_WINDOW_STACK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/host.h"

namespace bureau::screen {

inline constexpr int kWindowEntries = 16;
inline constexpr std::size_t kFrameChars = 9;
// Characters of the colours text that are read.
inline constexpr std::size_t kColoursTextChars = 20;

// One entry of the window table. An entry is free while it has no
// under_buffer; an open window that is covered by another also has a
// content_buffer.
struct WindowEntry {
  WindowEntry* next = nullptr;  // the entry directly above; none for the top
  std::int16_t number = 0;
  host::HostBuffer under_buffer;    // the cells the window covers
  host::HostBuffer content_buffer;  // the window's own cells while covered
  std::array<char, kFrameChars> frame{};
  std::size_t frame_length = 0;  // 0: no frame
  std::size_t buffer_size = 0;   // bytes of one copy of the rectangle
  std::int16_t animate = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  int saved_row = 0, saved_col = 0;
  host::ColourSetting saved_colour{};

  std::string_view Frame() const { return {frame.data(), frame_length}; }
  host::ScreenRegion Region() const { return {top, left, bottom, right}; }
};

// The module state: the table and the number of the top window.
struct WindowStack {
  std::array<WindowEntry, kWindowEntries> window_table;
  std::int16_t current_window = 0;
};

// The process's window stack.
WindowStack& ActiveWindowStack(host::Runtime& rt);
// Frees every buffer and clears every entry without touching the screen;
// for tests, which start each case from an empty stack.
void ResetWindowStack(host::Runtime& rt);

// What WOPEN asks for. An empty frame means no frame; a title is shown only
// in a framed window; without colours the current colour serves for frame and
// title.
struct WindowRequest {
  int top = 0, left = 0, bottom = 0, right = 0;
  std::string_view frame;
  std::string_view title;
  bool animate = false;
  std::optional<std::string_view> colours;
};

inline constexpr int kWindowsFull = -1;
inline constexpr int kWindowRefused = 0;

// The lowest free entry number from 1 to 15, or 0 when every entry is used.
int FreeWindowEntry(host::Runtime& rt);
// Opens a window and returns its number (1 to 15); kWindowsFull when 15
// windows are open, kWindowRefused (drawing nothing) when the rectangle is
// off the screen or too small for a frame (three rows and columns). The
// cursor and colour are those before the call.
int OpenWindow(host::Runtime& rt, const WindowRequest& request);
// Closes the top window, restoring the cells under it and the cursor and
// colour of the window below; returns the new top's number, 0 when none is
// left or none was open.
int CloseWindow(host::Runtime& rt);
// Brings open window n to the top and returns n; returns the unchanged top's
// number when n is 0, already on top or not an open window.
int SelectWindow(host::Runtime& rt, int n);
// k = 1..4: first usable row, first usable column, last usable row, last
// usable column of the top window (inside the frame, when it has one); 0 for
// any other k or when no window is open.
int WindowOffset(host::Runtime& rt, int k);
// Moves the top window by rows and cols: its cells go to the new place, the
// cells under the old place come back, and the cursor moves with it. Returns
// false, changing nothing, when no window is open or the new place does not
// lie wholly on the screen.
bool MoveWindow(host::Runtime& rt, int rows, int cols);
// Closes every window at once, putting back the screen, cursor and colour of
// the time the first of them was opened. Returns 0.
int CloseAllWindows(host::Runtime& rt);

// Reads the cursor and colour into the entry, and puts them back from it
// (colour first, then cursor).
void SaveWindowState(host::Runtime& rt, WindowEntry& entry);
void RestoreWindowState(host::Runtime& rt, const WindowEntry& entry);

// The current colour changed by a colour text: letters for the foreground,
// "/", letters for the background; a foreground beginning with I swaps the
// current foreground and background, one beginning with X gives the
// foreground the background's colour. "/" in front of the foreground are
// passed over; an empty text, or one of blanks and "/" only, gives the
// current colour.
host::ColourSetting ParseColour(host::Runtime& rt, std::string_view text);
// Four bytes (red, green, blue, flags) from colour letters: R, G, B, W, U,
// "+" bright, "*" blink; other characters are passed over.
void ParseColourLetters(std::string_view part, std::uint8_t* bytes);

// The opening animation: the frame grows from the centre of the rectangle to
// its edges, about two steps per timer tick. A rectangle less than three
// cells high or wide grows along the other side only.
void ExplodeBox(host::Runtime& rt, int top, int left, int bottom, int right, std::string_view frame);
// The closing animation, the frame shrinking back to the centre, which is
// blanked at the end.
void ImplodeBox(host::Runtime& rt, int top, int left, int bottom, int right, std::string_view frame);

// The BIOS tick counter (interrupt 1Ah); none when the service fails.
std::optional<std::uint32_t> ReadTicks(host::Runtime& rt);
// Waits until the tick counter has moved on by n ticks, also across
// midnight, when the counter starts again from 0. Returns at once when the
// counter cannot be read. Between readings the tick clock pauses until its
// next tick: on the real clock the wait sleeps instead of spinning.
void WaitTicks(host::Runtime& rt, std::uint32_t n);

// The native functions.
void NativeWOpen(host::Runtime& rt);
void NativeWClose(host::Runtime& rt);
void NativeWSelect(host::Runtime& rt);
void NativeWOffMax(host::Runtime& rt);
void NativeWMove(host::Runtime& rt);
void NativeWAClose(host::Runtime& rt);

}  // namespace bureau::screen

#endif  // BUREAU_SCREEN_WINDOW_STACK_H_
