// Calling native functions by name from C++, one reused frame for many calls:
//
//   host::Caller natives(rt);
//   Value r = natives.Call("C_LOAD_CW", &lines, chunk, 4096);
//
// A pointer argument is passed by reference (stores reach the pointee, which
// the caller keeps alive during the call); a Value, an int or a text is
// passed by value.
#ifndef BUREAU_HOST_CALLER_H_
#define BUREAU_HOST_CALLER_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/call_frame.h"
#include "host/runtime.h"
#include "host/value.h"

namespace bureau::host {

class Caller {
 public:
  explicit Caller(Runtime& rt) : rt_(rt) {}

  // The function's result; nothing when no function has the name.
  template <typename... Args>
  std::optional<Value> Call(std::string_view name, Args&&... args) {
    frame_.Clear();
    (Add(std::forward<Args>(args)), ...);
    std::optional<Value> result = CallByName(rt_, name, frame_);
    frame_.Clear();
    return result;
  }

  Runtime& runtime() { return rt_; }

 private:
  void Add(Value* ref) { frame_.AddReference(ref); }
  void Add(const Value& v) { frame_.AddValue(v); }
  void Add(Value&& v) { frame_.AddValue(std::move(v)); }
  void Add(int v) { frame_.AddValue(Value::Integer(v)); }
  void Add(std::string_view v) { frame_.AddValue(Value::Text(v)); }

  Runtime& rt_;
  CallFrame frame_;
};

}  // namespace bureau::host

#endif  // BUREAU_HOST_CALLER_H_
