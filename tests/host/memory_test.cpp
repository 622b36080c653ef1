// Host memory: the limit, error 5304, and that nothing leaks when a call ends
// with the error.
#include <gtest/gtest.h>

#include "support/native_call.h"

namespace bureau::host {
namespace {

// Takes two buffers of HostParamInt(rt, 1) bytes each; the second may fail.
void TestTwoBuffers(host::Runtime& rt) {
  const auto size = static_cast<std::size_t>(HostParamLong(rt, 1));
  HostBuffer first = HostAllocBuffer(rt, size);
  // If this one fails, the error leaves as an exception and first gives its block back while the
  // stack unwinds.
  HostBuffer second = HostAllocBuffer(rt, size);
  first[0] = second[0] = 1;
  HostReturnLogical(rt, 1);
}

const NativeEntry kMemoryNatives[] = {{"T_TWOBUF", TestTwoBuffers}};

class HostMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::AddTestNatives(kMemoryNatives); }
  // The limit belongs to the shared runtime, so it is taken off after each test; otherwise the
  // next one would run under it.
  void TearDown() override { HostSetMemoryLimit(testing::TestRuntime(), std::nullopt); }
};

TEST_F(HostMemory, LimitRefusesBlocksThatWouldPassIt) {
  HostSetMemoryLimit(testing::TestRuntime(), 100);
  void* a = HostAlloc(testing::TestRuntime(), 60);
  ASSERT_NE(a, nullptr);
  // The limit itself may be reached but not passed: 60 + 41 = 101 is refused, while 60 + 40 = 100
  // fits.
  EXPECT_EQ(HostAlloc(testing::TestRuntime(), 41), nullptr);
  void* b = HostAlloc(testing::TestRuntime(), 40);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(HostMemoryInUse(testing::TestRuntime()), 100u);
  HostFree(a);
  HostFree(b);
  HostFree(nullptr);
  EXPECT_EQ(HostMemoryInUse(testing::TestRuntime()), 0u);
  EXPECT_EQ(HostAlloc(testing::TestRuntime(), static_cast<std::size_t>(-1)), nullptr);  // never wraps around the limit
}

TEST_F(HostMemory, AllocOrFailEndsTheCallWith5304AndLeaksNothing) {
  const std::size_t blocks_before = HostBlocksInUse(testing::TestRuntime());
  // Room for one buffer of 100 bytes but not for two, so the first is already held when the second
  // is refused.
  HostSetMemoryLimit(testing::TestRuntime(), 150);
  try {
    testing::CallFn("T_TWOBUF", {100});
    FAIL() << "expected the run-time error";
  } catch (const HostRuntimeError& e) {
    EXPECT_EQ(e.code(), kErrorMemory);
    EXPECT_NE(std::string(e.what()).find("5304"), std::string::npos);
  }
  EXPECT_EQ(HostBlocksInUse(testing::TestRuntime()), blocks_before);
  // 50 + 50 = 100 fits under the same limit of 150, but only if the failed call's 100 bytes no
  // longer count.
  EXPECT_TRUE(testing::CallFn("T_TWOBUF", {50}).logical());
  EXPECT_EQ(HostBlocksInUse(testing::TestRuntime()), blocks_before);
}

}  // namespace
}  // namespace bureau::host
