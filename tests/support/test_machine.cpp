// The platform test program's main: a fresh machine around every test.
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <memory>

namespace bureau::testing {
namespace {

// Holds null between tests. As a function-local static it is built on first use.
std::unique_ptr<platform::Machine>& Current() {
  static std::unique_ptr<platform::Machine> machine;
  return machine;
}

// GoogleTest builds the fixture after OnTestStart and deletes it before OnTestEnd, so fixture
// constructors and destructors can use the machine.
class FreshMachine : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { Current() = std::make_unique<platform::Machine>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { Current().reset(); }
};

}  // namespace

platform::Machine& TestMachine() {
  // A machine made here during suite set-up is replaced when the next test starts, so don't keep
  // references to it.
  if (!Current()) Current() = std::make_unique<platform::Machine>();
  return *Current();
}

}  // namespace bureau::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new bureau::testing::FreshMachine);
  return RUN_ALL_TESTS();
}
