// Two runtimes in one process share nothing: two scripts interleave their
// calls, each on a runtime of its own, and neither sees anything of the
// other. After every step the other runtime must be exactly as it was, and
// at the end each side must have got the answers, the screen and the
// document that the same steps give when they run alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/session.h"

namespace bureau::testing {
namespace {

// One script's side: its session and what it keeps between steps.
struct Side {
  Session s;
  std::string file;         // the saved document
  std::size_t loaded = 44;  // bytes of `file` a load has taken
  bool saved = false, load_begun = false, load_done = false, printed_all = false;
  std::string printed;
  host::Value transfer;  // a block waiting for C_MOVE_B_N
};

struct Step {
  int side;  // 0 or 1
  const char* what;
  std::function<void(Side&)> run;
};

constexpr int kA = 0, kB = 1;

const EditorSetup kSetupA{.top = 1, .left = 0, .bottom = 8, .right = 39, .capacity = 40, .width = 24, .visible = 1};
const EditorSetup kSetupB{.top = 1, .left = 0, .bottom = 8, .right = 39, .capacity = 40, .width = 32};

void SaveStep(Side& d) {
  if (d.file.empty()) {
    host::Value header = host::Value::Text("");
    ASSERT_EQ(d.s.CallInt("C_SAVE_HEA", &header), 44);
    d.file = header.text().substr(0, 44);
  } else if (!d.saved) {
    d.saved = !d.s.SaveChunk(d.file, 30);
  }
}

void LoadStep(Side& d) {
  if (d.load_done) return;
  if (!d.load_begun) {
    d.load_begun = true;
    d.s.doc = MakeDocument({}, d.s.setup.width, d.s.setup.capacity);
    d.s.Call("C_LOAD_HEA", d.file.substr(0, 44));
  }
  if (d.loaded >= d.file.size()) {
    d.s.Call("C_LOAD_INI");
    d.s.Call("C_SHOW_TEX", d.s.doc);
    d.load_done = true;
    return;
  }
  const std::string piece = d.file.substr(d.loaded, 64);
  const int left = d.s.CallInt("C_LOAD_CW", d.s.doc, piece, static_cast<int>(piece.size()));
  ASSERT_GE(left, 0);
  ASSERT_LT(left, static_cast<int>(piece.size()));
  d.loaded += piece.size() - static_cast<std::size_t>(left);
}

void PrintStep(Side& d) {
  if (!d.printed_all) d.printed_all = !d.s.PrintPiece(d.printed);
}

std::vector<Step> Script() {
  std::vector<Step> steps = {
      {kA, "A opens its letter",
       [](Side& d) { d.s.Open({"Sehr geehrte Frau Bauer,\r", "anbei die Rechnung.\x04"}, kSetupA); }},
      {kB, "B opens its list",
       [](Side& d) { d.s.Open({"Einkauf\r", "Brot Milch Eier Mehl Zucker\r", "Ende\x04"}, kSetupB); }},
      {kA, "A types", [](Side& d) { d.s.Type("Hallo, hier schreibt A. "); }},
      {kB, "B redraws", [](Side& d) { d.s.Call("C_SHOW_TEX", d.s.doc); }},
      {kA, "A opens a window",
       [](Side& d) { EXPECT_EQ(d.s.CallInt("WOPEN", 3, 5, 9, 40, "+-+|+-+| ", "Fenster A"), 1); }},
      {kB, "B closes no window", [](Side& d) { EXPECT_EQ(d.s.CallInt("WCLOSE"), 0); }},
      {kA, "A opens a second window", [](Side& d) { EXPECT_EQ(d.s.CallInt("WOPEN", 6, 20, 14, 60, "********", "Zwei"), 2); }},
      {kB, "B opens a window", [](Side& d) { EXPECT_EQ(d.s.CallInt("WOPEN", 2, 2, 7, 30, "+-+|+-+| ", "B"), 1); }},
      {kA, "A closes its top window", [](Side& d) { EXPECT_EQ(d.s.CallInt("WCLOSE"), 1); }},
      {kB, "B types under its window", [](Side& d) { d.s.Type("und noch Salz "); }},
      {kB, "B closes its window", [](Side& d) { EXPECT_EQ(d.s.CallInt("WCLOSE"), 0); }},
      {kA, "A marks a word", [](Side& d) {
         d.s.Call("C_MOVE_CUR", d.s.doc, 1);
         d.s.Call("C_MARK", d.s.doc, 14);
         d.s.Call("C_SHOW_MAR", d.s.doc);
       }},
  };
  // The saves, the loads and the print jobs, a call at a time in turn.
  for (int i = 0; i < 8; ++i) {
    steps.push_back({kA, "A saves a piece", SaveStep});
    steps.push_back({kB, "B saves a piece", SaveStep});
  }
  for (int i = 0; i < 12; ++i) {
    steps.push_back({kB, "B loads a piece", LoadStep});
    steps.push_back({kA, "A loads a piece", LoadStep});
  }
  steps.push_back({kA, "A sets up its printer", [](Side& d) {
                     d.s.SetUpPrinter(Session::Printer("#1", 0, 1, 2, 0));
                     d.s.Call("CW_PRN_STA", 1, d.s.CallInt("C_GET_GLOB", 4));
                   }});
  steps.push_back({kB, "B sets up its printer", [](Side& d) {
                     d.s.SetUpPrinter(Session::Printer("#2", 3, 0, 0, 0));
                     d.s.Call("CW_PRN_STA", 2, 4);
                   }});
  for (int i = 0; i < 8; ++i) {
    steps.push_back({kA, "A prints a piece", PrintStep});
    steps.push_back({kB, "B prints a piece", PrintStep});
  }
  const std::vector<Step> rest = {
      {kA, "A begins a block insertion", [](Side& d) {
         d.transfer = d.s.CopyBlock(1, 1, 1, 5);
         EXPECT_GE(d.s.CallInt("C_MOVE_B_F", d.s.doc, 2, 3, &d.transfer), 0);
       }},
      {kB, "B fills a line from no insertion of its own", [](Side& d) {
         d.transfer = d.s.CopyBlock(2, 1, 2, 4);
         const std::string before = Describe(d.s.doc);
         EXPECT_EQ(d.s.CallInt("C_MOVE_B_N", d.s.doc, 1, d.transfer), 0);
         EXPECT_EQ(d.s.CallInt("C_MOVE_B_N", d.s.doc, 2, d.transfer), 0);
         EXPECT_EQ(Describe(d.s.doc), before) << "B wrote cells of a block it never began to insert";
       }},
      {kA, "A fills its lines from the stream", [](Side& d) {
         d.s.FillFromStream(2, d.transfer);
         d.s.Call("C_SHOW_TEX", d.s.doc);
       }},
      {kA, "A closes its editor", [](Side& d) {
         d.s.Call("C_CLOSE");
         EXPECT_EQ(d.s.CallInt("C_GET_GLOB", 1), -1);
       }},
      {kB, "B goes on typing", [](Side& d) {
         d.s.Type("Ende gut");
         EXPECT_GT(d.s.CallInt("C_GET_GLOB", 2), 1);
       }},
  };
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

TEST(TwoRuntimes, InterleavedScriptsNeitherSeeTheOther) {
  const std::vector<Step> steps = Script();
  Side sides[2];
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Side& other = sides[1 - step.side];
    const std::string other_before = other.s.Snapshot();
    step.run(sides[step.side]);
    EXPECT_TRUE(other.s.Snapshot() == other_before) << "the other runtime changed";
  }

  for (int side : {kA, kB}) {
    SCOPED_TRACE(side == kA ? "A alone" : "B alone");
    Side alone;
    for (const Step& step : steps) {
      if (step.side == side) step.run(alone);
    }
    EXPECT_EQ(alone.s.log, sides[side].s.log);
    EXPECT_TRUE(alone.s.Outcome() == sides[side].s.Outcome()) << "screen, editor state or document differ";
  }

  // Each transfer went its own way: the loads gave back each side's text,
  // and each print job carries its own printer's codes only.
  for (int side : {kA, kB}) {
    EXPECT_TRUE(sides[side].saved);
    EXPECT_TRUE(sides[side].load_done);
    EXPECT_TRUE(sides[side].printed_all);
  }
  EXPECT_EQ(sides[kA].printed.find("#2"), std::string::npos);
  EXPECT_NE(sides[kA].printed.find("<#1"), std::string::npos);
  EXPECT_NE(sides[kB].printed.find(">#2"), std::string::npos);
  EXPECT_EQ(sides[kB].printed.find("#1"), std::string::npos);
}

}  // namespace
}  // namespace bureau::testing
