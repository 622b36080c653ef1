// Calling native functions from tests the way a host does.
#ifndef BUREAU_TESTS_SUPPORT_NATIVE_CALL_H_
#define BUREAU_TESTS_SUPPORT_NATIVE_CALL_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "host/call_frame.h"
#include "host/function_table.h"
#include "host/host.h"
#include "host/value.h"
#include "support/test_runtime.h"

namespace bureau::testing {

// One argument: a value passed by value, or a reference to a test's value.
struct Arg {
  Arg(host::Value v) : value(std::move(v)) {}  // NOLINT: implicit by design
  Arg(int v) : value(host::Value::Integer(v)) {}  // NOLINT
  Arg(double v) : value(host::Value::Real(v)) {}  // NOLINT
  Arg(bool v) : value(host::Value::Logical(v)) {}  // NOLINT
  Arg(const char* v) : value(host::Value::Text(v)) {}  // NOLINT
  Arg(std::string v) : value(host::Value::Text(std::move(v))) {}  // NOLINT
  static Arg Ref(host::Value& target) {
    Arg a{host::Value()};
    a.ref = &target;
    return a;
  }
  host::Value value;
  host::Value* ref = nullptr;
};

// Calls the function registered under `name` with the arguments on the
// test's runtime and returns its result. Fails the test when no function has the name. A run-time error
// passes through as host::HostRuntimeError.
inline host::Value CallFn(std::string_view name, std::initializer_list<Arg> args = {}) {
  host::CallFrame frame;
  for (const Arg& a : args) {
    if (a.ref != nullptr) frame.AddReference(a.ref);
    else frame.AddValue(a.value);
  }
  std::optional<host::Value> result = host::CallByName(TestRuntime(), name, frame);
  if (!result) {
    ADD_FAILURE() << "no native function " << name;
    return host::Value();
  }
  return std::move(*result);
}

inline host::Value Int(std::int64_t v) { return host::Value::Integer(v); }
inline host::Value Real(double v) { return host::Value::Real(v); }
inline host::Value Text(std::string_view v) { return host::Value::Text(v); }
inline host::Value Logical(bool v) { return host::Value::Logical(v); }
inline host::Value DateText(std::string_view yyyymmdd) {
  return host::Value::OfDate(host::Date::FromText(yyyymmdd));
}
inline host::Value Nil() { return host::Value(); }

// The result as an integer; fails the test when it is no number.
inline std::int64_t AsInt(const host::Value& v) {
  if (!v.IsNumber()) {
    ADD_FAILURE() << "result is not a number";
    return 0;
  }
  return v.number().is_integer ? v.number().integer : static_cast<std::int64_t>(v.number().real);
}

// True when the result is the logical false (the answer to wrong parameters).
inline bool IsFalse(const host::Value& v) { return v.IsLogical() && !v.logical(); }

// The date text of a date result (8 characters); fails when it is no date.
inline std::string AsDateText(const host::Value& v) {
  if (!v.IsDate()) {
    ADD_FAILURE() << "result is not a date";
    return {};
  }
  const auto t = v.date().Text();
  return std::string(t.data(), t.size());
}

// A short description of a value for SCOPED_TRACE.
inline std::string FormatForTrace(const host::Value& v) {
  switch (v.kind()) {
    case host::Value::Kind::kNil: return "NIL";
    case host::Value::Kind::kText: return "text \"" + v.text() + "\"";
    case host::Value::Kind::kNumber:
      return v.number().is_integer ? "integer " + std::to_string(v.number().integer)
                                   : "real " + std::to_string(v.number().real);
    case host::Value::Kind::kLogical: return v.logical() ? ".T." : ".F.";
    case host::Value::Kind::kDate: {
      const auto t = v.date().Text();
      return "date " + std::string(t.data(), t.size());
    }
    case host::Value::Kind::kArray: return "array of " + std::to_string(v.array()->items.size());
  }
  return "?";
}

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_SUPPORT_NATIVE_CALL_H_
