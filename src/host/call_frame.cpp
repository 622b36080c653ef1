#include "host/call_frame.h"

namespace bureau::host {
namespace {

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

}  // namespace

void CallFrame::Clear() {
  for (int k = 0; k < count_; ++k) {
    params_[static_cast<std::size_t>(k)].own = Value();
    params_[static_cast<std::size_t>(k)].ref = nullptr;
  }
  count_ = 0;
  result_ = Value();
}

void CallFrame::AddValue(Value value) {
  if (static_cast<std::size_t>(count_) == params_.size()) params_.emplace_back();
  ParamSlot& p = params_[static_cast<std::size_t>(count_++)];
  p.own = std::move(value);
  p.ref = nullptr;
}

void CallFrame::AddReference(Value* target) {
  if (static_cast<std::size_t>(count_) == params_.size()) params_.emplace_back();
  ParamSlot& p = params_[static_cast<std::size_t>(count_++)];
  p.own = Value();
  p.ref = target;
}

Value* CallFrame::Param(int n) {
  if (n < 1 || n > count_) return nullptr;
  auto& p = params_[static_cast<std::size_t>(n - 1)];
  return p.ref != nullptr ? p.ref : &p.own;
}

bool CallFrame::IsByReference(int n) const {
  return n >= 1 && n <= count_ && params_[static_cast<std::size_t>(n - 1)].ref != nullptr;
}

Value* CallFrame::Slot(int n, int i) {
  Value* v = Param(n);
  if (v == nullptr || i == 0) return v;
  if (i < 0 || !v->IsArray()) return nullptr;
  auto& items = v->array()->items;
  if (static_cast<std::size_t>(i) > items.size()) return nullptr;
  return &items[static_cast<std::size_t>(i - 1)];
}

char* CallFrame::DateScratch(int n) {
  return params_[static_cast<std::size_t>(n - 1)].date_text.data();
}

Value CallNative(Runtime& rt, NativeFunction function, CallFrame& frame) {
  frame.result() = Value();
  {
    CurrentFrameScope scope(rt, &frame);
    function(rt);
  }
  return std::move(frame.result());
}

std::optional<Value> CallByName(Runtime& rt, std::string_view name, CallFrame& frame) {
  const NativeEntry* entry = rt.functions().Find(name);
  if (entry == nullptr) return std::nullopt;
  return CallNative(rt, entry->function, frame);
}

}  // namespace bureau::host
