// The elements of a host array against a plain vector: random insertions,
// removals, appends and resizes at every place, across many blocks.
#include "host/value_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/value.h"

namespace bureau::host {
namespace {

// A value that tells its number: texts long enough to own their bytes, so
// that a slot left holding a stale value or a lost one shows.
Value Numbered(int k) { return Value::Text("element number " + std::to_string(k) + " of the list"); }

void ExpectSame(const ValueList& list, const std::vector<Value>& model, const std::string& step) {
  ASSERT_EQ(list.size(), model.size()) << step;
  std::size_t k = 0;
  for (const Value& v : list) {
    ASSERT_EQ(v, model[k]) << step << ", element " << k;
    ++k;
  }
}

TEST(ValueList, BehavesAsAVectorUnderRandomEdits) {
  std::mt19937 rng(12);
  ValueList list;
  std::vector<Value> model;
  int next = 0;
  for (int step = 0; step < 20000; ++step) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % (n + 1)); };  // [0, n]
    std::string what;
    switch (rng() % 10) {
      case 0:
      case 1:
      case 2: {  // insert anywhere, the end included
        const std::size_t at = pick(model.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), Numbered(next));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), Numbered(next));
        ++next;
        what = "insert at " + std::to_string(at);
        break;
      }
      case 3:
      case 4: {
        if (model.empty()) continue;
        const std::size_t at = pick(model.size() - 1);
        const auto it = list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        ASSERT_EQ(it.index(), at);
        what = "erase at " + std::to_string(at);
        break;
      }
      case 5:
      case 6:
        list.push_back(Numbered(next));
        model.push_back(Numbered(next++));
        what = "push_back";
        break;
      case 7:
        if (model.empty()) continue;
        list.pop_back();
        model.pop_back();
        what = "pop_back";
        break;
      case 8: {  // now and then a jump in size, across block boundaries
        if (rng() % 20 != 0) continue;
        const std::size_t size = pick(1200);
        list.resize(size);
        model.resize(size);
        what = "resize to " + std::to_string(size);
        break;
      }
      default: {  // write through an index
        if (model.empty()) continue;
        const std::size_t at = pick(model.size() - 1);
        list[at] = Numbered(next);
        model[at] = Numbered(next++);
        what = "store at " + std::to_string(at);
        break;
      }
    }
    if (step % 50 == 0 || model.size() % 256 < 2) ExpectSame(list, model, "step " + std::to_string(step) + ": " + what);
  }
  ExpectSame(list, model, "the end");
}

TEST(ValueList, CopiesAssignsAndClears) {
  ValueList list;
  list.assign(300, Value::Integer(7));
  ValueList copy = list;
  copy[299] = Value::Integer(8);
  EXPECT_EQ(list[299], Value::Integer(7)) << "a copy has elements of its own";
  EXPECT_EQ(copy.size(), 300u);
  EXPECT_THROW(list.at(300), std::out_of_range);
  list.clear();
  EXPECT_TRUE(list.empty());
  list.push_back(Value::Text("again"));
  EXPECT_EQ(list.back(), Value::Text("again"));
}

}  // namespace
}  // namespace bureau::host
