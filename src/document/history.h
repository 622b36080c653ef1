// The undo history of a Document: each step keeps the lines it changed as
// they were before and after, with the cursor, the block and the ruler, so
// that Undo puts the old lines back and Redo the new ones.
//
// A step is opened before an operation over the lines it can reach (the
// Document knows: the paragraphs around the cursor or the block, or the
// whole text), and closed after it: the lines that came out the same at
// either end are dropped, so a step keeps only what changed. A typed letter
// that follows a typed letter joins its step when their lines meet.
#ifndef BUREAU_DOCUMENT_HISTORY_H_
#define BUREAU_DOCUMENT_HISTORY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "editor/context.h"
#include "host/value.h"
#include "host/value_list.h"

namespace bureau::document {

// What a step restores besides the lines.
struct DocumentState {
  int cursor_line = 1, cursor_col = 1, top_line = 1;
  int block_start_line = 0, block_start_col = 0, block_end_line = 0, block_end_col = 0;
  bool block_shown = false, marking = false;
  int text_width = 0, tab_width = 1;
  std::array<std::uint8_t, editor::kTabStopSlots> tab_stops{};
  int line_count = 1;
};

class History {
 public:
  History(std::size_t max_bytes, std::size_t max_steps) : max_bytes_(max_bytes), max_steps_(max_steps) {}

  // Opens a step over lines first..last of `items` (numbered from 1); the
  // state is the document's before the operation. `typing`: the step may
  // join the step before it, a typed letter too.
  void Begin(const host::ValueList& items, int first, int last, const DocumentState& state, bool typing);
  // Closes the open step; `items` and `state` are the document after the
  // operation. A step that changed nothing is dropped. Clears what Redo
  // would have made again.
  void End(const host::ValueList& items, const DocumentState& state);
  // What the last End found changed: `before` lines from `first` became
  // `after` lines (both 0 when nothing changed).
  struct Change {
    int first = 0, before = 0, after = 0;
  };
  const Change& last_change() const { return last_change_; }
  bool open() const { return open_; }
  // Ends the run of typed letters: the next typed letter begins a step of
  // its own. A save calls it, so that Undo comes back to the saved text;
  // Undo and Redo end the run themselves.
  void EndRun();

  bool can_undo() const { return done_ > 0; }
  bool can_redo() const { return done_ < steps_.size(); }
  // Puts the lines of the last step back as they were into `items` and
  // returns the state to restore; false when there is no step.
  bool Undo(host::ValueList& items, DocumentState& state);
  bool Redo(host::ValueList& items, DocumentState& state);
  void Clear();

  // A number that names the document's content as the history knows it:
  // the same after an undo and redo that lead back to it.
  std::uint64_t position() const { return done_ > 0 ? steps_[done_ - 1].serial : base_serial_; }

 private:
  struct Step {
    int first = 1;  // the first line of both ranges
    std::vector<std::string> before, after;
    DocumentState state_before, state_after;
    bool typing = false;
    std::uint64_t serial = 0;
    std::size_t bytes = 0;
  };

  // Drops the lines both ends share at the front and the back.
  static void Trim(Step& step);
  // Joins `next` into `last` when their lines meet; false when they do not.
  static bool Join(Step& last, Step& next);
  // Replaces `count` lines from `first` by `lines`, keeping the array's size.
  static void Replace(host::ValueList& items, int first, std::size_t count,
                      const std::vector<std::string>& lines, int line_count_after);
  static std::size_t Bytes(const Step& step);
  void Bound();

  std::size_t max_bytes_, max_steps_;
  std::deque<Step> steps_;
  std::size_t done_ = 0;  // steps_[0 .. done_) are done; the rest can be redone
  std::size_t bytes_ = 0;
  std::uint64_t serials_ = 0;
  std::uint64_t base_serial_ = 0;  // the position with no step done
  bool open_ = false;
  // The open step: its range, the state before it, and its lines as they
  // were in scratch_[0 .. scratch_count_).
  int pending_first_ = 1, pending_last_ = 0;
  DocumentState pending_state_;
  bool pending_typing_ = false;
  std::vector<std::string> scratch_;
  std::size_t scratch_count_ = 0;
  Change last_change_;
};

}  // namespace bureau::document

#endif  // BUREAU_DOCUMENT_HISTORY_H_
