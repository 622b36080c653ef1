// The call frame: the parameters and the result of one native call, and the
// way hosts (the command line, the script host, tests) make a call.
//
// A host fills a frame with its arguments, by value or by reference, and runs
// a native function on it with CallNative. While the function runs, the
// frame is the current one, and the operations of host.h act on it.
#ifndef BUREAU_HOST_CALL_FRAME_H_
#define BUREAU_HOST_CALL_FRAME_H_

#include <array>
#include <cstddef>
#include <vector>

#include "host/function_table.h"
#include "host/value.h"

namespace bureau::host {

class CallFrame {
 public:
  // Removes all parameters and the result, keeping the frame's storage so
  // that a host can reuse one frame for many calls.
  void Clear();

  // Adds a parameter passed by value: the frame holds the call's own copy.
  void AddValue(Value value);
  // Adds a parameter passed by reference: stores reach `target`, which the
  // host keeps alive until the call has returned.
  void AddReference(Value* target);

  int count() const { return count_; }
  // Parameter n (from 1), or null when fewer were passed.
  Value* Param(int n);
  bool IsByReference(int n) const;

  // Element i (from 1) of the array in parameter n; i = 0 gives the
  // parameter itself. Null when there is no such parameter or element.
  Value* Slot(int n, int i);

  // A buffer for the date text of parameter n: valid until the call ends.
  char* DateScratch(int n);

  Value& result() { return result_; }

 private:
  struct ParamSlot {
    Value own;
    Value* ref = nullptr;
    std::array<char, 9> date_text{};
  };
  std::vector<ParamSlot> params_;  // only the first count_ are in use
  int count_ = 0;
  Value result_;
};

// Runs `function` on `frame` and returns its result (NIL when it set none).
// A run-time error of the function (HostRuntimeError) passes through to the
// caller; the frame is no longer current afterwards in either case.
Value CallNative(NativeFunction function, CallFrame& frame);

// The frame of the call that is running, or null.
CallFrame* CurrentFrame();

}  // namespace bureau::host

#endif  // BUREAU_HOST_CALL_FRAME_H_
