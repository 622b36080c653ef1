// The emulated time-of-day service, interrupt 1Ah.
//
// Function 0 (AH = 0) reads the tick counter: CX the high word, DX the low
// word, AL 1 when midnight has passed since the last reading (the flag is
// cleared by being read) and 0 otherwise. Other functions are not emulated
// and fail with the carry flag.
#include <optional>
#include <thread>

#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/tick_clock.h"

namespace bureau::platform {
namespace {

constexpr std::uint64_t kSecondsPerDay = 86400;

// Ticks and the time since the clock was made: ticks = seconds *
// kTicksPerDay / 86400, taken day by day so that the products stay far
// inside 64 bits. kTicksPerDay / kNanosPerDay reduces to 19663 / 1.08e12.
constexpr std::uint64_t kNanosPerDay = kSecondsPerDay * 1000000000;
static_assert(kTicksPerDay * 1080000000000 == 19663 * kNanosPerDay);

std::uint64_t TicksIn(std::uint64_t nanos) {
  const std::uint64_t days = nanos / kNanosPerDay;
  const std::uint64_t rest = nanos % kNanosPerDay;  // [0, 8.64e13)
  return days * kTicksPerDay + rest * 19663 / 1080000000000;
}

// The fewest nanoseconds that hold `ticks` ticks: TicksIn of the result is
// `ticks`.
std::uint64_t NanosOf(std::uint64_t ticks) {
  const std::uint64_t days = ticks / kTicksPerDay;
  const std::uint64_t rest = ticks % kTicksPerDay;  // [0, 1573040)
  return days * kNanosPerDay + (rest * 1080000000000 + 19662) / 19663;
}

}  // namespace

SteadyTickClock::SteadyTickClock() : start_(std::chrono::steady_clock::now()) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  const auto of_day = static_cast<std::uint64_t>(seconds) % kSecondsPerDay;  // [0, 86399]
  start_ticks_ = of_day * kTicksPerDay / kSecondsPerDay;
}

std::uint64_t SteadyTickClock::ElapsedTicks() {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return start_ticks_ + TicksIn(static_cast<std::uint64_t>(nanos));
}

void SteadyTickClock::PauseUntilNextTick() {
  const std::uint64_t next = ElapsedTicks() + 1 - start_ticks_;
  std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(NanosOf(next)));
}

std::uint64_t SimulatedTickClock::ElapsedTicks() {
  ++reads_;
  const std::uint64_t now = now_;
  now_ += step_;
  return now;
}

TickClock* SetTickClock(Machine& machine, TickClock* clock) {
  TickClock* old = machine.clock.installed;
  machine.clock.installed = clock;
  machine.clock.last_read_day.reset();
  return old;
}

TickClock& ActiveTickClock(Machine& machine) {
  return machine.clock.installed != nullptr ? *machine.clock.installed : machine.clock.own;
}

bool ClockBiosService(Machine& machine, InterruptRegisters& regs) {
  if (regs.ah() != 0) return true;
  std::optional<std::uint64_t>& last_read_day = machine.clock.last_read_day;
  const std::uint64_t elapsed = ActiveTickClock(machine).ElapsedTicks();
  const std::uint64_t day = elapsed / kTicksPerDay;
  const auto ticks = static_cast<std::uint32_t>(elapsed % kTicksPerDay);  // [0, 0x1800AF]
  regs.cx = static_cast<std::uint16_t>(ticks >> 16);
  regs.dx = static_cast<std::uint16_t>(ticks & 0xFFFF);
  regs.set_al(last_read_day.has_value() && *last_read_day != day ? 1 : 0);
  last_read_day = day;
  return false;
}

}  // namespace bureau::platform
