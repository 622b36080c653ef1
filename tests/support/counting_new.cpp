/*
 * Replaces the program's global operator new and delete with forms built on malloc and free,
 * adding one to a shared count for each request made while counting is on.
 */
#include "support/counting_new.h"

#include <cstdlib>
#include <new>

namespace bureau::testing {

bool counting_allocations = false;
std::size_t counted_allocations = 0;

}  // namespace bureau::testing

void* operator new(std::size_t size) {
  if (bureau::testing::counting_allocations) ++bureau::testing::counted_allocations;
  // malloc may return null for zero bytes, which would pass for a failure here, so a request for
  // none asks for one.
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
// Goes through the single form, which does the counting, so an array adds one.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The forms that return null rather than throw count too, and must meet
// the deletes above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (bureau::testing::counting_allocations) ++bureau::testing::counted_allocations;
  return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
