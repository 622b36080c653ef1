// Documents on runtimes of their own share nothing: two sessions taking
// turns, and two threads working at the same time, get after every
// operation what the same session gets alone (lines, cursor, screen).
#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "document/document.h"
#include "document/random_edits.h"
#include "host/runtime.h"
#include "natives/natives.h"

namespace bureau::document {
namespace {

using namespace edits;

// One user's session: a Document on a runtime of its own, random
// operations with Undo and Redo among them, a drawing every few steps.
class Session {
 public:
  explicit Session(unsigned seed) : maker_(seed), rng_(seed) {
    DocumentOptions options;
    options.capacity = 500;
    options.text_width = 15 + static_cast<int>(seed % 50);
    options.right = 40 + static_cast<int>(seed % 40);
    if (seed % 2 == 0) options.ruler = Ruler{.text_width = options.text_width, .tab_width = 4, .stops = {6, 12}};
    doc_.emplace(rt_, options);
  }

  // One operation; what the document and the screen hold afterwards.
  std::string Step() {
    const int r = std::uniform_int_distribution<int>(1, 100)(rng_);
    if (r <= 4) {
      doc_->Undo();
    } else if (r <= 6) {
      doc_->Redo();
    } else {
      Apply(*doc_, maker_.Next(CellsOf(*doc_)), clip_);
    }
    if (++steps_ % 8 == 0) doc_->Draw();
    return State();
  }

  std::string State() {
    std::string s;
    for (int line = 1; line <= doc_->line_count(); ++line) s += doc_->LineBytes(line) + '\n';
    const Status st = doc_->status();
    s += std::to_string(st.line) + "," + std::to_string(st.column) + (st.block ? " block" : "") +
         (st.modified ? " modified" : "") + "\n";
    const auto& screen = rt_.screen();
    s.append(reinterpret_cast<const char*>(screen.video()), screen.video_bytes());
    return s;
  }

 private:
  host::Runtime rt_{natives::AllNatives()};
  std::optional<Document> doc_;
  OpMaker maker_;
  std::mt19937 rng_;
  std::string clip_;
  int steps_ = 0;
};

constexpr int kSteps = 250;

// The states of a session run alone: the first before any operation.
std::vector<std::string> Alone(unsigned seed) {
  Session s(seed);
  std::vector<std::string> states{s.State()};
  for (int i = 0; i < kSteps; ++i) states.push_back(s.Step());
  return states;
}

// The first step at which `got` and `want` differ, or -1.
int FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    if (i >= got.size() || i >= want.size() || got[i] != want[i]) return static_cast<int>(i);
  }
  return -1;
}

TEST(DocumentsOnTwoRuntimes, TakingTurnsTheyDoNotDisturbEachOther) {
  for (unsigned pair = 0; pair < 4; ++pair) {
    const unsigned seeds[2] = {2 * pair + 1, 2 * pair + 2};
    const std::vector<std::string> alone[2] = {Alone(seeds[0]), Alone(seeds[1])};
    ASSERT_NE(alone[0].back(), alone[1].back());
    Session a(seeds[0]);
    std::optional<Session> b;  // made while a is at work
    std::mt19937 turns(pair);
    int done[2] = {0, 0};
    for (int side = 0; done[0] < kSteps || done[1] < kSteps; side = 1 - side) {
      if (side == 1 && !b) b.emplace(seeds[1]);
      Session& s = side == 0 ? a : *b;
      Session* other = side == 0 ? (b ? &*b : nullptr) : &a;
      // A few steps on one side, then the other.
      for (int n = std::uniform_int_distribution<int>(1, 6)(turns); n > 0 && done[side] < kSteps; --n) {
        ASSERT_EQ(s.Step(), alone[side][static_cast<std::size_t>(++done[side])])
            << "seed " << seeds[side] << " step " << done[side];
        if (other != nullptr) {
          ASSERT_EQ(other->State(), alone[1 - side][static_cast<std::size_t>(done[1 - side])])
              << "seed " << seeds[1 - side] << " changed by the other session";
        }
      }
    }
  }
}

TEST(DocumentsOnTwoRuntimes, TwoThreadsGetWhatEachGetsAlone) {
  const unsigned seeds[2] = {11, 12};
  const std::vector<std::string> alone[2] = {Alone(seeds[0]), Alone(seeds[1])};
  std::vector<std::string> got[2];
  std::latch start(2);
  std::vector<std::thread> threads;
  for (int side = 0; side < 2; ++side) {
    threads.emplace_back([&, side] {
      Session s(seeds[side]);
      got[side].push_back(s.State());
      start.arrive_and_wait();
      for (int i = 0; i < kSteps; ++i) got[side].push_back(s.Step());
    });
  }
  for (auto& t : threads) t.join();
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(FirstDifference(got[side], alone[side]), -1) << "seed " << seeds[side];
  }
}

}  // namespace
}  // namespace bureau::document
