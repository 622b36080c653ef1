// The caller's side of the paragraph layout and the block operations: a host
// that owns the line array calls the layout and block functions by name and
// inserts and removes array elements and adjusts the line count (with
// C_SET_TEXT) exactly as their results ask. The Lua front end follows the
// same steps.
#ifndef BUREAU_DOCUMENT_LAYOUT_DRIVER_H_
#define BUREAU_DOCUMENT_LAYOUT_DRIVER_H_

#include <initializer_list>
#include <string_view>

#include "host/call_frame.h"
#include "host/function_table.h"
#include "host/runtime.h"
#include "host/value.h"
#include "editor/context.h"
#include "editor/line_store.h"

namespace bureau::document {

// Drives the layout of one document. The editor context must exist (the
// driver reads the cursor line, the text width and the line count from it);
// the array must hold every line of the document and blank elements after
// them, at least line_capacity + 1 elements in all.
class LayoutDriver {
 public:
  LayoutDriver(host::Runtime& rt, host::Value lines);

  host::Value& lines() { return lines_; }

  // After a typed character in the cursor line (its cell carries the cursor
  // mark): pulls the start of the cursor line up, or re-breaks it and pushes
  // the overflow down or pulls text up from below, until the layout settles.
  // When the line before holds no break character (a word cut hard or in
  // front of a tab), lays out from further up as after a deletion.
  void AfterTyping();

  // After a character was overwritten in the cursor line: lays out again
  // from the line before it to the end of the paragraph. The steps of
  // AfterTyping look only at the cursor's neighbourhood and miss a break
  // character overwritten at the end of the line, which joins the line's
  // last word with the first word of the next line.
  void AfterOverstrike();

  // After cells were deleted from `line`: lays out again from the line before
  // it (the first word of `line` may fit there now; further up while those
  // lines hold no break character) to the end of the paragraph.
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

  // Copies the block (l1, c1) .. (l2, c2) with C_COPY_BLO and returns it as
  // a transfer string ready for InsertBlock: the block's cells at byte
  // offset 4 x text_width, in a string of 2 x (3 x text_width + 1 +
  // block_length) bytes.
  host::Value CopyBlock(int l1, int c1, int l2, int c2);

  // Puts a transfer string from CopyBlock in at (line, col): C_MOVE_B_F,
  // then C_MOVE_B_N for line - 1 and line (line alone when line is 1) and
  // for each further line it asks for, inserting that line first; a stream
  // used up before line was refilled leaves line to be removed. Then lays
  // the filled lines out again. Returns the result of C_MOVE_B_F (-1:
  // refused, nothing changed).
  int InsertBlock(int line, int col, host::Value& transfer);

  // The rest of InsertBlock after a C_MOVE_B_F at `line` that the caller
  // made and that succeeded: fills the lines from the stream and lays them
  // out again. Returns the last line filled.
  int FillBlock(int line, host::Value& transfer);

  // Deletes the block with C_DELETE, removes the lines strictly between its
  // first and last line, and lays out again from its first line. Returns
  // C_DELETE's result (0: nothing deleted, nothing else done).
  int DeleteBlock(int l1, int c1, int l2, int c2);

  // Puts `text` in at (line, col): C_COPY_INS turns it into cells, an empty
  // line after `line` takes the overflow of C_COPY_EXC and leaves again when
  // nothing overflowed; then lays out again. Returns C_COPY_EXC's result.
  int InsertText(int line, int col, std::string_view text);

  // Lays out lines first..last, going on past last while the paragraph that
  // line last lies in goes on.
  void LayOutRange(int first, int last);

  // The lines the range first..last needs after layout minus the lines it
  // has now, counted without changing anything.
  int CountNewLines(int first, int last);

  // A blank element becomes line `at`; the lines from `at` on move down.
  void InsertLine(int at);
  // Line `at` leaves the array; the lines after it move up.
  void RemoveLine(int at);

 private:
  // Calls the layout function `name` with the line array and the numbers;
  // returns its result, 0 when it set none.
  int Call(host::NativeFunction function, std::initializer_list<int> numbers);

  // Calls `function` with the parameters set up in frame_; returns its
  // result, 0 when it set none.
  int Finish(host::NativeFunction function);
  // Starts frame_ with the line array.
  void Begin();

  // Hands the carry to the following lines from line k on.
  void PushCarry(int k);
  // Inserts line k and makes the carry that line (and further ones).
  void PlaceCarry(int k);

  // The one place where the driver changes the document's line count.
  void AdjustLineCount(int delta);
  // The first line whose layout a change in `line` can alter.
  int FirstAffectedLine(int line);
  // True when line `line` holds a break character.
  bool HasBreak(int line);
  // C_MOVE_B_N for `line`.
  int FillLine(int line, host::Value& transfer);
  // Element `line` of the array read in place; empty when there is none.
  editor::LineView View(int line) const;
  // The cell count of element `line`, 0 when there is none.
  int CellCount(int line);
  // True when line `line` ends a paragraph.
  bool EndsParagraph(int line);

  // The running editor's context, which must exist.
  editor::EditorContext& Editor();

  host::Runtime& rt_;
  host::Value lines_;
  host::CallFrame frame_;
  host::NativeFunction form_lot_, form_tex_, form_start_, form_first_, form_next_, form_last_;
  host::NativeFunction new_forf_, new_forn_;
  host::NativeFunction set_text_, copy_blo_, move_b_f_, move_b_n_, delete_, copy_ins_, copy_exc_;
};

}  // namespace bureau::document

#endif  // BUREAU_DOCUMENT_LAYOUT_DRIVER_H_
