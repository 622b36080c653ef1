// Parameter readers, stores and result setters of the running call.
#include <cmath>
#include <cstring>

#include "host/call_frame.h"
#include "host/host.h"

namespace bureau::host {
namespace {

Value* SlotOf(Runtime& rt, int n, int i) {
  CallFrame* frame = rt.frame();
  return frame != nullptr ? frame->Slot(n, i) : nullptr;
}

int TypeBits(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kText: return kParamText;
    case Value::Kind::kNumber: return kParamNumber;
    case Value::Kind::kLogical: return kParamLogical;
    case Value::Kind::kDate: return kParamDate;
    case Value::Kind::kArray: return kParamArray;
    case Value::Kind::kNil: return 0;
  }
  return 0;
}

// The integer part of a number, wrapped to 64 bits; 0 for NaN and infinities.
std::int64_t WholePart(const Number& num) {
  if (num.is_integer) return num.integer;
  const double t = std::trunc(num.real);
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

void SetResult(Runtime& rt, Value v) {
  if (CallFrame* frame = rt.frame()) frame->result() = std::move(v);
}

}  // namespace

int HostParamInfo(Runtime& rt, int n, int i) {
  CallFrame* frame = rt.frame();
  if (frame == nullptr) return 0;
  if (n == 0) return frame->count();
  const Value* v = frame->Slot(n, i);
  if (v == nullptr) return 0;
  int bits = TypeBits(*v);
  if (i == 0 && frame->IsByReference(n)) bits |= kParamByRef;
  return bits;
}

std::size_t HostParamArrayLength(Runtime& rt, int n) {
  const Value* v = SlotOf(rt, n, 0);
  return v != nullptr && v->IsArray() ? v->array()->items.size() : 0;
}

char* HostParamText(Runtime& rt, int n, int i) {
  Value* v = SlotOf(rt, n, i);
  return v != nullptr && v->IsText() ? v->text().data() : nullptr;
}

std::size_t HostParamTextLength(Runtime& rt, int n, int i) {
  const Value* v = SlotOf(rt, n, i);
  return v != nullptr && v->IsText() ? v->text().size() : 0;
}

std::span<char> HostParamTextBytes(Runtime& rt, int n, int i) {
  Value* v = SlotOf(rt, n, i);
  if (v == nullptr || !v->IsText()) return {};
  return {v->text().data(), v->text().size()};
}

std::int16_t HostParamInt(Runtime& rt, int n, int i) {
  const Value* v = SlotOf(rt, n, i);
  if (v == nullptr || !v->IsNumber()) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(WholePart(v->number())));
}

std::int32_t HostParamLong(Runtime& rt, int n, int i) {
  const Value* v = SlotOf(rt, n, i);
  if (v == nullptr) return 0;
  if (v->IsDate()) return v->date().day;
  if (!v->IsNumber()) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(WholePart(v->number())));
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

bool HostStoreText(Runtime& rt, const void* bytes, std::size_t count, int n, int i) {
  Value* v = SlotOf(rt, n, i);
  if (v == nullptr) return false;
  const char* p = static_cast<const char*>(bytes);
  if (v->IsText()) {
    v->text().assign(p, count);  // reuses the text's storage
  } else {
    *v = Value::Text(std::string(p, count));
  }
  return true;
}

bool HostStoreInt(Runtime& rt, std::int32_t value, int n, int i) {
  Value* v = SlotOf(rt, n, i);
  if (v == nullptr) return false;
  *v = Value::Integer(value);
  return true;
}

void HostReturnLogical(Runtime& rt, int value) { SetResult(rt, Value::Logical(value != 0)); }
void HostReturnInt(Runtime& rt, std::int16_t value) { SetResult(rt, Value::Integer(value)); }
void HostReturnLong(Runtime& rt, std::int32_t value) { SetResult(rt, Value::Integer(value)); }
void HostReturnDouble(Runtime& rt, double value) { SetResult(rt, Value::Real(value)); }

void HostReturnText(Runtime& rt, const void* bytes, std::size_t count) {
  SetResult(rt, Value::Text(std::string(static_cast<const char*>(bytes), count)));
}

void HostReturnDate(Runtime& rt, const char* yyyymmdd) {
  const std::size_t len = yyyymmdd != nullptr ? strnlen(yyyymmdd, 8) : 0;
  SetResult(rt, Value::OfDate(Date::FromText(std::string_view(yyyymmdd != nullptr ? yyyymmdd : "", len))));
}

}  // namespace bureau::host
