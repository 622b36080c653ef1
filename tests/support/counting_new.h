// A replacement of the global operator new that counts the allocations made
// while counting is on. A program that wants it links counting_new.cpp (it
// replaces operator new for the whole program).
#ifndef BUREAU_TESTS_SUPPORT_COUNTING_NEW_H_
#define BUREAU_TESTS_SUPPORT_COUNTING_NEW_H_

#include <cstddef>

namespace bureau::testing {

// Whether operator new counts; off at the start.
extern bool counting_allocations;
// The allocations counted so far.
extern std::size_t counted_allocations;

// The allocations `work` makes.
template <class Work>
std::size_t AllocationsOf(Work work) {
  const bool was = counting_allocations;
  const std::size_t before = counted_allocations;
  counting_allocations = true;
  work();
  counting_allocations = was;
  return counted_allocations - before;
}

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_SUPPORT_COUNTING_NEW_H_
