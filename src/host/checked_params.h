// Checked parameter readers: the shape checks and views the native functions
// share, built on the raw readers of host.h.
#ifndef BUREAU_HOST_CHECKED_PARAMS_H_
#define BUREAU_HOST_CHECKED_PARAMS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "host/host.h"

namespace bureau::host {

// True when parameter n carries the type bit `type` (kParamText, ...); a
// value passed by reference counts as its value's type.
inline bool ParamIs(Runtime& rt, int n, int type) {
  const Value* v = internal::SlotOf(rt, n, 0);
  return v != nullptr && (internal::KindBits(*v) & type) != 0;
}

// True when exactly these parameters were passed, parameter k carrying the
// type bit types[k - 1].
inline bool HasParams(Runtime& rt, std::initializer_list<int> types) {
  const CallFrame* frame = rt.frame();
  if (frame == nullptr) return types.size() == 0;
  if (frame->count() != static_cast<int>(types.size())) return false;
  int n = 1;
  for (int type : types) {
    if ((internal::KindBits(*frame->Param(n++)) & type) == 0) return false;
  }
  return true;
}

// HasParams for `N` numbers, and their values as HostParamInt reads them,
// in one look-up of the call.
template <std::size_t N>
inline bool IntParams(Runtime& rt, std::array<std::int16_t, N>& out) {
  const CallFrame* frame = rt.frame();
  if (frame == nullptr || frame->count() != static_cast<int>(N)) return false;
  for (std::size_t k = 0; k < N; ++k) {
    const Value& v = *frame->Param(static_cast<int>(k + 1));
    if (!v.IsNumber()) return false;
    out[k] = internal::Int16Of(v.number());
  }
  return true;
}

// HasParams for one number, and its value as HostParamLong reads it.
inline bool LongParam(Runtime& rt, std::int32_t& out) {
  const CallFrame* frame = rt.frame();
  if (frame == nullptr || frame->count() != 1 || !frame->Param(1)->IsNumber()) return false;
  out = internal::Int32Of(frame->Param(1)->number());
  return true;
}

// True when exactly `count` parameters were passed, all of type `type`.
inline bool HasParamsOf(Runtime& rt, int count, int type) {
  if (HostParamInfo(rt, 0) != count) return false;
  for (int n = 1; n <= count; ++n) {
    if (!ParamIs(rt, n, type)) return false;
  }
  return true;
}

// The bytes of the text in parameter n (element i); empty when it is no
// text. Valid until the value is stored again or the call ends.
inline std::string_view TextParam(Runtime& rt, int n, int i = 0) {
  const char* p = HostParamText(rt, n, i);
  return p != nullptr ? std::string_view(p, HostParamTextLength(rt, n, i)) : std::string_view();
}

// The 8 characters of the date in parameter n (8 blanks for the empty date
// and for anything that is no date).
inline std::string_view DateParam(Runtime& rt, int n) { return std::string_view(HostParamDate(rt, n), 8); }

// Returns an int as the host's 16-bit result.
inline void ReturnInt16(Runtime& rt, int value) { HostReturnInt(rt, static_cast<std::int16_t>(value)); }

}  // namespace bureau::host

#endif  // BUREAU_HOST_CHECKED_PARAMS_H_
