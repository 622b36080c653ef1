// The time source behind the emulated BIOS tick counter.
//
// The time-of-day service of interrupt 1Ah counts timer ticks since midnight,
// 1,573,040 of them a day (about 18.2 a second). Where those ticks come from
// is one narrow interface: the running program uses the system's monotonic
// clock, tests install a simulated clock that they set, advance or let step
// on every reading, so that nothing that waits for ticks ever sleeps.
#ifndef BUREAU_PLATFORM_TICK_CLOCK_H_
#define BUREAU_PLATFORM_TICK_CLOCK_H_

#include <chrono>
#include <cstdint>

namespace bureau::platform {

// Ticks in one day; the counter goes back to 0 when it reaches this.
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

// A source of ticks that never runs backwards.
class TickClock {
 public:
  virtual ~TickClock() = default;
  // Ticks since midnight of some first day: the count of the day is
  // ticks / kTicksPerDay, the tick counter ticks % kTicksPerDay.
  virtual std::uint64_t ElapsedTicks() = 0;
  // Lets the time pass until the next tick, for a caller that waits for
  // the counter to move: a clock that follows real time sleeps, so that the
  // waiting costs no processor time. By default it returns at once (the
  // caller reads again, as it would have without the pause).
  virtual void PauseUntilNextTick() {}
};

// Ticks from the system's monotonic clock, starting at the time of day (UTC)
// at which the clock was made.
class SteadyTickClock : public TickClock {
 public:
  SteadyTickClock();
  std::uint64_t ElapsedTicks() override;
  // Sleeps until the tick after the current one has begun.
  void PauseUntilNextTick() override;

 private:
  std::chrono::steady_clock::time_point start_;
  std::uint64_t start_ticks_;
};

// A clock that moves only when told: Set and Advance move it, and every
// reading moves it on by `step` ticks afterwards (0 by default: it stands
// still), so that a loop waiting for the next tick ends without sleeping.
// Its pause returns at once.
class SimulatedTickClock : public TickClock {
 public:
  explicit SimulatedTickClock(std::uint64_t start = 0, std::uint64_t step = 0)
      : now_(start), step_(step) {}
  std::uint64_t ElapsedTicks() override;

  void Set(std::uint64_t ticks) { now_ = ticks; }
  void Advance(std::uint64_t ticks) { now_ += ticks; }
  void set_step(std::uint64_t step) { step_ = step; }
  // Readings taken so far.
  std::uint64_t reads() const { return reads_; }

 private:
  std::uint64_t now_;
  std::uint64_t step_;
  std::uint64_t reads_ = 0;
};

class Machine;

// Installs the clock the machine's tick service reads and returns the one it
// replaces; null goes back to the machine's own SteadyTickClock. The caller
// keeps the clock alive while it is installed. Installing a clock forgets the
// day of the last reading, so the next reading reports no midnight.
TickClock* SetTickClock(Machine& machine, TickClock* clock);
TickClock& ActiveTickClock(Machine& machine);

// Installs a clock for the life of a scope and puts the old one back after.
class ScopedTickClock {
 public:
  ScopedTickClock(Machine& machine, TickClock* clock)
      : machine_(machine), old_(SetTickClock(machine, clock)) {}
  ~ScopedTickClock() { SetTickClock(machine_, old_); }
  ScopedTickClock(const ScopedTickClock&) = delete;
  ScopedTickClock& operator=(const ScopedTickClock&) = delete;

 private:
  Machine& machine_;
  TickClock* old_;
};

}  // namespace bureau::platform

#endif  // BUREAU_PLATFORM_TICK_CLOCK_H_
