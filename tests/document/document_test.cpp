// The Document: the editing cycle, files and the undo history.
#include "document/document.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_runtime.h"

namespace bureau::document {
namespace {

// Takes snapshots of a small Document around typing, undo and redo; the bar after each line makes
// two snapshots equal only if the lines also break at the same places.
std::string Text(const Document& doc) {
  std::string all;
  for (int line = 1; line <= doc.line_count(); ++line) all += doc.LineText(line) + "|";
  return all;
}

TEST(Document, TypesBreaksAndUndoes) {
  DocumentOptions options;
  options.text_width = 20;
  Document doc(bureau::testing::TestRuntime(), options);
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_TRUE(doc.TypeText("Sehr geehrte Damen und Herren, wir schreiben Ihnen heute.\r"));
  const std::string typed = Text(doc);
  EXPECT_GT(doc.line_count(), 3) << typed;
  EXPECT_TRUE(doc.modified());
  for (char c : std::string("Neu")) doc.Type(static_cast<std::uint8_t>(c));
  EXPECT_NE(Text(doc), typed);
  EXPECT_TRUE(doc.Undo());  // the typed run is one step
  EXPECT_EQ(Text(doc), typed);
  EXPECT_TRUE(doc.Undo());
  // The whole first TypeText is one undo step too, so the second Undo leads back to the single
  // line of a new document.
  EXPECT_EQ(doc.line_count(), 1);
  EXPECT_FALSE(doc.modified());
  EXPECT_TRUE(doc.Redo());
  EXPECT_TRUE(doc.Redo());
  EXPECT_EQ(doc.LineText(doc.line_count()).back(), '\4');
}

}  // namespace
}  // namespace bureau::document
