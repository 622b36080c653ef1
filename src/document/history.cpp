// The undo history.
#include "document/history.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace bureau::document {
namespace {

const std::string& TextOf(const host::ValueList& items, int line) {
  static const std::string kNone;
  const std::size_t k = static_cast<std::size_t>(line) - 1;
  return k < items.size() && items[k].IsText() ? items[k].text() : kNone;
}

}  // namespace

void History::Begin(const host::ValueList& items, int first, int last, const DocumentState& state,
                    bool typing) {
  pending_first_ = std::max(first, 1);
  pending_last_ = last;
  pending_state_ = state;
  pending_typing_ = typing;
  // The lines go into strings kept from step to step: a typed letter
  // allocates nothing here.
  const std::size_t count = last >= pending_first_ ? static_cast<std::size_t>(last - pending_first_ + 1) : 0;
  if (scratch_.size() < count) scratch_.resize(count);
  for (std::size_t k = 0; k < count; ++k) scratch_[k].assign(TextOf(items, pending_first_ + static_cast<int>(k)));
  scratch_count_ = count;
  open_ = true;
}

void History::End(const host::ValueList& items, const DocumentState& state) {
  last_change_ = Change{};
  if (!open_) return;
  open_ = false;
  // The lines after the range kept their content and moved by the change
  // in the line count. The lines that came out the same at either end are
  // compared in place and never copied.
  const int delta = state.line_count - pending_state_.line_count;
  const std::size_t before = scratch_count_;
  const std::size_t after =
      pending_last_ + delta >= pending_first_ ? static_cast<std::size_t>(pending_last_ + delta - pending_first_ + 1) : 0;
  std::size_t front = 0;
  while (front < before && front < after &&
         scratch_[front] == TextOf(items, pending_first_ + static_cast<int>(front))) {
    ++front;
  }
  std::size_t back = 0;
  while (back < before - front && back < after - front &&
         scratch_[before - 1 - back] == TextOf(items, pending_first_ + static_cast<int>(after - 1 - back))) {
    ++back;
  }
  Step step;
  step.first = pending_first_ + static_cast<int>(front);
  step.before.reserve(before - front - back);
  for (std::size_t k = front; k < before - back; ++k) step.before.push_back(std::move(scratch_[k]));
  step.after.reserve(after - front - back);
  for (std::size_t k = front; k < after - back; ++k) {
    step.after.emplace_back(TextOf(items, pending_first_ + static_cast<int>(k)));
  }
  step.state_before = pending_state_;
  step.state_after = state;
  step.typing = pending_typing_;
  last_change_ = Change{step.first, static_cast<int>(step.before.size()), static_cast<int>(step.after.size())};
  // A step that only moved the cursor is none.
  const bool same_state = step.state_before.text_width == state.text_width &&
                          step.state_before.tab_width == state.tab_width &&
                          step.state_before.tab_stops == state.tab_stops;
  if (step.before.empty() && step.after.empty() && same_state) return;  // nothing changed
  // What could be redone is gone once something new is done.
  while (steps_.size() > done_) {
    bytes_ -= steps_.back().bytes;
    steps_.pop_back();
  }
  step.serial = ++serials_;
  if (!steps_.empty() && steps_.back().typing && step.typing) {
    Step& last = steps_.back();
    bytes_ -= last.bytes;
    const bool joined = Join(last, step);
    last.bytes = Bytes(last);
    bytes_ += last.bytes;
    if (joined) {
      Bound();
      return;
    }
  }
  step.bytes = Bytes(step);
  bytes_ += step.bytes;
  steps_.push_back(std::move(step));
  done_ = steps_.size();
  Bound();
}

void History::Trim(Step& step) {
  std::size_t front = 0;
  while (front < step.before.size() && front < step.after.size() && step.before[front] == step.after[front]) ++front;
  std::size_t back = 0;
  while (back < step.before.size() - front && back < step.after.size() - front &&
         step.before[step.before.size() - 1 - back] == step.after[step.after.size() - 1 - back]) {
    ++back;
  }
  step.before.erase(step.before.end() - static_cast<std::ptrdiff_t>(back), step.before.end());
  step.after.erase(step.after.end() - static_cast<std::ptrdiff_t>(back), step.after.end());
  step.before.erase(step.before.begin(), step.before.begin() + static_cast<std::ptrdiff_t>(front));
  step.after.erase(step.after.begin(), step.after.begin() + static_cast<std::ptrdiff_t>(front));
  step.first += static_cast<int>(front);
}

bool History::Join(Step& last, Step& next) {
  // Numbered as the document was between the two steps, `last` changed
  // [l0, l1) and `next` read [n0, n1); they must meet.
  const int l0 = last.first, l1 = last.first + static_cast<int>(last.after.size());
  const int n0 = next.first, n1 = next.first + static_cast<int>(next.before.size());
  if (n0 > l1 || l0 > n1) return false;
  if (n0 >= l0 && n1 <= l1) {
    // The common case of typing: `next` changed lines `last` had changed
    // already, whose new forms take their place.
    const auto at = last.after.begin() + (n0 - l0);
    if (next.before.size() == next.after.size()) {
      std::move(next.after.begin(), next.after.end(), at);
    } else {
      last.after.erase(at, at + (n1 - n0));
      last.after.insert(last.after.begin() + (n0 - l0), std::make_move_iterator(next.after.begin()),
                        std::make_move_iterator(next.after.end()));
    }
    last.state_after = next.state_after;
    last.serial = next.serial;
    return true;
  }
  const int u0 = std::min(l0, n0), u1 = std::max(l1, n1);
  // The lines [u0, u1) between the two steps.
  std::vector<std::string> middle;
  middle.reserve(static_cast<std::size_t>(u1 - u0));
  for (int i = u0; i < u1; ++i) {
    if (i >= n0 && i < n1) middle.push_back(next.before[static_cast<std::size_t>(i - n0)]);
    else middle.push_back(last.after[static_cast<std::size_t>(i - l0)]);
  }
  Step joined;
  joined.first = u0;
  // Before both: `last` taken back inside the middle lines.
  joined.before.assign(middle.begin(), middle.begin() + (l0 - u0));
  joined.before.insert(joined.before.end(), last.before.begin(), last.before.end());
  joined.before.insert(joined.before.end(), middle.begin() + (l1 - u0), middle.end());
  // After both: `next` made inside the middle lines.
  joined.after.assign(middle.begin(), middle.begin() + (n0 - u0));
  joined.after.insert(joined.after.end(), next.after.begin(), next.after.end());
  joined.after.insert(joined.after.end(), middle.begin() + (n1 - u0), middle.end());
  joined.state_before = last.state_before;
  joined.state_after = next.state_after;
  joined.typing = true;
  joined.serial = next.serial;
  Trim(joined);
  last = std::move(joined);
  return true;
}

void History::Replace(host::ValueList& items, int first, std::size_t count, const std::vector<std::string>& lines,
                      int line_count_after) {
  const std::size_t size = items.size();
  const std::size_t at = static_cast<std::size_t>(first) - 1;
  const std::size_t common = std::min(count, lines.size());
  for (std::size_t k = 0; k < common; ++k) items[at + k] = host::Value::Text(lines[k]);
  for (std::size_t k = common; k < lines.size(); ++k) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at + k), host::Value::Text(lines[k]));
  }
  for (std::size_t k = common; k < count; ++k) items.erase(items.begin() + static_cast<std::ptrdiff_t>(at + common));
  // The array keeps its size: blank elements past the text come and go.
  while (items.size() > size && static_cast<int>(items.size()) > line_count_after + 1) items.pop_back();
  while (items.size() < size) items.push_back(host::Value::Text(std::string()));
}

void History::EndRun() {
  if (done_ > 0) steps_[done_ - 1].typing = false;
}

bool History::Undo(host::ValueList& items, DocumentState& state) {
  if (done_ == 0) return false;
  const Step& step = steps_[--done_];
  Replace(items, step.first, step.after.size(), step.before, step.state_before.line_count);
  state = step.state_before;
  EndRun();
  return true;
}

bool History::Redo(host::ValueList& items, DocumentState& state) {
  if (done_ == steps_.size()) return false;
  const Step& step = steps_[done_++];
  Replace(items, step.first, step.before.size(), step.after, step.state_after.line_count);
  state = step.state_after;
  EndRun();
  return true;
}

void History::Clear() {
  base_serial_ = ++serials_;
  steps_.clear();
  done_ = 0;
  bytes_ = 0;
  open_ = false;
}

std::size_t History::Bytes(const Step& step) {
  std::size_t bytes = sizeof(Step);
  for (const auto& line : step.before) bytes += line.size() + sizeof(std::string);
  for (const auto& line : step.after) bytes += line.size() + sizeof(std::string);
  return bytes;
}

void History::Bound() {
  // The oldest steps go; the last one stays whatever its size.
  while (steps_.size() > 1 && done_ > 0 && (bytes_ > max_bytes_ || steps_.size() > max_steps_)) {
    bytes_ -= steps_.front().bytes;
    base_serial_ = steps_.front().serial;
    steps_.pop_front();
    --done_;
  }
}

}  // namespace bureau::document
