// Host memory blocks with a settable limit.
//
// Each block carries a small header with its size, so that the bytes in use
// can be counted and a limit enforced.
#include <cstdlib>
#include <cstring>

#include "host/host.h"

namespace bureau::host {
namespace {

struct alignas(std::max_align_t) BlockHeader {
  std::size_t size;
};

std::optional<std::size_t> memory_limit;
std::size_t bytes_in_use = 0;
std::size_t blocks_in_use = 0;

}  // namespace

void* HostAlloc(std::size_t size) {
  if (memory_limit && (size > *memory_limit || bytes_in_use > *memory_limit - size)) return nullptr;
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  header->size = size;
  bytes_in_use += size;
  ++blocks_in_use;
  return header + 1;
}

void* HostAllocOrFail(std::size_t size) {
  void* block = HostAlloc(size);
  if (block == nullptr) throw HostRuntimeError(kErrorMemory, "memory is short (error 5304)");
  return block;
}

void HostFree(void* block) {
  if (block == nullptr) return;
  auto* header = static_cast<BlockHeader*>(block) - 1;
  bytes_in_use -= header->size;
  --blocks_in_use;
  std::free(header);
}

HostBuffer HostAllocBuffer(std::size_t size) {
  return HostBuffer(static_cast<std::uint8_t*>(HostAllocOrFail(size)));
}

void HostSetMemoryLimit(std::optional<std::size_t> bytes) { memory_limit = bytes; }
std::size_t HostMemoryInUse() { return bytes_in_use; }
std::size_t HostBlocksInUse() { return blocks_in_use; }

}  // namespace bureau::host
