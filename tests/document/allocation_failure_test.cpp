// Memory that runs out in the middle of the work of the document layer's
// callers: typing with the layout driver, a block move, a save and a load.
// Each scenario runs again and again on a fresh runtime, the n-th host
// allocation (HostAlloc, error 5304) failing in run n, until a run completes
// without a failure. Every run must end cleanly: the error reported, every
// host block given back, and the document blank (the editor could not be
// opened) or the same as in a run without failure, never half done.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "document/layout_driver.h"
#include "document/streams.h"
#include "document/transfers.h"
#include "host/caller.h"
#include "host/host.h"
#include "natives/natives.h"
#include "support/document.h"

namespace bureau::document {
namespace {

constexpr int kWidth = 20;
constexpr int kCapacity = 30;
const std::string kTyped = "Sehr geehrte Damen und Herren, wir bestaetigen den Termin.";

// Every character of lines 1..kCapacity, the end mark dropped.
std::string DocumentText(const host::Value& lines) {
  std::string text;
  for (int line = 1; line <= kCapacity; ++line) text += testing::LineText(lines, line);
  if (!text.empty() && text.back() == '\x04') text.pop_back();
  return text;
}

// Types the text letter by letter through the layout driver.
void Type(host::Runtime& rt, host::Value& lines, const std::string& text) {
  LayoutDriver driver(rt, lines);
  host::Caller natives(rt);
  for (char c : text) {
    natives.Call("C_INSERT", static_cast<int>(static_cast<unsigned char>(c)), &lines);
    driver.AfterTyping();
    natives.Call("C_FIND_CUR", &lines);
  }
}

// Runs `scenario` with HostAlloc call n failing for n = 1, 2, ... until a run
// makes fewer than n allocations; returns the runs that failed. The scenario
// returns the document text it leaves ("" when it could not start).
int ForEveryFailingHostAlloc(const std::function<std::string(host::Runtime&)>& scenario) {
  std::string complete;
  {
    host::Runtime rt(natives::AllNatives());
    complete = scenario(rt);
    EXPECT_EQ(host::HostBlocksInUse(rt), 0u);
  }
  EXPECT_FALSE(complete.empty());
  for (std::size_t n = 1;; ++n) {
    host::Runtime rt(natives::AllNatives());
    rt.memory().fail_at = n;
    std::string text;
    try {
      text = scenario(rt);
    } catch (const host::HostRuntimeError& e) {
      EXPECT_EQ(e.code(), host::kErrorMemory);
    }
    EXPECT_EQ(host::HostBlocksInUse(rt), 0u) << "run " << n;
    if (rt.memory().allocations < n) {
      EXPECT_EQ(text, complete);
      return static_cast<int>(n - 1);
    }
    EXPECT_TRUE(text.empty() || text == complete) << "run " << n << ": " << text;
  }
}

TEST(AllocationFailure, TypedParagraphWithLayout) {
  const int runs = ForEveryFailingHostAlloc([](host::Runtime& rt) -> std::string {
    EditorSession session(rt, kWidth, kCapacity);
    if (!session.ok()) {
      EXPECT_EQ(DocumentText(session.lines()), "");
      return "";
    }
    Type(rt, session.lines(), kTyped);
    return DocumentText(session.lines());
  });
  EXPECT_GE(runs, 1);
}

TEST(AllocationFailure, BlockMove) {
  const int runs = ForEveryFailingHostAlloc([](host::Runtime& rt) -> std::string {
    EditorSession session(rt, kWidth, kCapacity);
    if (!session.ok()) return "";
    Type(rt, session.lines(), kTyped);
    LayoutDriver driver(rt, session.lines());
    host::Value transfer = driver.CopyBlock(1, 1, 1, 5);  // "Sehr "
    driver.DeleteBlock(1, 1, 1, 5);
    driver.InsertBlock(2, 1, transfer);
    return DocumentText(session.lines());
  });
  EXPECT_GE(runs, 1);
}

TEST(AllocationFailure, DocumentSaveAndLoad) {
  const int runs = ForEveryFailingHostAlloc([](host::Runtime& rt) -> std::string {
    std::ostringstream file;
    {
      EditorSession session(rt, kWidth, kCapacity);
      if (!session.ok()) return "";
      Type(rt, session.lines(), kTyped);
      StreamSink sink(file);
      std::string error;
      EXPECT_TRUE(SaveDocument(rt, session.lines(), sink, error)) << error;
    }
    EditorSession session(rt, kWidth, kCapacity);
    if (!session.ok()) return "";
    std::istringstream in(file.str());
    StreamSource source(in);
    std::string error;
    EXPECT_TRUE(LoadDocument(rt, session.lines(), source, error)) << error;
    return DocumentText(session.lines());
  });
  EXPECT_GE(runs, 2);
}

}  // namespace
}  // namespace bureau::document
