#include "host/array_cycles.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace bureau::host {
namespace {

// An array the collection looks at, held by the collection meanwhile.
struct Node {
  ArrayRef hold;
  std::size_t held_by_arrays = 0;  // elements of looked-at arrays that hold it
  bool candidate = false;
  bool alive = false;
};

// Elements the last collection may have walked per candidate the next one
// waits for: the collector's time per candidate stays below this many
// elements' worth.
constexpr std::size_t kElementsPerCandidate = 256;

}  // namespace

void ArrayCycles::Release(ArrayRef&& holder) {
  ArrayRef array = std::move(holder);
  if (array == nullptr) return;
  if (array.use_count() > 1) candidates_.emplace_back(array);
  array.reset();  // the last holder frees it here; a collection must not see this hold
  if (pending() >= threshold_) Collect();
}

std::size_t ArrayCycles::Collect() {
  std::unordered_map<const Array*, Node> nodes;
  std::vector<Array*> order;  // the arrays looked at, in the order found
  const auto look_at = [&](const ArrayRef& array) -> Node& {
    auto [it, fresh] = nodes.try_emplace(array.get());
    if (fresh) {
      it->second.hold = array;
      order.push_back(array.get());
    }
    return it->second;
  };
  for (const std::weak_ptr<Array>& weak : candidates_) {
    if (const ArrayRef array = weak.lock()) look_at(array).candidate = true;
  }
  // Everything the candidates reach, and for each array how many of its
  // holders are elements of the arrays looked at (self-references too).
  std::size_t walked = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    for (const Value& item : order[k]->items) {
      if (item.IsArray()) ++look_at(item.array()).held_by_arrays;
    }
    walked += order[k]->items.size();
  }
  // Held from outside: more holders than the elements and our own hold.
  std::vector<const Array*> alive;
  for (auto& [array, node] : nodes) {
    if (static_cast<std::size_t>(node.hold.use_count()) > node.held_by_arrays + 1) {
      node.alive = true;
      alive.push_back(array);
    }
  }
  while (!alive.empty()) {
    const Array* array = alive.back();
    alive.pop_back();
    for (const Value& item : array->items) {
      if (!item.IsArray()) continue;
      Node& node = nodes.at(item.array().get());
      if (!node.alive) {
        node.alive = true;
        alive.push_back(item.array().get());
      }
    }
  }
  // The garbage gives up its elements first, so that no ring is left to
  // keep a count up and nothing is freed deep inside another's destructor.
  std::vector<Value> elements;
  std::size_t freed = 0;
  std::vector<std::weak_ptr<Array>> kept;
  for (Array* array : order) {
    Node& node = nodes.at(array);
    if (node.alive) {
      if (node.candidate) kept.emplace_back(node.hold);
      continue;
    }
    ++freed;
    std::move(array->items.begin(), array->items.end(), std::back_inserter(elements));
    array->items.clear();
  }
  candidates_ = std::move(kept);
  kept_ = candidates_.size();
  threshold_ = std::max({kMinThreshold, 2 * kept_, walked / kElementsPerCandidate});
  elements.clear();
  nodes.clear();  // the last holds: the garbage goes here
  return freed;
}

}  // namespace bureau::host
