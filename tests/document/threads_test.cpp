// Two threads, each calling into a runtime of its own at the same time, get
// the answers they get alone. Built with the thread sanitizer this also
// shows that the natives reach no state outside their runtime: any shared
// variable that both threads touch is reported as a race.
#include <gtest/gtest.h>

#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "document/session.h"

namespace bureau::testing {
namespace {

// A morning at the desk, different for every seed: a letter typed and laid
// out, the cursor moved, a word marked, windows opened over it, dates and
// holidays looked up, the letter saved, loaded back and printed.
void Workday(Session& s, unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int width = pick(20, 60);
  s.Call("C_SCREEN");
  s.Open({"Betreff: Angebot\r", "Sehr geehrte Damen und Herren,\r", "vielen Dank.\x04"},
         {.top = 2, .left = 0, .bottom = 20, .right = 79, .capacity = 200, .width = width,
          .visible = static_cast<int>(seed % 2)});
  for (int round = 0; round < 3; ++round) {
    std::string text;
    for (int i = 0; i < 60; ++i) {
      const int r = pick(0, 99);
      text += r < 15 ? ' ' : r < 17 ? '\r' : r < 19 ? '-' : static_cast<char>('a' + pick(0, 25));
    }
    s.Type(text);
    for (int i = 0; i < 6; ++i) {
      s.Call("C_MOVE_CUR", s.doc, pick(1, 10));
      s.Call("C_CHECK_CU", s.doc);
      s.Call("C_SHOW_TEX", s.doc);
    }
    s.Call("C_MARK", s.doc, 14);
    s.Call("C_SHOW_MAR", s.doc);
    s.Call("C_MARK", s.doc, 23);

    const int windows = pick(1, 4);
    for (int i = 0; i < windows; ++i) {
      const int top = pick(0, 18), left = pick(0, 60);
      s.Call("WOPEN", top, left, top + pick(2, 6), left + pick(2, 19), i % 2 ? "+-+|+-+| " : "", "Notiz");
      s.Call("_WOFFMAX", pick(1, 4));
    }
    s.Call("WSELECT", 1);
    s.Call("WMOVE", 1, 1);
    for (int i = 0; i < windows; ++i) s.Call("WCLOSE");

    for (int i = 0; i < 20; ++i) {
      const int year = pick(1500, 2100), month = pick(1, 12), day = pick(1, 31);
      const host::Value date = s.Call("JDTOD", s.Call("JUL_DATUM", day, month, year));
      s.Call("IS_FTAG", date);
      s.Call("WOCHNR", day, month, year);
      s.Call("OSTER_DATUM", year);
      s.Call("LDOFM", month, year);
      s.Call("ISSCHALT", year);
    }
    s.Call("SINUS", host::Value::Real(pick(-300, 300) / 100.0));
    s.Call("ARCTAN", host::Value::Real(pick(-300, 300) / 100.0));
    s.Call("FAKLT", pick(0, 20));
    s.Call("PWNUMM", text);
    s.Call("XORTEXT", text, "Schluessel");

    s.Load(s.Save());
    s.Print(Session::Printer(std::to_string(seed), 20, 1, 2, 1), 1, s.CallInt("C_GET_GLOB", 4));
    s.log.push_back(s.Outcome());
  }
  s.Call("C_CLOSE");
  s.log.push_back(s.Outcome());
}

TEST(Threads, TwoRuntimesInTwoThreadsAnswerAsAlone) {
  constexpr unsigned kSeeds[2] = {1, 2};
  std::vector<std::string> alone[2];
  for (int t = 0; t < 2; ++t) {
    Session s;
    Workday(s, kSeeds[t]);
    alone[t] = s.log;
  }

  std::vector<std::string> together[2];
  std::latch start(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      Session s;  // made in its thread, as a host would
      start.arrive_and_wait();
      Workday(s, kSeeds[t]);
      together[t] = std::move(s.log);
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE("seed " + std::to_string(kSeeds[t]));
    ASSERT_EQ(together[t].size(), alone[t].size());
    for (std::size_t i = 0; i < alone[t].size(); ++i) {
      ASSERT_TRUE(together[t][i] == alone[t][i]) << "answer " << i << " differs: " << alone[t][i].substr(0, 40);
    }
  }
}

}  // namespace
}  // namespace bureau::testing
