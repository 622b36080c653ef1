// The emulated time-of-day service over a simulated clock.
#include <gtest/gtest.h>

#include <chrono>

#include "support/test_machine.h"

#include "platform/interrupts.h"
#include "platform/tick_clock.h"

namespace bureau::platform {
namespace {

// Checks the tick counter of interrupt 1Ah and the steady clock. ReadCounter issues function 0 on
// the shared test machine; the first test puts a simulated clock under that machine for its own
// scope, so it can choose the exact tick, while the last two watch a real SteadyTickClock run.
InterruptRegisters ReadCounter(int& carry) {
  InterruptRegisters regs;
  regs.ax = 0x0000;
  carry = CallInterrupt(testing::TestMachine(), 0x1A, regs);
  return regs;
}

TEST(ClockBios, CounterSplitsIntoCxDxAndFlagsMidnightOnce) {
  // The last tick of the day, 0x1800AF, has to come back as CX 0x0018 and DX 0x00AF.
  SimulatedTickClock clock(kTicksPerDay - 1);
  ScopedTickClock scope(testing::TestMachine(), &clock);
  int carry = 0;
  InterruptRegisters regs = ReadCounter(carry);
  EXPECT_EQ(carry, 0);
  EXPECT_EQ(regs.cx, 0x0018);
  EXPECT_EQ(regs.dx, 0x00AF);
  EXPECT_EQ(regs.al(), 0);

  clock.Advance(3);  // past midnight: the counter starts again from 0
  regs = ReadCounter(carry);
  EXPECT_EQ((regs.cx << 16) | regs.dx, 2);
  EXPECT_EQ(regs.al(), 1);
  regs = ReadCounter(carry);  // the flag is cleared by being read
  EXPECT_EQ(regs.al(), 0);

  // Whole days drop out, leaving 0x12345 as CX 1 and DX 0x2345. Several midnights since the last
  // read still give a flag of 1, not a count.
  clock.Set(5 * kTicksPerDay + 0x12345);
  regs = ReadCounter(carry);
  EXPECT_EQ(regs.cx, 0x0001);
  EXPECT_EQ(regs.dx, 0x2345);
  EXPECT_EQ(regs.al(), 1);
}

TEST(ClockBios, OtherFunctionsSetCarry) {
  InterruptRegisters regs;
  regs.ax = 0x0100;
  EXPECT_EQ(CallInterrupt(testing::TestMachine(), 0x1A, regs), -1);
}

TEST(ClockBios, SteadyClockStartsWithinTheDayAndNeverRunsBack) {
  SteadyTickClock clock;
  const std::uint64_t first = clock.ElapsedTicks();
  EXPECT_LT(first, kTicksPerDay + 1);
  EXPECT_GE(clock.ElapsedTicks(), first);
}

TEST(SteadyTickClock, PauseEndsWhenTheNextTickHasBegun) {
  SteadyTickClock clock;
  for (int k = 0; k < 3; ++k) {
    const std::uint64_t before = clock.ElapsedTicks();
    const auto start = std::chrono::steady_clock::now();
    clock.PauseUntilNextTick();
    EXPECT_GT(clock.ElapsedTicks(), before);
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
}

}  // namespace
}  // namespace bureau::platform
