// The window stack: WOPEN, WCLOSE, WSELECT, _WOFFMAX, WMOVE and WACLOSE.
#include "screen/window_stack.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/checked_params.h"
#include "platform/interrupts.h"
#include "platform/tick_clock.h"

namespace bureau::screen {
namespace {

using host::ColourSetting;
using host::HostBuffer;
using host::ScreenRegion;

constexpr std::string_view kBlankBorder = "        ";    // 8 spaces: erases a border
// The ninth character is the fill, so drawing with this string also wipes the cells inside the
// box, while the 8-character one leaves them alone.
constexpr std::string_view kBlankFilled = "         ";   // 9 spaces: blanks a box

// Bottom of the chain. Its number stays 0, which is why current_window becomes 0 once the last
// window closes.
WindowEntry& Base(host::Runtime& rt) { return ActiveWindowStack(rt).window_table[0]; }

// n is not range-checked; callers pass 1 to kWindowEntries - 1.
WindowEntry& Entry(host::Runtime& rt, int n) { return ActiveWindowStack(rt).window_table[static_cast<std::size_t>(n)]; }

// Finds the top by following the links, not through current_window; with no window open the walk
// ends at once on the base entry.
WindowEntry& TopEntry(host::Runtime& rt) {
  WindowEntry* e = &Base(rt);
  while (e->next != nullptr) e = e->next;
  return *e;
}

// The entry directly below `top` in the chain; the base entry for itself.
WindowEntry& EntryBelow(host::Runtime& rt, const WindowEntry& top) {
  WindowEntry* e = &Base(rt);
  while (e->next != nullptr && e->next != &top) e = e->next;
  return *e;
}

// Needs buffer_size to match the entry's rectangle already: FitBaseToScreen sets it for the base
// entry, OpenWindow for the others.
HostBuffer SaveRect(host::Runtime& rt, const WindowEntry& e) {
  HostBuffer buffer = host::HostAllocBuffer(rt, e.buffer_size);
  host::HostSaveRegion(rt, e.Region(), buffer.get());
  return buffer;
}

// Assigning a fresh entry releases both buffers, and the empty under_buffer is what marks the
// entry as free again.
void ClearEntry(WindowEntry& e) { e = WindowEntry{}; }

// The first 8 frame characters: the border without its fill.
std::string_view Border(std::string_view frame) { return frame.substr(0, std::min<std::size_t>(frame.size(), 8)); }

// Steps between growths of the rows and of the columns. The shorter half
// grows every longer/shorter steps; a half of 0 has nothing to grow, and its
// period is 1 so that no division by zero can happen.
std::pair<int, int> GrowthPeriods(int half_height, int half_width) {
  if (half_height == 0 || half_width == 0) return {1, 1};
  // Halves of 5 rows and 22 columns give {4, 1}: the rows grow on every 4th step and are done at
  // step 20, the columns at step 22. Rounding down means the shorter side never finishes after the
  // longer one.
  if (half_height < half_width) return {half_width / half_height, 1};
  return {1, half_height / half_width};
}

// All four edges are inclusive. The comparison is what ends the two animation loops.
struct Rect {
  int top, left, bottom, right;
  bool operator==(const Rect&) const = default;
};

// Moves opposite edges inward by the same distance, so they meet their targets on the same step.
// Rows 2 to 6 shrink to row 4 alone; rows 2 to 7 have a half of 2 as well and shrink to rows 4 and
// 5.
Rect CentreOf(const Rect& r) {
  const int hh = (r.bottom - r.top) / 2;
  const int hw = (r.right - r.left) / 2;
  return {r.top + hh, r.left + hw, r.bottom - hh, r.right - hw};
}

void DrawBox(host::Runtime& rt, const Rect& r, std::string_view frame) { host::HostDrawBox(rt, r.top, r.left, r.bottom, r.right, frame); }

}  // namespace

WindowStack& ActiveWindowStack(host::Runtime& rt) { return rt.State<WindowStack>(); }

void ResetWindowStack(host::Runtime& rt) {
  WindowStack& s = ActiveWindowStack(rt);
  for (WindowEntry& e : s.window_table) ClearEntry(e);
  s.current_window = 0;
}

int FreeWindowEntry(host::Runtime& rt) {
  // Starts at 1 because entry 0 is the screen itself; that leaves 0 to mean that nothing is free.
  for (int i = 1; i < kWindowEntries; ++i) {
    if (!Entry(rt, i).under_buffer) return i;
  }
  return 0;
}

void SaveWindowState(host::Runtime& rt, WindowEntry& entry) {
  host::HostGetCursor(rt, entry.saved_row, entry.saved_col);
  host::HostGetColour(rt, entry.saved_colour);
}

void RestoreWindowState(host::Runtime& rt, const WindowEntry& entry) {
  host::HostSetColour(rt, entry.saved_colour);
  host::HostSetCursor(rt, entry.saved_row, entry.saved_col);
}

namespace {

// Edges are inclusive, so an unframed window may be a single cell. A frame needs a difference of 2
// each way: rows 3 to 5 leave row 4 as the inside.
bool RectangleFits(host::Runtime& rt, const Rect& r, bool framed) {
  if (r.top < 0 || r.top > r.bottom || r.bottom > host::HostMaxRow(rt)) return false;
  if (r.left < 0 || r.left > r.right || r.right > host::HostMaxCol(rt)) return false;
  return !framed || (r.bottom - r.top >= 2 && r.right - r.left >= 2);
}

// With no window open the base entry takes the whole screen, as it is now.
void FitBaseToScreen(host::Runtime& rt, WindowEntry& base) {
  base.top = 0;
  base.left = 0;
  base.bottom = host::HostMaxRow(rt);
  base.right = host::HostMaxCol(rt);
  // The size must be set before SaveRect copies the base entry. It stays fixed while windows are
  // open, because the saved screen image was taken with it.
  host::HostRegionSize(rt, base.Region(), base.buffer_size);
}

struct FrameColours {
  ColourSetting frame;
  ColourSetting title;
};

// The frame colour before the comma, the title colour after it; both the
// current colour where the text says nothing.
FrameColours ReadFrameColours(host::Runtime& rt, std::optional<std::string_view> colours) {
  FrameColours result;
  host::HostGetColour(rt, result.frame);
  result.title = result.frame;
  if (!colours) return result;
  // The cut comes before the search for the comma, so a comma beyond the limit is not seen and the
  // title keeps the current colour.
  const std::string_view text = colours->substr(0, std::min(colours->size(), kColoursTextChars));
  const std::size_t comma = text.find(',');
  // Without a comma, substr receives npos and takes the whole text. Both halves are parsed against
  // the colour in force before any drawing, so an "I" for the title swaps that colour and not the
  // frame's.
  result.frame = ParseColour(rt, text.substr(0, comma));
  if (comma != std::string_view::npos) result.title = ParseColour(rt, text.substr(comma + 1));
  return result;
}

// Draws the frame of a new window and its title, a blank either side,
// centred between the corners; the title is cut to fit.
void DrawFrameAndTitle(host::Runtime& rt, const WindowEntry& e, std::string_view title, const FrameColours& colours) {
  host::HostSetColour(rt, colours.frame);
  if (e.animate == 1) ExplodeBox(rt, e.top, e.left, e.bottom, e.right, e.Frame());
  else host::HostDrawBox(rt, e.top, e.left, e.bottom, e.right, e.Frame());
  // Between the corners lie right - left - 1 cells, and two of them go to the blanks around the
  // title. The narrowest frame would give -1, which the cast to size_t below would turn into a
  // huge length, hence the floor of 0.
  const int room = std::max(e.right - e.left - 3, 0);
  title = title.substr(0, std::min(title.size(), static_cast<std::size_t>(room)));
  if (title.empty()) return;
  const int length = static_cast<int>(title.size());
  // With left 10, right 30 and a title of 4 characters, room is 17 and col is 10 + 1 + 13 / 2 =
  // 17: blanks cover columns 17 to 22 and the title 18 to 21.
  const int col = e.left + 1 + (room - length) / 2;
  host::HostSetColour(rt, colours.title);
  host::HostRepeatChar(rt, e.top, col, ' ', length + 2);
  host::HostWriteAt(rt, e.top, col + 1, title.data(), title.size());
}

}  // namespace

// Works in three stages: refuse without side effects, save everything the new window will disturb,
// then draw and link. Drawing before the saves would put the new window's cells into the buffers
// meant to bring the old ones back.
int OpenWindow(host::Runtime& rt, const WindowRequest& request) {
  const int i = FreeWindowEntry(rt);
  if (i == 0) return kWindowsFull;
  const Rect rect{request.top, request.left, request.bottom, request.right};
  const std::string_view frame = request.frame.substr(0, std::min(request.frame.size(), kFrameChars));
  if (!RectangleFits(rt, rect, !frame.empty())) return kWindowRefused;

  WindowEntry& top = TopEntry(rt);
  // Must come before the base entry is saved, since its rectangle and buffer size are refreshed
  // here.
  if (&top == &Base(rt)) FitBaseToScreen(rt, top);
  const FrameColours colours = ReadFrameColours(rt, request.colours);
  // Kept in the entry being covered, not in the new one: CloseWindow and SelectWindow read it back
  // when that entry is on top again.
  SaveWindowState(rt, top);

  WindowEntry& entry = Entry(rt, i);
  const ScreenRegion region{rect.top, rect.left, rect.bottom, rect.right};
  std::size_t size = 0;
  host::HostRegionSize(rt, region, size);
  // Both buffers are taken before either is stored, so that a failed
  // allocation leaves the stack as it was.
  HostBuffer content = SaveRect(rt, top);
  HostBuffer under = host::HostAllocBuffer(rt, size);
  host::HostSaveRegion(rt, region, under.get());
  // The covered window's own cells. SelectWindow redraws from them, and for the base entry they
  // are the full screen that CloseAllWindows puts back.
  top.content_buffer = std::move(content);
  entry.under_buffer = std::move(under);
  entry.buffer_size = size;
  // The frame was cut to kFrameChars above, so it fits the array; frame_length tells how much of
  // the array counts.
  std::copy(frame.begin(), frame.end(), entry.frame.begin());
  entry.frame_length = frame.size();
  entry.top = rect.top;
  entry.left = rect.left;
  entry.bottom = rect.bottom;
  entry.right = rect.right;
  entry.animate = request.animate ? 1 : 0;

  Rect inside = rect;
  if (!frame.empty()) {
    DrawFrameAndTitle(rt, entry, request.title, colours);
    // Drawing the frame leaves its own colour and cursor behind. They are put back here, before
    // the inside is cleared.
    RestoreWindowState(rt, top);
    inside = {rect.top + 1, rect.left + 1, rect.bottom - 1, rect.right - 1};
  }
  // Scrolling by 0 lines blanks the whole region. Without a frame, inside is the full rectangle.
  host::HostScrollRegion(rt, inside.top, inside.left, inside.bottom, inside.right, 0);

  // The link is set on the old top, so top must have been looked up before the new entry joined
  // the chain.
  top.next = &entry;
  entry.next = nullptr;
  entry.number = static_cast<std::int16_t>(i);
  ActiveWindowStack(rt).current_window = static_cast<std::int16_t>(i);
  return i;
}

// Undoes OpenWindow for the top entry. The entry below has to be found first, because clearing the
// top loses the rectangle and buffers the earlier steps use.
int CloseWindow(host::Runtime& rt) {
  WindowStack& s = ActiveWindowStack(rt);
  if (s.current_window == 0) return 0;
  WindowEntry& top = TopEntry(rt);
  WindowEntry& below = EntryBelow(rt, top);
  // Runs while the window is still on screen; restoring the covered cells afterwards also wipes
  // whatever the animation left.
  if (top.animate == 1) ImplodeBox(rt, top.top, top.left, top.bottom, top.right, top.Frame());
  host::HostRestoreRegion(rt, top.Region(), top.under_buffer.get());
  RestoreWindowState(rt, below);
  // The entry below is the top now and its cells are live on the screen, so the stored copy would
  // only grow stale.
  below.content_buffer.reset();
  below.next = nullptr;
  ClearEntry(top);
  s.current_window = below.number;
  return s.current_window;
}

// Takes windows off the screen from the top down to n, reorders the chain, and puts them back from
// the bottom up. Windows below n are not touched.
int SelectWindow(host::Runtime& rt, int n) {
  WindowStack& s = ActiveWindowStack(rt);
  // The chain from the base entry to the top.
  std::array<WindowEntry*, kWindowEntries> chain{};
  std::size_t count = 0;
  // Index 0 is the base entry, which cannot be selected, so 0 serves as "not found".
  std::size_t at = 0;
  for (WindowEntry* e = &Base(rt); e != nullptr && count < chain.size(); e = e->next) {
    if (n != 0 && e->number == n && e != &Base(rt)) at = count;
    chain[count++] = e;
  }
  if (n == 0 || n == s.current_window || at == 0) return s.current_window;

  WindowEntry& old_top = *chain[count - 1];
  SaveWindowState(rt, old_top);
  // Every other window from n upwards got its content_buffer when it was covered; the top has none
  // until now and needs one to be redrawn.
  old_top.content_buffer = SaveRect(rt, old_top);
  // Top first, because each under_buffer holds the screen as it was just before that window was
  // laid down. The index cannot wrap below 0, since at is at least 1 here.
  for (std::size_t k = count - 1; k >= at; --k) {
    host::HostRestoreRegion(rt, chain[k]->Region(), chain[k]->under_buffer.get());
  }
  // The windows that were above n keep their order; n goes on top.
  WindowEntry* chosen = chain[at];
  // Selecting window 1 in the chain base, 1, 2, 3 gives base, 2, 3, 1.
  std::rotate(chain.begin() + static_cast<std::ptrdiff_t>(at), chain.begin() + static_cast<std::ptrdiff_t>(at) + 1,
              chain.begin() + static_cast<std::ptrdiff_t>(count));
  for (std::size_t k = at; k < count; ++k) {
    // The cells beneath a window depend on the new order, so they are saved afresh just before it
    // is drawn. The buffers can be reused because no rectangle has changed size.
    host::HostSaveRegion(rt, chain[k]->Region(), chain[k]->under_buffer.get());
    host::HostRestoreRegion(rt, chain[k]->Region(), chain[k]->content_buffer.get());
  }
  RestoreWindowState(rt, *chosen);
  // Begins one place below the chosen position, so that the entry under the moved group points at
  // its new lowest member.
  for (std::size_t k = at - 1; k + 1 < count; ++k) chain[k]->next = chain[k + 1];
  chosen->next = nullptr;
  chosen->content_buffer.reset();
  s.current_window = chosen->number;
  return n;
}

int WindowOffset(host::Runtime& rt, int k) {
  if (ActiveWindowStack(rt).current_window == 0) return 0;
  const WindowEntry& top = TopEntry(rt);
  // A frame takes one cell on each side: a framed window on rows 2 to 10 gives 3 for k = 1 and 9
  // for k = 3, an unframed one 2 and 10.
  const int f = top.frame_length > 0 ? 1 : 0;
  switch (k) {
    case 1: return top.top + f;
    case 2: return top.left + f;
    case 3: return top.bottom - f;
    case 4: return top.right - f;
    default: return 0;
  }
}

bool MoveWindow(host::Runtime& rt, int rows, int cols) {
  if (ActiveWindowStack(rt).current_window == 0) return false;
  WindowEntry& top = TopEntry(rt);
  const Rect to{top.top + rows, top.left + cols, top.bottom + rows, top.right + cols};
  // Two lower and two upper checks are enough, since the rectangle keeps its size and its opposite
  // edges keep their order.
  if (to.top < 0 || to.left < 0 || to.bottom > host::HostMaxRow(rt) || to.right > host::HostMaxCol(rt)) return false;
  // The window's cells must be copied before the old place is restored over them.
  HostBuffer contents = SaveRect(rt, top);
  host::HostRestoreRegion(rt, top.Region(), top.under_buffer.get());
  top.top = to.top;
  top.left = to.left;
  top.bottom = to.bottom;
  top.right = to.right;
  // Saved only after the old place has been restored. Where the two places overlap, an earlier
  // save would take the window's own cells for the ones beneath it.
  host::HostSaveRegion(rt, top.Region(), top.under_buffer.get());
  host::HostRestoreRegion(rt, top.Region(), contents.get());
  int row = 0, col = 0;
  host::HostGetCursor(rt, row, col);
  // Shifted by the same amounts as the window, so the cursor keeps its position relative to the
  // window's corner.
  host::HostSetCursor(rt, row + rows, col + cols);
  return true;
}

int CloseAllWindows(host::Runtime& rt) {
  WindowStack& s = ActiveWindowStack(rt);
  if (s.current_window != 0) {
    WindowEntry& base = Base(rt);
    // The base entry's copy dates from the first opening and covers the whole screen, so one
    // restore replaces closing the windows one by one. Without an open window there is no such
    // copy, hence the test above.
    host::HostRestoreRegion(rt, base.Region(), base.content_buffer.get());
    RestoreWindowState(rt, base);
  }
  ResetWindowStack(rt);
  return 0;
}

// ------------------------------------------------------------------ colours

void ParseColourLetters(std::string_view part, std::uint8_t* bytes) {
  // Starts from black without flags, so a part replaces the old colour and does not add to it:
  // "RG+" gives 255, 255, 0 and the bright flag.
  std::fill(bytes, bytes + 4, 0);
  for (const char c : part) {
    switch (c) {
      case 'R': case 'r': bytes[0] = 255; break;
      case 'G': case 'g': bytes[1] = 255; break;
      case 'B': case 'b': bytes[2] = 255; break;
      case 'W': case 'w': bytes[0] = bytes[1] = bytes[2] = 255; break;
      // Also turns blue on. The flag byte is assigned, not combined, so the last of U, "+" and "*"
      // decides it.
      case 'U': case 'u': bytes[2] = 255; bytes[3] = platform::kColourFlagUnderline; break;
      case '+': bytes[3] = platform::kColourFlagBright; break;
      case '*': bytes[3] = platform::kColourFlagBlink; break;
      default: break;
    }
  }
}

// A setting is eight bytes, four for the foreground and four for the background. Starting from the
// current colour means that a part the text leaves out stays as it is.
ColourSetting ParseColour(host::Runtime& rt, std::string_view text) {
  ColourSetting current;
  host::HostGetColour(rt, current);
  const std::size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return current;
  text.remove_prefix(start);
  // "/" in front of the foreground are passed over, as between the parts.
  text.remove_prefix(std::min(text.size(), text.find_first_not_of('/')));
  const std::size_t slash = text.find('/');
  const std::string_view fore = text.substr(0, slash);
  if (fore.empty()) return current;
  ColourSetting setting = current;
  if (fore[0] == 'I' || fore[0] == 'i') {
    // Swaps red, green and blue only; the flag bytes 3 and 7 stay with their own half. Anything
    // after the I, a background included, is ignored.
    for (std::size_t k = 0; k < 3; ++k) std::swap(setting[k], setting[k + 4]);
    return setting;
  }
  if (fore[0] == 'X' || fore[0] == 'x') {
    for (std::size_t k = 0; k < 3; ++k) setting[k] = setting[k + 4];
    return setting;
  }
  // "W/B" gives 255, 255, 255, 0 for the foreground and 0, 0, 255, 0 for the background; "W" alone
  // leaves the background bytes untouched.
  ParseColourLetters(fore, setting.data());
  if (slash != std::string_view::npos) {
    std::string_view back = text.substr(slash + 1);
    // When nothing but "/" follows, find_first_not_of returns npos and min turns that into the
    // full length, leaving an empty part.
    back.remove_prefix(std::min(back.size(), back.find_first_not_of('/')));
    if (!back.empty()) ParseColourLetters(back, setting.data() + 4);
  }
  return setting;
}

// ---------------------------------------------------------------- animation

void ExplodeBox(host::Runtime& rt, int top, int left, int bottom, int right, std::string_view frame) {
  const std::string_view border = Border(frame);
  const Rect full{top, left, bottom, right};
  Rect box = CentreOf(full);
  const auto [row_period, col_period] = GrowthPeriods(box.top - top, box.left - left);
  // Blanks the starting box with its fill. Later steps erase just their own border, and together
  // these leave the whole inside blank.
  DrawBox(rt, box, kBlankFilled);
  // Rows 5 to 15 and columns 10 to 50 have halves 5 and 20 and periods 4 and 1: the box is full
  // after 20 steps, with a one-tick wait on every second step.
  for (int s = 1; box != full; ++s) {
    DrawBox(rt, box, border);
    if (s % 2 == 0) WaitTicks(rt, 1);
    DrawBox(rt, box, kBlankBorder);
    if (s % row_period == 0) {
      // The limits hold a side that has arrived while the other still grows; without them the box
      // could overshoot and never equal full.
      box.top = std::max(box.top - 1, top);
      box.bottom = std::min(box.bottom + 1, bottom);
    }
    if (s % col_period == 0) {
      box.left = std::max(box.left - 1, left);
      box.right = std::min(box.right + 1, right);
    }
  }
  // The loop erases each border it draws and ends without drawing the full-size one.
  DrawBox(rt, box, border);
}

void ImplodeBox(host::Runtime& rt, int top, int left, int bottom, int right, std::string_view frame) {
  const std::string_view border = Border(frame);
  Rect box{top, left, bottom, right};
  const Rect centre = CentreOf(box);
  const auto [row_period, col_period] = GrowthPeriods(centre.top - top, centre.left - left);
  // The reverse order to ExplodeBox: erase the border at the old size, shrink, then draw and wait.
  // This way the old edge is gone before the smaller frame appears.
  for (int s = 1; box != centre; ++s) {
    DrawBox(rt, box, kBlankBorder);
    if (s % row_period == 0) {
      box.top = std::min(box.top + 1, centre.top);
      box.bottom = std::max(box.bottom - 1, centre.bottom);
    }
    if (s % col_period == 0) {
      box.left = std::min(box.left + 1, centre.left);
      box.right = std::max(box.right - 1, centre.right);
    }
    DrawBox(rt, box, border);
    if (s % 2 == 0) WaitTicks(rt, 1);
  }
  DrawBox(rt, centre, kBlankFilled);
}

std::optional<std::uint32_t> ReadTicks(host::Runtime& rt) {
  platform::InterruptRegisters regs;
  regs.set_ah(0);
  if (platform::CallInterrupt(rt.machine(), 0x1A, regs) != 0) return std::nullopt;
  // Function 0 returns the count in two halves, the high word in CX: CX = 1 and DX = 2 make 65538.
  return (static_cast<std::uint32_t>(regs.cx) << 16) | regs.dx;
}

void WaitTicks(host::Runtime& rt, std::uint32_t n) {
  // This reading can fall anywhere within a tick, so the first tick counted may be shorter than a
  // full one.
  const std::optional<std::uint32_t> start = ReadTicks(rt);
  if (!start) return;
  for (;;) {
    const std::optional<std::uint32_t> now = ReadTicks(rt);
    // Gives up if the counter stops answering partway, as there would be nothing left to end the
    // loop.
    if (!now) return;
    // A counter below the first reading has passed midnight (or was set
    // back): count on from 0 of the new day.
    const std::uint32_t elapsed = *now >= *start ? *now - *start : *now + (platform::kTicksPerDay - *start);
    if (elapsed >= n) return;
    // The counter moves once a tick: rather than read it again and again,
    // let the time pass until it does.
    platform::ActiveTickClock(rt.machine()).PauseUntilNextTick();
  }
}

// ------------------------------------------------------------------ natives

namespace {

using host::ParamIs;
using host::TextParam;

// Reads WOPEN's parameters by their count; none when a count or type is
// wrong.
std::optional<WindowRequest> ReadWindowRequest(host::Runtime& rt) {
  const int count = host::HostParamInfo(rt, 0);
  // Parameters 1 to 4 are the rectangle, then come frame, title, animate and colours. Optional
  // ones can be left out only from the end, so each count fixes which are present.
  if (count < 4 || count > 8) return std::nullopt;
  WindowRequest request;
  if (count >= 8) {
    if (!ParamIs(rt, 8, host::kParamText)) return std::nullopt;
    request.colours = TextParam(rt, 8);
  }
  if (count >= 7) {
    if (!ParamIs(rt, 7, host::kParamLogical)) return std::nullopt;
    request.animate = host::HostParamLogical(rt, 7) == 1;
  }
  if (count >= 6) {
    if (!ParamIs(rt, 6, host::kParamText)) return std::nullopt;
    request.title = TextParam(rt, 6);
  }
  if (count >= 5) {
    if (!ParamIs(rt, 5, host::kParamText)) return std::nullopt;
    request.frame = TextParam(rt, 5);
  }
  // The numbers are read only after all four types have been checked.
  for (int n = 1; n <= 4; ++n) {
    if (!ParamIs(rt, n, host::kParamNumber)) return std::nullopt;
  }
  request.top = host::HostParamInt(rt, 1);
  request.left = host::HostParamInt(rt, 2);
  request.bottom = host::HostParamInt(rt, 3);
  request.right = host::HostParamInt(rt, 4);
  return request;
}


}  // namespace

void NativeWOpen(host::Runtime& rt) {
  // A full table answers before the parameters are looked at.
  if (FreeWindowEntry(rt) == 0) {
    host::HostReturnInt(rt, kWindowsFull);
    return;
  }
  const std::optional<WindowRequest> request = ReadWindowRequest(rt);
  const int result = request ? OpenWindow(rt, *request) : kWindowRefused;
  // A refusal is answered as logical false, not as the number 0, so a caller can tell it from the
  // -1 of a full table and from a window number.
  if (result == kWindowRefused) host::HostReturnLogical(rt, 0);
  else host::ReturnInt16(rt, result);
}

void NativeWClose(host::Runtime& rt) { host::HostReturnInt(rt, static_cast<std::int16_t>(CloseWindow(rt))); }

void NativeWSelect(host::Runtime& rt) {
  if (!host::HasParams(rt, {host::kParamNumber})) {
    // False marks a wrong parameter list; the number 0 is a real answer, given when no window is
    // open.
    host::HostReturnLogical(rt, 0);
    return;
  }
  host::ReturnInt16(rt, SelectWindow(rt, host::HostParamInt(rt, 1)));
}

void NativeWOffMax(host::Runtime& rt) {
  if (!host::HasParams(rt, {host::kParamNumber})) {
    host::HostReturnLogical(rt, 0);
    return;
  }
  host::ReturnInt16(rt, WindowOffset(rt, host::HostParamInt(rt, 1)));
}

void NativeWMove(host::Runtime& rt) {
  // The && keeps the parameters from being read as integers unless both are numbers.
  const bool ok = host::HasParams(rt, {host::kParamNumber, host::kParamNumber}) &&
                  MoveWindow(rt, host::HostParamInt(rt, 1), host::HostParamInt(rt, 2));
  host::HostReturnLogical(rt, ok ? 1 : 0);
}

void NativeWAClose(host::Runtime& rt) { host::HostReturnInt(rt, static_cast<std::int16_t>(CloseAllWindows(rt))); }

}  // namespace bureau::screen
