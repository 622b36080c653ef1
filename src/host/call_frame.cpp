/*
 * Enlarges a call frame's parameter storage and runs native functions on frames, directly or by
 * name.
 */
#include "host/call_frame.h"

namespace bureau::host {
void CallFrame::Grow() {
  // Capacity goes 0, 8, 16, so adding a ninth parameter invalidates references AddSlot returned
  // earlier.
  const std::size_t capacity = params_.empty() ? 8 : 2 * params_.size();
  params_.resize(capacity);
  where_.resize(capacity);
  capacity_ = static_cast<int>(capacity);
  // The own values may have moved.
  for (int k = 0; k < count_; ++k) {
    ParamSlot& p = params_[static_cast<std::size_t>(k)];
    where_[static_cast<std::size_t>(k)] = p.ref != nullptr ? p.ref : &p.own;
  }
}

Value CallNative(Runtime& rt, NativeFunction function, CallFrame& frame) {
  // Moves the result out: use the returned value afterwards, not frame.result().
  return std::move(CallNativeInPlace(rt, function, frame));
}

std::optional<Value> CallByName(Runtime& rt, std::string_view name, CallFrame& frame) {
  const NativeEntry* entry = rt.functions().Find(name);
  if (entry == nullptr) return std::nullopt;
  return CallNative(rt, entry->function, frame);
}

}  // namespace bureau::host
