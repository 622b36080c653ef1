// The call frame: the parameters and the result of one native call, and the
// way hosts (the command line, the script host, tests) make a call.
//
// A host fills a frame with its arguments, by value or by reference, and runs
// a native function on it with CallNative or CallByName. While the function
// runs, the frame is the runtime's current one, and the operations of host.h
// act on it.
#ifndef BUREAU_HOST_CALL_FRAME_H_
#define BUREAU_HOST_CALL_FRAME_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "host/function_table.h"
#include "host/runtime.h"
#include "host/value.h"

namespace bureau::host {

class CallFrame {
 public:
  // Removes all parameters and the result, keeping the frame's storage so
  // that a host can reuse one frame for many calls: a parameter slot, and
  // the result, keep a text buffer of up to kKeptTextBytes for the next call
  // (arrays are let go of).
  void Clear() {
    if (may_hold_) {
      for (int k = 0; k < count_; ++k) ReleaseHeld(params_[static_cast<std::size_t>(k)].own);
      may_hold_ = false;
    }
    count_ = 0;
    ReleaseHeld(result_);
  }
  static constexpr std::size_t kKeptTextBytes = 4096;

  // Adds a parameter passed by value: the frame holds the call's own copy.
  void AddValue(Value&& value) { AddSlot() = std::move(value); }
  void AddValue(const Value& value) { AddSlot() = value; }
  // Adds a parameter passed by value and returns its slot, which still holds
  // what an earlier call left there: the caller sets it (SetNumber,
  // SetText... reuse what is there; a text keeps its buffer).
  Value& AddSlot() {
    may_hold_ = true;
    return NextOwnSlot();
  }
  // Adds a parameter passed by value that holds the integer: AddSlot's slot
  // set by SetInteger, without making Clear look for what to let go of.
  void AddInteger(std::int64_t value) { NextOwnSlot().SetInteger(value); }
  // A parameter's own value was given something Clear may have to let go
  // of (an array, a text) other than through AddSlot or AddValue.
  void NoteHeld() { may_hold_ = true; }
  // Adds a parameter passed by reference: stores reach `target`, which the
  // host keeps alive until the call has returned.
  void AddReference(Value* target) {
    if (count_ == capacity_) Grow();
    params_[static_cast<std::size_t>(count_)].ref = target;
    where_[static_cast<std::size_t>(count_++)] = target;
  }

  int count() const { return count_; }
  // Parameter n (from 1), or null when fewer were passed.
  Value* Param(int n) const {
    return static_cast<unsigned>(n - 1) < static_cast<unsigned>(count_) ? where_[static_cast<std::size_t>(n - 1)]
                                                                         : nullptr;
  }
  bool IsByReference(int n) const {
    return static_cast<unsigned>(n - 1) < static_cast<unsigned>(count_) &&
           params_[static_cast<std::size_t>(n - 1)].ref != nullptr;
  }

  // Element i (from 1) of the array `v` holds, or null.
  static Value* Element(Value& v, int i) {
    if (i < 0 || !v.IsArray()) return nullptr;
    auto& items = v.array()->items;
    if (static_cast<std::size_t>(i) > items.size()) return nullptr;
    return &items[static_cast<std::size_t>(i - 1)];
  }

  // Element i (from 1) of the array in parameter n; i = 0 gives the
  // parameter itself. Null when there is no such parameter or element.
  Value* Slot(int n, int i) const {
    Value* v = Param(n);
    if (i == 0 || v == nullptr) return v;
    return Element(*v, i);
  }

  // A buffer for the date text of parameter n: valid until the call ends.
  char* DateScratch(int n) { return params_[static_cast<std::size_t>(n - 1)].date_text.data(); }

  // The result of the last call (see CallNativeInPlace).
  Value& result() { return result_; }
  // The result, for a native's result setter to fill: the call has set one.
  // What it holds is the result of an earlier call, whose storage the setter
  // may reuse (a number stays a number, a text keeps its buffer).
  Value& ResultToSet() {
    result_set_ = true;
    return result_;
  }
  // Starts and ends a call: a call that set no result has NIL.
  void BeginCall() { result_set_ = false; }
  void EndCall() {
    if (!result_set_) result_.Reset();
  }

 private:
  struct ParamSlot {
    Value own;
    Value* ref = nullptr;
    std::array<char, 9> date_text{};
  };
  Value& NextOwnSlot() {
    if (count_ == capacity_) Grow();
    ParamSlot& p = params_[static_cast<std::size_t>(count_)];
    p.ref = nullptr;
    where_[static_cast<std::size_t>(count_++)] = &p.own;
    return p.own;
  }
  // Lets go of an array and of a text too large to keep.
  static void ReleaseHeld(Value& v) {
    if (v.IsArray() || (v.IsText() && v.text().capacity() > kKeptTextBytes)) v.Reset();
  }
  // Makes room for more parameters.
  void Grow();

  std::vector<ParamSlot> params_;  // only the first count_ are in use
  std::vector<Value*> where_;      // where_[k]: parameter k + 1, its own value or the reference
  int count_ = 0;
  int capacity_ = 0;
  Value result_;
  bool result_set_ = false;
  // Whether a parameter's own value may hold an array or a large text: set
  // by AddSlot and NoteHeld, so that a call of numbers alone is cleared
  // without a look at each parameter. Own values beyond count_ never do.
  bool may_hold_ = false;
};

namespace internal {

// Makes a frame the runtime's current one for the length of a call, also when
// the call ends with a run-time error. Calls nest when a host calls from
// inside a call.
class CurrentFrameScope {
 public:
  CurrentFrameScope(Runtime& rt, CallFrame* frame) : rt_(rt), saved_(rt.frame()) { rt.set_frame(frame); }
  ~CurrentFrameScope() { rt_.set_frame(saved_); }
  CurrentFrameScope(const CurrentFrameScope&) = delete;
  CurrentFrameScope& operator=(const CurrentFrameScope&) = delete;

 private:
  Runtime& rt_;
  CallFrame* saved_;
};

}  // namespace internal

// Runs `function` against the runtime on `frame` and leaves its result in
// frame.result() (NIL when it set none), where it stays until the frame is
// cleared or runs the next call: a host that reads the result there copies
// nothing. Errors and nesting as CallNative.
inline Value& CallNativeInPlace(Runtime& rt, NativeFunction function, CallFrame& frame) {
  frame.BeginCall();
  {
    internal::CurrentFrameScope scope(rt, &frame);
    function(rt);
  }
  frame.EndCall();
  return frame.result();
}

// Runs `function` against the runtime on `frame` and returns its result (NIL
// when it set none). A run-time error of the function (HostRuntimeError)
// passes through to the caller; the frame is no longer current afterwards in
// either case. Calls nest: a call made from inside a call gets the outer
// frame back when it returns.
Value CallNative(Runtime& rt, NativeFunction function, CallFrame& frame);

// Looks the name up in the runtime's function table and calls it; nothing
// (no call made) when no function has the name.
std::optional<Value> CallByName(Runtime& rt, std::string_view name, CallFrame& frame);

}  // namespace bureau::host

#endif  // BUREAU_HOST_CALL_FRAME_H_
