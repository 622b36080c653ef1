// Host memory blocks with a settable limit.
//
// Each block carries a small header with its size, so that the bytes in use
// can be counted and a limit enforced.
#include <cstdlib>
#include <cstring>

#include "host/host.h"

namespace bureau::host {
namespace {

// The block's size and the counters of the runtime it came from, so that a
// block is always given back to its own runtime.
struct alignas(std::max_align_t) BlockHeader {
  std::size_t size;
  MemoryCounters* owner;
};

}  // namespace

void* HostAlloc(Runtime& rt, std::size_t size) {
  MemoryCounters& m = rt.memory();
  const std::optional<std::size_t>& memory_limit = m.limit;
  if (++m.allocations == m.fail_at) return nullptr;
  if (memory_limit && (size > *memory_limit || m.bytes_in_use > *memory_limit - size)) return nullptr;
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  header->size = size;
  header->owner = &m;
  m.bytes_in_use += size;
  ++m.blocks_in_use;
  return header + 1;
}

void* HostAllocOrFail(Runtime& rt, std::size_t size) {
  void* block = HostAlloc(rt, size);
  if (block == nullptr) throw HostRuntimeError(kErrorMemory, "memory is short (error 5304)");
  return block;
}

void HostFree(void* block) {
  if (block == nullptr) return;
  auto* header = static_cast<BlockHeader*>(block) - 1;
  header->owner->bytes_in_use -= header->size;
  --header->owner->blocks_in_use;
  std::free(header);
}

HostBuffer HostAllocBuffer(Runtime& rt, std::size_t size) {
  return HostBuffer(static_cast<std::uint8_t*>(HostAllocOrFail(rt, size)));
}

void HostSetMemoryLimit(Runtime& rt, std::optional<std::size_t> bytes) { rt.memory().limit = bytes; }
std::size_t HostMemoryInUse(Runtime& rt) { return rt.memory().bytes_in_use; }
std::size_t HostBlocksInUse(Runtime& rt) { return rt.memory().blocks_in_use; }

}  // namespace bureau::host
