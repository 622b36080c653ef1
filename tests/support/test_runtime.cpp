// The test programs' main: a fresh runtime around every test.
#include "support/test_runtime.h"

#include <gtest/gtest.h>

#include <memory>

namespace bureau::testing {
namespace {

std::unique_ptr<host::Runtime>& Current() {
  static std::unique_ptr<host::Runtime> runtime;
  return runtime;
}

// The spans don't own their entries, so each added table must outlive every later test.
std::vector<std::span<const host::NativeEntry>>& Extras() {
  static std::vector<std::span<const host::NativeEntry>> extras;
  return extras;
}

std::unique_ptr<host::Runtime> NewRuntime() {
  auto rt = std::make_unique<host::Runtime>();
  for (auto table : RoomNatives()) rt->functions().Add(table);
  for (auto table : Extras()) rt->functions().Add(table);
  return rt;
}

// The fixture is deleted before OnTestEnd runs, so a TestEditor member can still close its editor
// in this runtime.
class FreshRuntime : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { Current() = NewRuntime(); }
  void OnTestEnd(const ::testing::TestInfo&) override { Current().reset(); }
};

}  // namespace

host::Runtime& TestRuntime() {
  // The next OnTestStart replaces this runtime, along with any state suite set-up left in it.
  if (!Current()) Current() = NewRuntime();  // outside a test (suite set-up)
  return *Current();
}

void AddTestNatives(std::span<const host::NativeEntry> extra) {
  Extras().push_back(extra);
  // A live runtime was built before the push above, so it needs the table directly; with none,
  // NewRuntime takes it from Extras.
  if (Current()) Current()->functions().Add(extra);
}

}  // namespace bureau::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new bureau::testing::FreshRuntime);
  return RUN_ALL_TESTS();
}
