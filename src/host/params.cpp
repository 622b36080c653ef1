// Parameter readers, stores and result setters of the running call.
#include <cmath>
#include <cstring>

#include "host/call_frame.h"
#include "host/host.h"

namespace bureau::host {
namespace {

Value* SlotOf(Runtime& rt, int n, int i) { return internal::SlotOf(rt, n, i); }

void SetResult(Runtime& rt, Value v) {
  if (CallFrame* frame = rt.frame()) frame->ResultToSet() = std::move(v);
}

}  // namespace

namespace internal {

std::int64_t WholePartOfReal(double real) {
  const double t = std::trunc(real);
  if (!std::isfinite(t)) return 0;
  if (std::fabs(t) < 9223372036854775808.0) return static_cast<std::int64_t>(t);
  // Outside the 64-bit range only the low bits could matter; keep them by
  // reducing modulo 2^64 first.
  const double two64 = 18446744073709551616.0;
  double r = std::fmod(t, two64);
  if (r < 0) r += two64;
  if (r >= 9223372036854775808.0) return static_cast<std::int64_t>(r - two64);
  return static_cast<std::int64_t>(r);
}

}  // namespace internal

std::size_t HostParamArrayLength(Runtime& rt, int n) {
  const Value* v = SlotOf(rt, n, 0);
  return v != nullptr && v->IsArray() ? v->array()->items.size() : 0;
}

double HostParamDouble(Runtime& rt, int n, int i) {
  const Value* v = SlotOf(rt, n, i);
  return v != nullptr && v->IsNumber() ? v->number().AsReal() : 0.0;
}

int HostParamLogical(Runtime& rt, int n, int i) {
  const Value* v = SlotOf(rt, n, i);
  return v != nullptr && v->IsLogical() && v->logical() ? 1 : 0;
}

const char* HostParamDate(Runtime& rt, int n, int i) {
  static const char kBlankDate[9] = "        ";
  CallFrame* frame = rt.frame();
  const Value* v = frame != nullptr ? frame->Slot(n, i) : nullptr;
  if (v == nullptr || !v->IsDate()) return kBlankDate;
  char* out = frame->DateScratch(n);
  const auto text = v->date().Text();
  std::memcpy(out, text.data(), text.size());
  out[8] = '\0';
  return out;
}

namespace {

bool StoreText(Value* v, const void* bytes, std::size_t count) {
  if (v == nullptr) return false;
  const char* p = static_cast<const char*>(bytes);
  if (v->IsText()) {
    v->text().assign(p, count);  // reuses the text's storage
  } else {
    *v = Value::Text(std::string(p, count));
  }
  return true;
}

// A store into the parameter itself (i = 0) may leave the call's own copy
// holding a large text, which the frame lets go of when it is cleared.
void NoteStoreIntoParam(Runtime& rt, int i) {
  if (i == 0 && rt.frame() != nullptr) rt.frame()->NoteHeld();
}

}  // namespace

namespace internal {

std::span<char> ResizeText(Value* v, std::size_t length) {
  if (v == nullptr) return {};
  if (v->IsText()) {
    v->text().resize(length);  // keeps the storage when it is large enough
  } else {
    *v = Value::Text(std::string(length, '\0'));
  }
  return {v->text().data(), length};
}

}  // namespace internal

bool HostStoreText(Runtime& rt, const void* bytes, std::size_t count, int n, int i) {
  NoteStoreIntoParam(rt, i);
  return StoreText(SlotOf(rt, n, i), bytes, count);
}

bool HostPlaceStoreText(Value* place, const void* bytes, std::size_t count, int i) {
  return StoreText(internal::ElementOf(place, i), bytes, count);
}

std::span<char> HostResizeText(Runtime& rt, std::size_t length, int n, int i) {
  NoteStoreIntoParam(rt, i);
  return internal::ResizeText(SlotOf(rt, n, i), length);
}

bool HostStoreInt(Runtime& rt, std::int32_t value, int n, int i) {
  Value* v = SlotOf(rt, n, i);
  if (v == nullptr) return false;
  *v = Value::Integer(value);
  return true;
}

void HostReturnDouble(Runtime& rt, double value) { SetResult(rt, Value::Real(value)); }

void HostReturnText(Runtime& rt, const void* bytes, std::size_t count) {
  if (CallFrame* frame = rt.frame()) frame->ResultToSet().SetText(std::string_view(static_cast<const char*>(bytes), count));
}

void HostReturnDate(Runtime& rt, const char* yyyymmdd) {
  std::size_t len = 0;
  if (yyyymmdd != nullptr) {
    while (len < 8 && yyyymmdd[len] != '\0') ++len;
  }
  if (CallFrame* frame = rt.frame()) frame->ResultToSet().SetDate(Date::FromText(std::string_view(yyyymmdd, len)));
}

}  // namespace bureau::host
