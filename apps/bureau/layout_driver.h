// The caller's side of the paragraph layout: a host that owns the line array
// calls the layout functions by name and inserts and removes array elements
// and adjusts the line count exactly as their results ask. The Lua front end
// follows the same steps.
#ifndef BUREAU_APP_LAYOUT_DRIVER_H_
#define BUREAU_APP_LAYOUT_DRIVER_H_

#include <initializer_list>

#include "host/call_frame.h"
#include "host/function_table.h"
#include "host/value.h"

namespace bureau::app {

// Drives the layout of one document. The editor context must exist (the
// driver reads the cursor line, the text width and the line count from it);
// the array must hold every line of the document and blank elements after
// them, at least line_capacity + 1 elements in all.
class LayoutDriver {
 public:
  explicit LayoutDriver(host::Value lines);

  host::Value& lines() { return lines_; }

  // After a typed character in the cursor line (its cell carries the cursor
  // mark): pulls the start of the cursor line up, or re-breaks it and pushes
  // the overflow down or pulls text up from below, until the layout settles.
  void AfterTyping();

  // After cells were deleted from `line`: lays out again from the line before
  // it (the first word of `line` may fit there now) to the end of the
  // paragraph.
  void AfterDeletion(int line);

  // After cells were put into lines first..last (a block insertion): lays
  // out again from the line before first to the end of the paragraph that
  // line last lies in.
  void AfterBlockInsertion(int first, int last);

  // Changes the alignment of lines first..last (whole paragraphs) and lays
  // them out again: marks the cursor, keeps the old alignment of each line
  // for taking the change back, and returns the change in the number of
  // lines that was counted beforehand.
  int ChangeFormat(int first, int last, int alignment);

  // Lays out lines first..last, going on past last while the paragraph that
  // line last lies in goes on.
  void LayOutRange(int first, int last);

  // The lines the range first..last needs after layout minus the lines it
  // has now, counted without changing anything.
  int CountNewLines(int first, int last);

 private:
  // Calls the layout function `name` with the line array and the numbers;
  // returns its result, 0 when it set none.
  int Call(host::NativeFunction function, std::initializer_list<int> numbers);

  // Hands the carry to the following lines from line k on.
  void PushCarry(int k);
  // Inserts line k and makes the carry that line (and further ones).
  void PlaceCarry(int k);

  // A blank element becomes line `at`; the lines from `at` on move down.
  void InsertLine(int at);
  // Line `at` leaves the array; the lines after it move up.
  void RemoveLine(int at);
  // The one place where the driver changes the document's line count.
  void AdjustLineCount(int delta);
  // True when line `line` ends a paragraph.
  bool EndsParagraph(int line);

  host::Value lines_;
  host::CallFrame frame_;
  host::NativeFunction form_lot_, form_tex_, form_start_, form_first_, form_next_, form_last_;
  host::NativeFunction new_forf_, new_forn_;
};

}  // namespace bureau::app

#endif  // BUREAU_APP_LAYOUT_DRIVER_H_
