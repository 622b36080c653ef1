// A block insertion begun under one editor context is forgotten when the
// context goes: a new one, even at the old one's address, gets no cell of
// it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/context.h"
#include "host/caller.h"
#include "host/runtime.h"
#include "natives/natives.h"
#include "support/document.h"

namespace bureau::testing {
namespace {

constexpr EditorSetup kSetup{.top = 1, .left = 0, .bottom = 8, .right = 39, .capacity = 40, .width = 24};

int AsInt(const std::optional<host::Value>& v) {
  return v && v->IsNumber() ? static_cast<int>(v->number().AsReal()) : -9999;
}

// C_INIT on a new document of the lines, which are then put back and
// counted.
host::Value Open(host::Caller& natives, const std::vector<LineSpec>& lines) {
  host::Value doc = MakeDocument(lines, kSetup.width, kSetup.capacity);
  natives.Call("C_INIT", doc, kSetup.top, kSetup.left, kSetup.bottom, kSetup.right, kSetup.capacity, kSetup.width,
               kSetup.visible);
  for (std::size_t i = 0; i < lines.size(); ++i) doc.array()->items[i] = EncodeLine(lines[i], kSetup.width);
  natives.Call("C_SET_TEXT", static_cast<int>(lines.size()) - 1);
  return doc;
}

// C_COPY_BLO of the cells of `text` in line `line` from column 1 (which
// sets the block length), and a transfer string holding those cells
// (attribute 0) where C_MOVE_B_F takes them: at byte 4 x text width, in
// 2 x (3 x width + 1 + length) bytes.
host::Value Transfer(host::Caller& natives, host::Value& doc, int line, const std::string& text) {
  host::Value copy = host::Value::Text(std::string(2 * text.size(), '\0'));
  natives.Call("C_COPY_BLO", doc, &copy, line, 1, line, static_cast<int>(text.size()));
  EXPECT_EQ(AsInt(natives.Call("C_GET_GLOB", 8)), static_cast<int>(text.size()));
  const std::size_t width = kSetup.width;
  std::string transfer(2 * (3 * width + 1 + text.size()), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) transfer[4 * width + 2 * i] = text[i];
  return host::Value::Text(std::move(transfer));
}

TEST(PendingInsertion, EndsWithItsContext) {
  struct Case {
    const char* what;
    bool close, init;
    bool writes;
  };
  const Case cases[] = {
      {"same context", false, false, true},
      {"C_CLOSE, then C_INIT", true, true, false},
      {"C_INIT over the open context", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::Runtime rt(natives::AllNatives());
    host::Caller natives(rt);
    host::Value doc = Open(natives, {"abcdef ghi\r", "jklmno\x04"});
    host::Value transfer = Transfer(natives, doc, 2, "jkl");
    ASSERT_EQ(AsInt(natives.Call("C_MOVE_B_F", doc, 1, 3, &transfer)), 2);
    const void* old_context = editor::CurrentEditor(rt);
    if (c.close) natives.Call("C_CLOSE");
    if (c.init) doc = Open(natives, {"xyz\r", "uvw\x04"});
    SCOPED_TRACE(editor::CurrentEditor(rt) == old_context ? "context at the old address" : "context elsewhere");
    auto elements = [&doc] {
      std::vector<std::string> texts;
      for (const host::Value& item : doc.array()->items) texts.push_back(item.text());
      return texts;
    };
    const std::vector<std::string> before = elements();
    // The stream ends with line 1's hard line end: one call fills it.
    EXPECT_EQ(AsInt(natives.Call("C_MOVE_B_N", doc, 1, transfer)), 0);
    if (c.writes) {
      EXPECT_EQ(LineText(doc, 1), "abjklcdef ghi\r");
    } else {
      EXPECT_EQ(AsInt(natives.Call("C_MOVE_B_N", doc, 2, transfer)), 0);
      EXPECT_TRUE(elements() == before)
          << "a cell of the old block reached the new document";
    }
  }
}

}  // namespace
}  // namespace bureau::testing
