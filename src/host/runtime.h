// The runtime: everything the native functions share, in one object that its
// caller owns.
//
// A runtime holds the emulated machine (screen, video mode, BIOS services,
// tick clock, serial ports, drives), the memory counters and limit, the last
// file error, the call that is running, and one state object per room of
// native functions (the editor's context and its transfers, the window stack,
// ...). A native function is always called against a runtime and reaches all
// of this only through it, as a C API function gets its interpreter state.
//
// Two runtimes share nothing: two editors, two screens and two window stacks
// can live side by side in one process, and two threads may each call into
// their own runtime at the same time. One runtime is used from one thread at
// a time.
#ifndef BUREAU_HOST_RUNTIME_H_
#define BUREAU_HOST_RUNTIME_H_

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "host/function_table.h"
#include "platform/machine.h"

namespace bureau::host {

class CallFrame;

// The bytes and blocks handed out by HostAlloc and the limit on them.
struct MemoryCounters {
  std::optional<std::size_t> limit;
  // For tests: when set, the HostAlloc call with this number (counted in
  // `allocations`, which a test resets) fails as if memory were short; the
  // calls before and after it do not.
  std::optional<std::size_t> fail_at;
  std::size_t allocations = 0;  // HostAlloc calls so far
  std::size_t bytes_in_use = 0;
  std::size_t blocks_in_use = 0;
};

class Runtime {
 public:
  // A runtime that calls the functions of `functions` by name (none by
  // default; the full table is natives::AllNatives()).
  Runtime() = default;
  explicit Runtime(std::span<const NativeEntry> functions) : functions_(functions) {}
  ~Runtime() = default;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  platform::Machine& machine() { return machine_; }
  platform::TextScreen& screen() { return machine_.screen; }

  // The frame of the call that is running on this runtime, or null.
  CallFrame* frame() const { return frame_; }
  void set_frame(CallFrame* frame) { frame_ = frame; }

  // The functions CallByName finds; a host may add its own.
  FunctionTable& functions() { return functions_; }
  const FunctionTable& functions() const { return functions_; }

  MemoryCounters& memory() { return memory_; }
  int& last_file_error() { return last_file_error_; }

  // Where HostWriteStdout writes: the stream a host set, or null (the
  // default) for the process's standard output. The host keeps the stream
  // alive while it is set.
  std::ostream* standard_output() const { return standard_output_; }
  void set_standard_output(std::ostream* out) { standard_output_ = out; }

  // The state of one room, made (default-constructed) on first use and
  // destroyed with the runtime, before the memory counters and the machine.
  template <class T>
  T& State() {
    const void* key = &kStateKey<T>;
    for (auto& [k, state] : states_) {
      if (k == key) return static_cast<Holder<T>&>(*state).value;
    }
    auto holder = std::make_unique<Holder<T>>();
    T& value = holder->value;
    states_.emplace_back(key, std::move(holder));
    return value;
  }

 private:
  struct StateBase {
    virtual ~StateBase() = default;
  };
  template <class T>
  struct Holder final : StateBase {
    T value{};
  };
  // One address per state type: the key of its slot.
  template <class T>
  static constexpr char kStateKey = 0;

  platform::Machine machine_;
  FunctionTable functions_;
  MemoryCounters memory_;
  int last_file_error_ = 0;
  std::ostream* standard_output_ = nullptr;
  CallFrame* frame_ = nullptr;
  // Last, so that room states go first: they may give back host memory.
  std::vector<std::pair<const void*, std::unique_ptr<StateBase>>> states_;
};

}  // namespace bureau::host

#endif  // BUREAU_HOST_RUNTIME_H_
