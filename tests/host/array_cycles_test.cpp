// Freeing host arrays that hold one another, checked against a plain
// reachability walk over random graphs of arrays.
#include "host/array_cycles.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace bureau::host {
namespace {

// Arrays that are alive: held from `outside`, or reached from those.
std::vector<bool> Reachable(const std::vector<std::vector<int>>& edges, const std::vector<int>& outside) {
  std::vector<bool> seen(edges.size(), false);
  std::vector<int> stack = outside;
  while (!stack.empty()) {
    const int k = stack.back();
    stack.pop_back();
    if (seen[static_cast<std::size_t>(k)]) continue;
    seen[static_cast<std::size_t>(k)] = true;
    for (int next : edges[static_cast<std::size_t>(k)]) stack.push_back(next);
  }
  return seen;
}

TEST(ArrayCycles, FreesExactlyWhatNothingOutsideReaches) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int count = 1 + static_cast<int>(rng() % 12);
    std::vector<ArrayRef> arrays;
    std::vector<std::weak_ptr<Array>> watch;
    for (int k = 0; k < count; ++k) {
      arrays.push_back(std::make_shared<Array>());
      watch.push_back(arrays.back());
    }
    // Random elements: texts, and references to any array, itself included.
    std::vector<std::vector<int>> edges(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
      const int elements = static_cast<int>(rng() % 4);
      for (int e = 0; e < elements; ++e) {
        if (rng() % 3 == 0) {
          arrays[static_cast<std::size_t>(k)]->items.push_back(Value::Text("x"));
          continue;
        }
        const int to = static_cast<int>(rng() % static_cast<unsigned>(count));
        arrays[static_cast<std::size_t>(k)]->items.push_back(Value::OfArray(arrays[static_cast<std::size_t>(to)]));
        edges[static_cast<std::size_t>(k)].push_back(to);
      }
    }
    std::vector<int> outside_ids;
    std::vector<Value> outside;  // holders that are no array elements
    for (int k = 0; k < count; ++k) {
      if (rng() % 4 == 0) {
        outside_ids.push_back(k);
        outside.push_back(Value::OfArray(arrays[static_cast<std::size_t>(k)]));
      }
    }
    std::vector<std::size_t> sizes;
    for (const ArrayRef& a : arrays) sizes.push_back(a->items.size());
    ArrayCycles cycles;
    for (ArrayRef& a : arrays) cycles.Release(std::move(a));
    cycles.Collect();
    const std::vector<bool> alive = Reachable(edges, outside_ids);
    for (std::size_t k = 0; k < watch.size(); ++k) {
      const ArrayRef a = watch[k].lock();
      EXPECT_EQ(a != nullptr, alive[k]) << "round " << round << ", array " << k;
      if (a != nullptr) {
        EXPECT_EQ(a->items.size(), sizes[k]) << "what stays alive keeps its elements";
      }
    }
    // Let go of the rest: the candidates found alive are candidates still.
    outside.clear();
    cycles.Collect();
    for (const auto& w : watch) EXPECT_TRUE(w.expired()) << "round " << round;
  }
}

TEST(ArrayCycles, CandidateFoundAliveIsFreedOnceLetGo) {
  ArrayCycles cycles;
  Value outside = Value::NewArray(1);
  const std::weak_ptr<Array> watch = outside.array();
  outside.array()->items[0] = outside;  // holds itself
  cycles.Release(ArrayRef(outside.array()));
  EXPECT_EQ(cycles.Collect(), 0u);
  EXPECT_FALSE(watch.expired());
  outside = Value();  // the collector hears nothing of this
  EXPECT_EQ(cycles.Collect(), 1u);
  EXPECT_TRUE(watch.expired());
}

TEST(ArrayCycles, CollectsOnItsOwnAfterEnoughCandidates) {
  ArrayCycles cycles;
  std::vector<std::weak_ptr<Array>> watch;
  for (std::size_t k = 0; k < ArrayCycles::kMinThreshold; ++k) {
    Value a = Value::NewArray(1);
    a.array()->items[0] = a;
    watch.push_back(a.array());
    ArrayRef last_holder = a.array();
    a = Value();
    cycles.Release(std::move(last_holder));
  }
  EXPECT_EQ(cycles.pending(), 0u);
  for (const auto& w : watch) EXPECT_TRUE(w.expired());
}

TEST(ArrayCycles, LongRingIsFreedWithoutDeepDestruction) {
  // Freed by the counts alone, the ring would be destroyed one array inside
  // the other's destructor, 200,000 deep.
  constexpr int kLength = 200000;
  ArrayCycles cycles;
  Value first = Value::NewArray(1);
  const std::weak_ptr<Array> watch = first.array();
  Value last = first;
  for (int k = 1; k < kLength; ++k) {
    Value next = Value::NewArray(1);
    last.array()->items[0] = next;
    last = next;
  }
  last.array()->items[0] = first;
  last = Value();
  cycles.Release(ArrayRef(first.array()));
  first = Value();
  EXPECT_EQ(cycles.Collect(), static_cast<std::size_t>(kLength));
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace bureau::host
