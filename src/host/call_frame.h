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
