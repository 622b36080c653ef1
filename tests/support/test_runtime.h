// The runtime a test runs its calls against.
//
// Every test gets a fresh runtime: it is made when the test starts and
// destroyed when it ends, so no test sees another's editor, screen, windows
// or memory counters. A test program knows the native functions of its own
// layer only (RoomNatives, defined once in each test folder), plus the test
// helpers added with AddTestNatives.
#ifndef BUREAU_TESTS_SUPPORT_TEST_RUNTIME_H_
#define BUREAU_TESTS_SUPPORT_TEST_RUNTIME_H_

#include <span>
#include <vector>

#include "host/function_table.h"
#include "host/runtime.h"

namespace bureau::testing {

// The running test's runtime.
host::Runtime& TestRuntime();

// The tables of native functions this test program calls by name.
std::vector<std::span<const host::NativeEntry>> RoomNatives();

// Adds test helpers to the running test's runtime and to every later one.
void AddTestNatives(std::span<const host::NativeEntry> extra);

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_SUPPORT_TEST_RUNTIME_H_
