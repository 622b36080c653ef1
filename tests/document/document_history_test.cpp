// The undo history: random sessions through a Document, then Undo all the
// way back and Redo all the way forward through the documents the session
// went through; typed runs as one step; the saved document as a point Undo
// reaches; and the History's bounds on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/document.h"
#include "document/history.h"
#include "document/random_edits.h"
#include "host/runtime.h"
#include "natives/natives.h"

namespace bureau::document {
namespace {

using namespace edits;

// What a document holds: every stored line, the ruler, the cursor.
struct Snapshot {
  std::vector<std::string> lines;
  Ruler ruler;
  int line = 0, col = 0;

  bool SameText(const Snapshot& o) const { return lines == o.lines && ruler == o.ruler; }
  bool operator==(const Snapshot& o) const { return SameText(o) && line == o.line && col == o.col; }
};

Snapshot Take(const Document& doc) {
  Snapshot s;
  for (int line = 1; line <= doc.line_count(); ++line) s.lines.push_back(doc.LineBytes(line));
  s.ruler = doc.ruler();
  s.line = doc.status().line;
  s.col = doc.status().column;
  return s;
}

std::string Text(const Document& doc) {
  std::string all;
  for (int line = 1; line <= doc.line_count(); ++line) all += doc.LineText(line) + "|";
  return all;
}

// The state an Undo comes back to is the one before the operation that
// began the step. A replacement searches first, so its step begins with
// the cursor on the match.
bool UndoneTo(const Snapshot& seen, const Op& next, const Snapshot& now) {
  return next.kind == Kind::kReplace ? seen.SameText(now) : seen == now;
}

TEST(DocumentHistory, UndoAndRedoRetraceARandomSession) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    host::Runtime rt(natives::AllNatives());
    DocumentOptions options;
    options.capacity = 2000;
    options.text_width = std::vector<int>{10, 23, 65}[seed % 3];
    if (seed % 2 == 0) options.ruler = Ruler{.text_width = options.text_width, .tab_width = 6, .stops = {5, 12, 30}};
    Document doc(rt, options);
    ASSERT_TRUE(doc.ok()) << doc.error();
    OpMaker maker(seed * 7919);
    std::vector<Snapshot> seen{Take(doc)};
    std::vector<Op> ops{Op{}};  // ops[k] led to seen[k]
    std::string clip, log;
    for (int step = 1; step <= 200; ++step) {
      const Op op = maker.Next(CellsOf(doc));
      log += std::to_string(step) + ": " + Describe(op) + "\n";
      Apply(doc, op, clip);
      Snapshot now = Take(doc);
      if (!now.SameText(seen.back())) {
        // A change is undone (with the letters typed before it when it
        // joined their step) and made again at once.
        ASSERT_TRUE(doc.Undo()) << "seed " << seed << " step " << step << ": " << Describe(op);
        const Snapshot undone = Take(doc);
        std::size_t k = seen.size();
        while (k > 0 && !UndoneTo(seen[k - 1], k < ops.size() ? ops[k] : op, undone)) --k;
        ASSERT_GT(k, 0u) << "seed " << seed << " step " << step << ": undo of " << Describe(op) << " gives\n"
                         << Picture(doc) << "log:\n" << log;
        ASSERT_TRUE(doc.Redo());
        ASSERT_TRUE(Take(doc).SameText(now)) << "seed " << seed << " step " << step << ": redo";
        ASSERT_TRUE(doc.modified());
        now = Take(doc);  // Redo puts the cursor where the step ended
      }
      seen.push_back(now);
      ops.push_back(op);
    }

    // Undo all: each undo brings back an earlier document, the last one
    // the first.
    std::size_t at = seen.size() - 1;
    std::vector<std::size_t> path{at};
    while (doc.can_undo()) {
      ASSERT_TRUE(doc.Undo());
      const Snapshot now = Take(doc);
      std::size_t k = at;
      while (k > 0 && !UndoneTo(seen[k - 1], ops[k], now)) --k;
      ASSERT_GT(k, 0u) << "seed " << seed << ": an undo from " << at << " brings a document never seen:\n"
                       << Picture(doc);
      at = k - 1;
      path.push_back(at);
    }
    EXPECT_FALSE(doc.Undo());
    ASSERT_EQ(Take(doc), seen[0]) << "seed " << seed;
    EXPECT_FALSE(doc.modified()) << "seed " << seed;

    // Redo all: forward again through the same documents to the last one.
    for (std::size_t i = path.size() - 1; i-- > 0;) {
      ASSERT_TRUE(doc.Redo()) << "seed " << seed;
      // Redo ends a step where it ended; the cursor moves after it are no
      // part of it.
      ASSERT_TRUE(Take(doc).SameText(seen[path[i]])) << "seed " << seed << " redo to " << path[i];
    }
    EXPECT_FALSE(doc.can_redo());
    EXPECT_FALSE(doc.Redo());
    EXPECT_TRUE(Take(doc).SameText(seen.back()));
    EXPECT_EQ(doc.modified(), path.size() > 1);

    // Undo some steps, then change the document: what could be redone is
    // gone, one Undo takes back the new change alone, and Undo still leads
    // back to the start.
    std::mt19937 rng(seed);
    const int back = std::uniform_int_distribution<int>(0, static_cast<int>(path.size()) - 1)(rng);
    for (int i = 0; i < back; ++i) ASSERT_TRUE(doc.Undo());
    const Snapshot undone = Take(doc);
    doc.Move(CursorMove::kTextStart);
    ASSERT_TRUE(doc.Type('x'));
    EXPECT_FALSE(doc.can_redo()) << "seed " << seed;
    EXPECT_FALSE(doc.Redo());
    EXPECT_TRUE(doc.modified());
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(Take(doc).SameText(undone)) << "seed " << seed << " after " << back << " undos";
    while (doc.Undo()) {
    }
    EXPECT_TRUE(Take(doc).SameText(seen[0])) << "seed " << seed;
    EXPECT_FALSE(doc.modified());
  }
}

TEST(DocumentHistory, TypedLettersAreOneStepUntilABreak) {
  struct Case {
    int width;
    const char* before;  // typed at once
    const char* letters;  // typed one by one
    int undos;            // back to `before`
  } cases[] = {
      {20, "", "Hallo", 1},
      {10, "ein ", "Wortungeheuer", 1},  // runs on into the next lines while typed
      {20, "Brief", "kasten", 1},         // the run of letters after a step of another kind
      {20, "ab", " cd", 2},               // a space is a step of its own
      {20, "ab", "c\rd", 3},              // so is a paragraph end
      {20, "ab", "c\td", 3},              // and a tab
  };
  for (const Case& c : cases) {
    host::Runtime rt(natives::AllNatives());
    DocumentOptions options;
    options.text_width = c.width;
    Document doc(rt, options);
    doc.TypeText(c.before);
    const std::string before = Text(doc);
    for (const char* p = c.letters; *p != 0; ++p) doc.Type(static_cast<std::uint8_t>(*p));
    const std::string after = Text(doc);
    int undos = 0;
    while (Text(doc) != before && doc.Undo()) ++undos;
    EXPECT_EQ(undos, c.undos) << c.before << "+" << c.letters;
    while (doc.Redo()) {
    }
    EXPECT_EQ(Text(doc), after) << c.before << "+" << c.letters;
  }
}

TEST(DocumentHistory, UndoReachesTheSavedDocument) {
  const std::string path = ::testing::TempDir() + "bureau_history_" + std::to_string(::getpid()) + ".doc";
  host::Runtime rt(natives::AllNatives());
  DocumentOptions options;
  options.text_width = 30;
  Document doc(rt, options);
  doc.TypeText("Brief ");
  doc.Type('H');
  doc.Type('a');
  ASSERT_TRUE(doc.SaveAs(path)) << doc.error();
  const std::string saved = Text(doc);
  EXPECT_FALSE(doc.modified());
  // Letters typed after the save run on from those before it, but the save
  // stays a point of its own.
  doc.Type('l');
  doc.Type('l');
  doc.Type('o');
  EXPECT_TRUE(doc.modified());
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(Text(doc), saved);
  EXPECT_FALSE(doc.modified());
  ASSERT_TRUE(doc.Undo());
  EXPECT_TRUE(doc.modified());
  ASSERT_TRUE(doc.Redo());
  EXPECT_FALSE(doc.modified());
  ASSERT_TRUE(doc.Redo());
  EXPECT_TRUE(doc.modified());
  std::filesystem::remove(path);
}

// ------------------------------------------------------------ History

// A line array of `count` lines and blank elements after them.
host::Value Lines(const std::vector<std::string>& lines, std::size_t size) {
  host::Value array = host::Value::NewArray(size);
  auto& items = array.array()->items;
  for (std::size_t k = 0; k < size; ++k) items[k] = host::Value::Text(k < lines.size() ? lines[k] : std::string());
  return array;
}

std::vector<std::string> Read(const host::Value& array, int count) {
  std::vector<std::string> lines;
  for (int k = 0; k < count; ++k) lines.push_back(array.array()->items[static_cast<std::size_t>(k)].text());
  return lines;
}

// Random steps over a plain model of lines: each step replaces, inserts or
// removes lines inside the range it opened; the bounds keep the newest.
TEST(History, KeepsTheNewestStepsWithinItsBounds) {
  struct Case {
    std::size_t max_bytes, max_steps;
  } cases[] = {{1u << 30, 1000}, {1u << 30, 7}, {0, 1000}, {20000, 1000}, {6000, 3}};
  for (const Case& c : cases) {
    std::mt19937 rng(static_cast<unsigned>(c.max_bytes + c.max_steps));
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    constexpr std::size_t kSize = 80;
    std::vector<std::string> model{"a", "b", "c"};
    host::Value array = Lines(model, kSize);
    History history(c.max_bytes, c.max_steps);
    std::vector<std::vector<std::string>> seen{model};
    std::vector<std::uint64_t> positions{history.position()};
    constexpr int kSteps = 60;
    for (int step = 1; step <= kSteps; ++step) {
      const int count = static_cast<int>(model.size());
      const int first = pick(1, count), last = pick(first, count);
      DocumentState state;
      state.line_count = count;
      state.cursor_line = first;
      history.Begin(array.array()->items, first, last, state, false);
      // Lines first..last become 0 to 4 new ones (never all lines gone).
      std::vector<std::string> fresh;
      for (int n = pick(count - (last - first + 1) > 0 ? 0 : 1, 4); n > 0; --n) {
        fresh.push_back("step " + std::to_string(step) + std::string(static_cast<std::size_t>(pick(0, 300)), '.'));
      }
      if (model.size() - static_cast<std::size_t>(last - first + 1) + fresh.size() >= kSize) fresh.resize(1);
      model.erase(model.begin() + first - 1, model.begin() + last);
      model.insert(model.begin() + first - 1, fresh.begin(), fresh.end());
      array = Lines(model, kSize);
      state.line_count = static_cast<int>(model.size());
      history.End(array.array()->items, state);
      seen.push_back(model);
      positions.push_back(history.position());
    }
    int undos = 0;
    DocumentState state;
    while (history.Undo(array.array()->items, state)) {
      ++undos;
      ASSERT_EQ(Read(array, state.line_count), seen[kSteps - undos]) << "undo " << undos;
      ASSERT_EQ(history.position(), positions[kSteps - undos]);
    }
    EXPECT_GE(undos, 1);  // the last step stays whatever its size
    EXPECT_LE(undos, static_cast<int>(c.max_steps));
    if (c.max_steps < kSteps && c.max_bytes > (1u << 20)) {
      EXPECT_EQ(undos, static_cast<int>(c.max_steps));
    }
    if (c.max_bytes == 0) {
      EXPECT_EQ(undos, 1);
    }
    if (c.max_bytes == 20000) {
      EXPECT_LT(undos, kSteps);  // a step holds up to 2,400 bytes of lines
    }
    while (history.Redo(array.array()->items, state)) {
    }
    EXPECT_EQ(Read(array, state.line_count), seen.back());
    EXPECT_EQ(history.position(), positions.back());
    for (const auto& item : array.array()->items) ASSERT_TRUE(item.IsText());
    EXPECT_EQ(array.array()->items.size(), kSize);
  }
}

}  // namespace
}  // namespace bureau::document
