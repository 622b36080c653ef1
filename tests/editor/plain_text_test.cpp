// Plain-text import and export: line ends, the end-of-text mark, chunks,
// and round trips of random texts.
#include "editor/plain_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/transfer_support.h"
#include "support/native_call.h"

namespace bureau::editor {
namespace {

using bureau::testing::Arg;
using bureau::testing::AsInt;
using bureau::testing::CallFn;
using testing::MakeLine;
using bureau::testing::TestEditor;
using testing::TransferSetup;
using testing::VectorLines;

// Cells count from 1, and a line's closing CR or end-of-text mark is a cell like the others, so it
// appears in the result.
std::string Chars(const LineBuffer& line) {
  std::string s;
  for (int k = 1; k <= line.cell_count(); ++k) s += static_cast<char>(line.ch(k));
  return s;
}

// Imports the text as a caller does: 4,096-byte chunks, the bytes a call
// leaves in front of the next chunk, the last chunk shorter. Returns the
// lines, or fails.
std::vector<std::string> ImportAll(EditorState& state, LineStore& lines, const std::string& text) {
  std::string chunk;
  std::size_t next = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    // Only the room left beside the carried bytes is filled: with 16 bytes kept from the last
    // call, 4,080 new ones are added.
    const std::size_t take = std::min(kTransferBufferBytes - chunk.size(), text.size() - next);
    chunk.append(text, next, take);
    next += take;
    const int r = LoadText(state, lines, {reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()});
    EXPECT_GE(r, 0);
    // EXPECT_GE records the failure but does not stop, and a negative count would turn into a huge
    // size_t in the erase below.
    if (r < 0) return {};
    // Decided before the erase shortens the chunk. A text of exactly 4,096 bytes fills its chunk,
    // so one more, shorter chunk has to follow to end the import.
    const bool last = chunk.size() < kTransferBufferBytes;
    // The r bytes that stay are the tail of the chunk, where the unfinished line begins.
    chunk.erase(0, chunk.size() - static_cast<std::size_t>(r));
    if (last) break;
  }
  // Comes after the last chunk and before line_count is read for the result.
  FinishLoad(state);
  std::vector<std::string> out;
  LineBuffer line;
  for (int i = 1; i <= state.context->line_count; ++i) {
    lines.Load(i, line);
    out.push_back(Chars(line));
  }
  return out;
}

// Calls SaveText until it returns 0. The place reached between calls is held in the test runtime,
// not in a variable here, so an export broken off halfway would affect the next one.
std::string ExportAll(EditorState& state, const LineStore& lines, int limit = 0) {
  std::string out;
  std::vector<std::uint8_t> buffer(kTransferBufferBytes);
  for (int guard = 0; guard < 100000; ++guard) {
    const int n = SaveText(state, lines, buffer, limit);
    if (n == 0) {
      EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 1);
      return out;
    }
    out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
  }
  ADD_FAILURE() << "export does not end";
  return out;
}

TEST(PlainText, ImportAndExportEdgeCases) {
  struct Case {
    const char* what;
    int width;
    std::string text;
    // Expected cells after import: the CR of a CR LF stays as the last cell, its LF is dropped,
    // and the last line closes with \x04.
    std::vector<std::string> lines;
    // Expected bytes after export: each line but the last ends in CR LF, whether a CR or the width
    // broke it, and the mark is not written. That is why a lone CR comes back as two bytes.
    std::string exported;
  };
  // Twenty groups of four letters and 19 spaces are 99 characters, 100 cells with the end mark. At
  // width 60 the first line takes twelve groups with their spaces, and 39 characters go to the
  // second.
  const std::string hundred = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq rrrr ssss tttt";
  // A full line leaves no cell for the end mark: ten letters at width 10 put the mark on a line of
  // its own, and the export gains a CR LF. Width 255 breaks after 254 characters, and a hyphen
  // stays on the line it ends.
  const Case cases[] = {
      {"nothing", 60, "", {"\x04"}, ""},
      {"no line end", 60, "ab", {"ab\x04"}, "ab"},
      {"CR LF", 60, "x\r\ny", {"x\r", "y\x04"}, "x\r\ny"},
      {"ends with CR LF", 60, "x\r\n", {"x\r", "\x04"}, "x\r\n"},
      {"lone CR", 60, "a\rb", {"a\r", "b\x04"}, "a\r\nb"},
      {"lone LF, tab, NUL", 60, std::string("a\nb\t\0c", 6), {std::string("a\nb\t\0c\x04", 7)}, std::string("a\nb\t\0c", 6)},
      {"paragraph of 100", 60, hundred,
       {hundred.substr(0, 60), hundred.substr(60) + "\x04"}, hundred.substr(0, 60) + "\r\n" + hundred.substr(60)},
      {"width without a break", 10, "abcdefghij", {"abcdefghij", "\x04"}, "abcdefghij\r\n"},
      {"width 255", 255, std::string(300, 'w'), {std::string(254, 'w'), std::string(46, 'w') + "\x04"},
       std::string(254, 'w') + "\r\n" + std::string(46, 'w')},
      {"hyphen", 10, "abcd-efghijk", {"abcd-", "efghijk\x04"}, "abcd-\r\nefghijk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEditor ed(TransferSetup(c.width, 50));
    MemoryLineStore lines = VectorLines(ed.ctx, 51);
    // The import has to run first, since the export reads the lines and the line count it leaves
    // in the same state.
    EXPECT_EQ(ImportAll(ed.state, lines, c.text), c.lines);
    EXPECT_EQ(ExportAll(ed.state, lines), c.exported);
    EXPECT_EQ(lines.lines[1].alignment(), kAlignLeft);
  }
}

TEST(PlainText, NativesImportAndExport) {
  TestEditor ed(TransferSetup(60, 10));
  host::Value lines = testing::BlankLineArray(ed.ctx, 11);
  LineBuffer keep = MakeLine("zz");
  keep.saved_alignment() = 4;
  keep.bytes[5] = 9;
  testing::PutLine(ed.ctx, lines, 1, keep);
  // Seven characters, CR LF and five more make the 14 bytes. The text is shorter than a full
  // chunk, so its last line is stored at once and 0 bytes are left over.
  EXPECT_EQ(AsInt(CallFn("C_LOAD_ASC", {lines, std::string("one two\r\nthree"), 14})), 0);
  CallFn("C_LOAD_INI");
  EXPECT_EQ(ed.ctx.line_count, 2);
  const LineBuffer first = testing::GetLine(lines, 1);
  EXPECT_EQ(Chars(first), "one two\r");
  EXPECT_EQ(first.gap_count(), 1);
  EXPECT_EQ(first.saved_alignment(), 4);
  EXPECT_EQ(first.bytes[5], 0);
  // Passed by reference, the empty text comes back 4,096 bytes long. Only the returned count tells
  // a script that 14 of them are output.
  host::Value buf = host::Value::Text("");
  EXPECT_EQ(AsInt(CallFn("C_SAVE_ASC", {lines, Arg::Ref(buf), 0})), 14);
  EXPECT_EQ(buf.text().size(), 4096u);
  EXPECT_EQ(buf.text().substr(0, 14), "one two\r\nthree");
  // The call that returns 0 does not touch the script's variable, so the earlier contents must not
  // be taken for new output.
  host::Value untouched = host::Value::Text("keep");
  EXPECT_EQ(AsInt(CallFn("C_SAVE_ASC", {lines, Arg::Ref(untouched), 0})), 0);
  EXPECT_EQ(untouched.text(), "keep");
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 1);
}

TEST(PlainText, EveryZeroEndsTheExport) {
  // A limit that stops just before an empty last line: the next call handles
  // only that line, returns 0 and the export is over, not half way.
  TestEditor ed(TransferSetup(10, 10));
  // Lines are put into the store directly here, without an import to count them.
  ed.ctx.line_count = 3;
  MemoryLineStore lines = VectorLines(ed.ctx, 10);
  lines.lines[1] = MakeLine("abcdefghi\r");
  lines.lines[2] = MakeLine("abcdefghi\r");
  lines.lines[3] = MakeLine("\x04");
  std::vector<std::uint8_t> buffer(kTransferBufferBytes);
  // Nine letters and CR LF are 11 bytes. Two such lines make exactly 22, yet a call with limit 22
  // gives only one of them.
  EXPECT_EQ(SaveText(ed.state, lines, buffer, 22), 11);
  EXPECT_EQ(SaveText(ed.state, lines, buffer, 22), 11);
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 3);
  EXPECT_EQ(SaveText(ed.state, lines, buffer, 22), 0);
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 1);
  // The empty document.
  ed.ctx.line_count = 1;
  lines.lines[1] = MakeLine("\x04");
  EXPECT_EQ(SaveText(ed.state, lines, buffer, 0), 0);
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 1);
  // A damaged last line without its end-of-text mark loses nothing.
  lines.lines[1] = MakeLine("");
  EXPECT_EQ(SaveText(ed.state, lines, buffer, 0), 0);
  // Without a mark the last line still gets no CR LF: the two letters are the whole output.
  lines.lines[1] = MakeLine("ab");
  EXPECT_EQ(SaveText(ed.state, lines, buffer, 0), 2);
  // The last call returned 2, not the closing 0, and the position belongs to the runtime rather
  // than to this editor, so it is reset for whatever runs next.
  SetTransferLine(bureau::testing::TestRuntime(), 1);
}

TEST(PlainText, LimitsAndTheBufferBoundEveryCall) {
  TestEditor ed(TransferSetup(254, 400));
  ed.ctx.line_count = 300;
  MemoryLineStore lines = VectorLines(ed.ctx, 400);
  // 200 letters and a space become 203 bytes with CR LF. The letter changes from line to line, so
  // a line skipped or doubled between two calls shows up in the comparison.
  for (int i = 1; i < 300; ++i) lines.lines[i] = MakeLine(std::string(200, 'a' + i % 26) + " ");
  lines.lines[300] = MakeLine("end\x04");
  const std::string whole = ExportAll(ed.state, lines, 0);
  EXPECT_EQ(whole.size(), 299u * 203 + 3);
  // The limits run from less than one line to more than the buffer. They may move the cuts between
  // calls but must not change the joined bytes.
  for (int limit : {1, 256, 257, 1000, 4096, 20000}) EXPECT_EQ(ExportAll(ed.state, lines, limit), whole) << limit;
}

TEST(PlainText, FullChunkLeavesItsUnfinishedLine) {
  TestEditor ed(TransferSetup(20, 1000));
  MemoryLineStore lines = VectorLines(ed.ctx, 1000);
  std::string text;
  while (text.size() < 5000) text += "word ";
  // Width 20 holds four words of five characters, so 4,096 bytes are 204 full lines and 16 bytes
  // over. The check below accepts 1 to 20 carried bytes.
  const std::string chunk = text.substr(0, 4096);
  const int r = LoadText(ed.state, lines, {reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()});
  EXPECT_GT(r, 0);
  EXPECT_LE(r, 20);
  // A CR in the last byte of a full chunk waits for its LF: a line starts
  // at 4,076 and holds 19 characters and the CR in byte 4,095.
  std::string crlf;
  // 370 lines of 11 bytes are 4,070, and the six bytes added next bring the y line to offset
  // 4,076.
  for (int i = 0; i < 370; ++i) crlf += "xxxxxxxxx\r\n";
  crlf += "xxxx\r\n" + std::string(19, 'y') + "\r\nnext";
  ASSERT_EQ(crlf[4095], '\r');
  SetTransferLine(bureau::testing::TestRuntime(), 1);
  const std::vector<std::string> got = ImportAll(ed.state, lines, crlf);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[got.size() - 2], std::string(19, 'y') + "\r");
  // An LF read as a character of its own at the start of the second chunk would stand in front of
  // this text.
  EXPECT_EQ(got.back(), "next\x04");
}

TEST(PlainText, ImportStopsBeyondLineCapacity) {
  TestEditor ed(TransferSetup(60, 2));
  host::Value lines = testing::BlankLineArray(ed.ctx, 3);
  EXPECT_EQ(AsInt(CallFn("C_LOAD_ASC", {lines, std::string("a\r\nb"), 4})), 0);
  SetTransferLine(bureau::testing::TestRuntime(), 1);
  // The CR LF at the end opens a third line for the end mark, one more than the capacity of 2. The
  // same text without it fitted.
  EXPECT_EQ(AsInt(CallFn("C_LOAD_ASC", {lines, std::string("a\r\nb\r\n"), 6})), -1);
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 1);
  EXPECT_EQ(ed.ctx.line_count, 1);
}

// A CR not followed by LF is exported as CR LF.
std::string NormalizeReturns(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // The end of the text counts as "no LF follows", so a final CR is completed too. "\r\r\n"
    // becomes "\r\n\r\n": only the first CR gains an LF.
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) out += '\n';
  }
  return out;
}

TEST(PlainText, RandomTextsKeepEveryByte) {
  std::mt19937 rng(99);
  // Length 21 takes in the literal's own closing NUL, and one more is appended, so NUL fills two
  // of the 22 places. The repeated spaces and hyphens make line breaks more frequent.
  const std::string alphabet = std::string("abcdefgh   --\t\r\n\x81\x94\xff\x1a", 21) + std::string(1, '\0');
  for (int round = 0; round < 60; ++round) {
    // The first five rounds may draw widths up to 254; the later ones stay at 40 or less, which
    // gives many more breaks.
    const int width = std::uniform_int_distribution<int>(2, round < 5 ? 254 : 40)(rng);
    TestEditor ed(TransferSetup(width, 32000));
    ed.ctx.tab_stops = {8, 16, 24, 32};
    MemoryLineStore lines = VectorLines(ed.ctx, 32000);
    std::string text(std::uniform_int_distribution<int>(0, 13000)(rng), 'a');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    // The first chunk ends at byte 4,095, so every third round with enough text has a CR LF split
    // between two chunks.
    if (round % 3 == 0 && text.size() > 4097) {
      text[4095] = '\r';
      text[4096] = '\n';
    }
    ImportAll(ed.state, lines, text);
    // Soft breaks add CR LF; taking those out gives the text back.
    std::string rebuilt;
    for (int i = 1; i <= ed.ctx.line_count; ++i) {
      const LineBuffer& l = lines.lines[i];
      ASSERT_LE(l.cell_count(), width);
      // A tab that fits nowhere stands alone with its real width.
      if (l.cell_count() > 1 || l.ch(1) != kTab) {
        ASSERT_LE(l.display_len(), width);
      }
      // An empty line would make the back() calls below undefined, so the test stops here first.
      ASSERT_GE(l.cell_count(), 1);
      std::string chars = Chars(l);
      // The last line gives up its end mark, a line ending in CR gets back the LF the import
      // dropped, and a line broken by the width gets nothing.
      if (i == ed.ctx.line_count) {
        ASSERT_EQ(chars.back(), '\x04');
        chars.pop_back();
      } else if (chars.back() == '\r') {
        chars += '\n';
      }
      rebuilt += chars;
    }
    ASSERT_EQ(rebuilt, NormalizeReturns(text)) << "width " << width;
  }
}

TEST(PlainText, TextsWithShortLinesRoundTripExactly) {
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    const int width = std::uniform_int_distribution<int>(2, 80)(rng);
    TestEditor ed(TransferSetup(width, 32000));
    MemoryLineStore lines = VectorLines(ed.ctx, 32000);
    std::string text;
    const std::size_t target = std::uniform_int_distribution<std::size_t>(0, 12000)(rng);
    while (text.size() < target) {
      // At most width - 1 characters leave a cell for the CR, so that no soft break adds bytes the
      // text did not have.
      const int len = std::uniform_int_distribution<int>(0, width - 1)(rng);
      for (int k = 0; k < len; ++k) text += static_cast<char>("ab \t\n\x1a\xff"[rng() % 7]);
      text += "\r\n";
    }
    if (round % 2 == 1) text.resize(text.size() - 2);
    const auto got = ImportAll(ed.state, lines, text);
    // About one round in three exports with limit 0, and the others draw a limit from 0 to 4,999.
    ASSERT_EQ(ExportAll(ed.state, lines, static_cast<int>(rng() % 3 == 0 ? 0 : rng() % 5000)), text) << round;
  }
}

}  // namespace
}  // namespace bureau::editor
