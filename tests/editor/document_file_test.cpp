// The document file: header and line records byte for byte, masking of byte
// 26, chunked loading, damaged records, and save/load round trips.
#include "editor/document_file.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using testing::BlankLineArray;
using testing::EndOfTextLine;
using testing::MakeLine;
using testing::Meaning;
using bureau::testing::TestEditor;
using testing::TransferSetup;
using testing::PutLine;
using testing::VectorLines;

using Bytes = std::vector<std::uint8_t>;

// WriteRecord gets room for the largest record, and its answer, the bytes written, then cuts the
// vector to size.
Bytes Record(const LineBuffer& line) {
  Bytes out(kMaxRecordBytes);
  out.resize(WriteRecord(line, out.data()));
  return out;
}

TEST(DocumentFile, NewDocumentSavesAsHeaderAndOneRecord) {
  TestEditor ed(TransferSetup(60, 10));
  ed.ctx.tab_width = 4;
  ed.ctx.tab_stops[0] = 10;
  ed.ctx.tab_stops[1] = 26;
  // The arrays have one element more than the line capacity; the text lines start at element 1.
  host::Value lines = BlankLineArray(ed.ctx, 11);
  LineBuffer first = EndOfTextLine();
  first.gap_count() = 7;
  first.bytes[5] = 'x';
  first.bytes[6] = 26;
  PutLine(ed.ctx, lines, 1, first);

  host::Value header_buf = host::Value::Text("");
  EXPECT_EQ(AsInt(CallFn("C_SAVE_HEA", {Arg::Ref(header_buf)})), 44);
  ASSERT_EQ(header_buf.text().size(), 4097u);
  // The header is two signature bytes, the tab width, 40 tab stops and the text width: 2 + 1 + 40
  // + 1 = 44 bytes.
  Bytes header(44, 0);
  header[0] = header[1] = 1;
  header[2] = 4;
  header[3] = 10;
  header[4] = 255;  // the stop 26, masked
  header[43] = 60;
  EXPECT_EQ(Bytes(header_buf.text().begin(), header_buf.text().begin() + 44), header);

  // The buffer is longer than the 4096 asked for and filled with z, to show that the call cuts it
  // to that size and writes only the record's own bytes.
  host::Value buf = host::Value::Text(std::string(5000, 'z'));
  EXPECT_EQ(AsInt(CallFn("C_SAVE_CW", {lines, Arg::Ref(buf), 4096})), 11);
  ASSERT_EQ(buf.text().size(), 4096u);
  // In order: run count, cell count, display length, gap count, alignment, bytes 5 to 7 of the
  // line, the characters, then a length and an attribute for each run. The 26 in byte 6 is stored
  // as 255. Byte 4, the saved alignment, is not in the record.
  const Bytes record = {1, 1, 1, 7, 1, 'x', 255, 0, 4, 1, 0};
  EXPECT_EQ(Bytes(buf.text().begin(), buf.text().begin() + 11), record);
  EXPECT_EQ(buf.text().substr(11), std::string(4096 - 11, 'z'));  // the rest keeps what it held
  host::Value untouched = host::Value::Text("keep");
  // With every line saved, the next call answers 0, leaves its buffer alone and puts the transfer
  // line back to 1, ready for another save.
  EXPECT_EQ(AsInt(CallFn("C_SAVE_CW", {lines, Arg::Ref(untouched), 4096})), 0);
  EXPECT_EQ(untouched.text(), "keep");
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 1);
}

TEST(DocumentFile, RecordsHoldRunsAndMaskOnlyOutsideTheCharacters) {
  struct Case {
    const char* what;
    LineBuffer line;
    Bytes record;
  };
  LineBuffer empty;
  // A line without cells still gets one run, of length 0, with the attribute of cell 1; here that
  // is 26 and so is stored as 255.
  empty.attr(1) = 26;
  LineBuffer wide = MakeLine("\x1a\xff", {26, 255});
  wide.display_len() = 26;
  // 26 cells of one attribute: the count, the width and the run length 26.
  const LineBuffer run26 = MakeLine(std::string(26, 'z'), std::vector<std::uint8_t>(26, 2));
  // 26 appears here as cell count, display length and run length, and all three are stored as 255.
  // The run count stays 1.
  Bytes run26_record = {1, 255, 255, 0, 1, 0, 0, 0};
  run26_record.insert(run26_record.end(), 26, 'z');
  run26_record.insert(run26_record.end(), {255, 2});
  const Case cases[] = {
      {"two runs", MakeLine("Ab", {0, 1}), {2, 2, 2, 0, 1, 0, 0, 0, 'A', 'b', 1, 0, 1, 1}},
      {"one run", MakeLine("hello", {3, 3, 3, 3, 3}), {1, 5, 5, 0, 1, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 5, 3}},
      {"no cells", empty, {1, 0, 0, 0, 0, 0, 0, 0, 0, 255}},
      {"26 and 255", wide, {2, 2, 255, 0, 1, 0, 0, 0, 26, 255, 1, 255, 1, 255}},
      {"run of 26", run26, run26_record},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Record(c.line), c.record);
    // RecordSize has to give the same size that WriteRecord really writes, in the masked cases
    // too.
    EXPECT_EQ(RecordSize(c.line), c.record.size());
  }
  // Read back: the characters stay, 26 and 255 in masked parts both read 26.
  TestEditor ed(TransferSetup(60, 5));
  MemoryLineStore lines = VectorLines(ed.ctx, 5);
  Bytes rec = Record(wide);
  EXPECT_EQ(LoadRecords(ed.state, lines, rec), 0);
  const LineBuffer& got = lines.lines[1];
  EXPECT_EQ(got.display_len(), 26);
  EXPECT_EQ(got.cell(1), (TextCell{26, 26}));
  // The character 255 survives because characters are not masked, but an attribute of 255 comes
  // back as 26: the file cannot tell the two apart.
  EXPECT_EQ(got.cell(2), (TextCell{255, 26}));
  rec = Record(run26);
  EXPECT_EQ(LoadRecords(ed.state, lines, rec), 0);
  EXPECT_EQ(Meaning(lines.lines[2]), Meaning(run26));
}

TEST(DocumentFile, HeaderChecksSignatureAndTextWidth) {
  TestEditor ed(TransferSetup(60));
  // A tab width of 255 is stored like a masked 26, so it reads back as 26 at the end of this test.
  ed.ctx.tab_width = 255;
  ed.ctx.tab_stops = {5, 26, 40};
  Bytes header(44);
  SaveHeader(ed.ctx, std::span<std::uint8_t, 44>(header.data(), 44));
  EXPECT_EQ(header[2], 255);
  EXPECT_EQ(header[4], 255);

  TestEditor other(TransferSetup(60));
  Bytes bad = header;
  bad[1] = 2;
  EXPECT_EQ(LoadHeader(other.ctx, bad), 0);
  EXPECT_EQ(bad[4], 255) << "a rejected header is left as it was";
  // A header one byte short is refused as a whole, and the tab width of 1 shows that nothing was
  // taken from it.
  Bytes shorter(header.begin(), header.begin() + 43);
  EXPECT_EQ(LoadHeader(other.ctx, shorter), 0);
  EXPECT_EQ(other.ctx.tab_width, 1);

  other.ctx.text_width = 40;
  Bytes copy = header;
  // When the widths differ, the call only adopts the file's text width and answers it negated. The
  // caller has to present the same header again, and that second call takes the tab settings and
  // answers 44.
  EXPECT_EQ(LoadHeader(other.ctx, copy), -60);
  EXPECT_EQ(other.ctx.text_width, 60);
  EXPECT_EQ(other.ctx.tab_width, 1) << "tab settings wait for the second call";
  EXPECT_EQ(LoadHeader(other.ctx, copy), 44);
  EXPECT_EQ(other.ctx.tab_width, 26);
  EXPECT_EQ(other.ctx.tab_stops[1], 26);
  EXPECT_EQ(other.ctx.tab_stops[2], 40);
}

TEST(DocumentFile, ChunkEndingInsideARecordLeavesItForTheNextChunk) {
  TestEditor ed(TransferSetup(60, 5));
  MemoryLineStore lines = VectorLines(ed.ctx, 5);
  Bytes file = Record(MakeLine("one ", {0, 1, 1, 0}));
  const Bytes second = Record(EndOfTextLine());
  file.insert(file.end(), second.begin(), second.end());
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    SCOPED_TRACE(cut);
    // Each round leaves the transfer line at 3, so it has to go back to 1 before the next cut.
    SetTransferLine(bureau::testing::TestRuntime(), 1);
    Bytes chunk(file.begin(), file.begin() + static_cast<long>(cut));
    const int r = LoadRecords(ed.state, lines, chunk);
    const std::size_t first_size = file.size() - second.size();
    // The answer is the number of bytes not used. A cut at 10 leaves all 10, a cut at 20 leaves
    // the 2 behind the first record, and the full 29 leave none.
    const std::size_t expect = cut < first_size ? cut : cut == file.size() ? 0 : cut - first_size;
    ASSERT_EQ(r, static_cast<int>(expect));
    // The unused bytes are the tail of the chunk and must go in front of the next one. At the last
    // cut this chunk is empty, which loads nothing and answers 0.
    Bytes rest(chunk.end() - r, chunk.end());
    rest.insert(rest.end(), file.begin() + static_cast<long>(cut), file.end());
    EXPECT_EQ(LoadRecords(ed.state, lines, rest), 0);
    EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 3);
    EXPECT_EQ(Meaning(lines.lines[1]), Meaning(MakeLine("one ", {0, 1, 1, 0})));
  }
}

TEST(DocumentFile, LoadStopsBeyondLineCapacity) {
  TestEditor ed(TransferSetup(60, 3));
  host::Value lines = BlankLineArray(ed.ctx, 4);
  Bytes file;
  for (int i = 0; i < 4; ++i) {
    const Bytes r = Record(MakeLine("x"));
    file.insert(file.end(), r.begin(), r.end());
  }
  // Each record of a single x takes 8 + 1 + 2 = 11 bytes, so three records are 33 bytes and fill
  // the capacity exactly.
  const std::string three(file.begin(), file.begin() + 3 * 11);
  EXPECT_EQ(AsInt(CallFn("C_LOAD_CW", {lines, three, 33})), 0);
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 4);
  SetTransferLine(bureau::testing::TestRuntime(), 1);
  const std::string four(file.begin(), file.end());
  // The fourth record has no line to go to. The load is given up with -1 and the transfer line
  // returns to 1, but the lines already filled are not undone.
  EXPECT_EQ(AsInt(CallFn("C_LOAD_CW", {lines, four, 44})), -1);
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 1);
  EXPECT_EQ(ed.ctx.line_count, 1);
  EXPECT_EQ(testing::GetLine(lines, 3).ch(1), 'x');
}

TEST(DocumentFile, LoadKeepsSavedAlignmentAndFinishes) {
  TestEditor ed(TransferSetup(60, 5));
  host::Value lines = BlankLineArray(ed.ctx, 6);
  LineBuffer before = MakeLine("old text");
  // The saved alignment has no place in the record, so the loader must take it over from the
  // element it overwrites.
  before.saved_alignment() = 3;
  PutLine(ed.ctx, lines, 1, before);
  const Bytes rec = Record(EndOfTextLine());
  ed.ctx.cursor_line = ed.ctx.top_line = 7;
  CallFn("C_LOAD_CW", {lines, std::string(rec.begin(), rec.end()), 11});
  CallFn("C_LOAD_INI");
  const LineBuffer got = testing::GetLine(lines, 1);
  EXPECT_EQ(got.saved_alignment(), 3);
  EXPECT_EQ(got.cell_count(), 1);
  EXPECT_EQ(got.ch(2), 'l') << "cells behind the record keep what the element held";
  EXPECT_EQ(ed.ctx.line_count, 1);
  EXPECT_EQ(ed.ctx.cursor_line, 1);
  EXPECT_EQ(ed.ctx.top_line, 1);
  EXPECT_EQ(ed.ctx.redraw_to, 20);
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 1);
}

TEST(DocumentFile, LengthBeyondTheTextIsCut) {
  TestEditor ed(TransferSetup(60, 5));
  host::Value lines = BlankLineArray(ed.ctx, 6);
  const Bytes rec = Record(MakeLine("abc"));
  const std::string text(rec.begin(), rec.end() - 1);  // one byte short
  // The record needs 13 bytes and the text has 12. The length 4000 is cut to those 12, which all
  // come back as unused; a negative length counts as 0.
  EXPECT_EQ(AsInt(CallFn("C_LOAD_CW", {lines, text, 4000})), static_cast<int>(text.size()));
  EXPECT_EQ(AsInt(CallFn("C_LOAD_CW", {lines, text, -5})), 0);
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 1);
}

TEST(DocumentFile, DamagedRecordsStayInsideRecordAndLine) {
  struct Case {
    const char* what;
    Bytes record;
    int cells;
    Bytes attrs;
  };
  // Each record has the length its own counts call for, so all its bytes are used and only the
  // runs disagree with the cells. Cells without a run get attribute 0. In the second case the run
  // of 9 is cut at cell 2 and the run behind it has no effect.
  const Case cases[] = {
      {"runs cover fewer cells", {1, 3, 3, 0, 1, 0, 0, 0, 'a', 'b', 'c', 1, 5}, 3, {5, 0, 0}},
      {"runs cover more cells", {2, 2, 2, 0, 1, 0, 0, 0, 'a', 'b', 9, 5, 4, 6}, 2, {5, 5}},
      {"no runs", {0, 2, 2, 0, 1, 0, 0, 0, 'a', 'b'}, 2, {0, 0}},
  };
  TestEditor ed(TransferSetup(10, 5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryLineStore lines = VectorLines(ed.ctx, 5);
    SetTransferLine(bureau::testing::TestRuntime(), 1);
    Bytes rec = c.record;
    EXPECT_EQ(LoadRecords(ed.state, lines, rec), 0);
    ASSERT_EQ(lines.lines[1].cell_count(), c.cells);
    for (int k = 1; k <= c.cells; ++k) EXPECT_EQ(lines.lines[1].attr(k), c.attrs[k - 1]);
  }
  // More cells than a stored line holds: the line keeps text_width + 1.
  Bytes big = {1, 40, 40, 0, 1, 0, 0, 0};
  // The letters go up from a, so the eleventh and last cell kept is k. All 50 bytes must still
  // count as used, or the next record would be read from the wrong place.
  for (int k = 0; k < 40; ++k) big.push_back(static_cast<std::uint8_t>('a' + k % 26));
  big.push_back(40);
  big.push_back(2);
  MemoryLineStore lines = VectorLines(ed.ctx, 5);
  SetTransferLine(bureau::testing::TestRuntime(), 1);
  EXPECT_EQ(LoadRecords(ed.state, lines, big), 0);
  EXPECT_EQ(lines.lines[1].cell_count(), 11);
  EXPECT_EQ(lines.lines[1].cell(11), (TextCell{'k', 2}));

  // Random bytes: whatever the loader makes of them stays in bounds.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    // Up to 900 bytes is more than the largest record, so the junk can hold whole records as well
    // as broken ones.
    Bytes junk(std::uniform_int_distribution<int>(0, 900)(rng));
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
    SetTransferLine(bureau::testing::TestRuntime(), 1);
    MemoryLineStore any = VectorLines(ed.ctx, 5);
    const int r = LoadRecords(ed.state, any, junk);
    // -1 means the junk ran past the line capacity; other answers are bytes left over, never more
    // than were given.
    ASSERT_GE(r, -1);
    ASSERT_LE(r, static_cast<int>(junk.size()));
    for (const LineBuffer& l : any.lines) ASSERT_LE(l.cell_count(), 11);
  }
  // The last round may have stopped at any line, so the transfer line is put back for what runs
  // next.
  SetTransferLine(bureau::testing::TestRuntime(), 1);
}

// Saves the whole document with the given limit; the pieces back to back.
Bytes SaveAll(EditorState& state, LineStore& lines, int limit) {
  Bytes file(kHeaderBytes);
  SaveHeader(*state.context, std::span<std::uint8_t, kHeaderBytes>(file.data(), kHeaderBytes));
  Bytes buffer(kTransferBufferBytes);
  // The count ends the loop if a save never answers 0. Such a failure is added without an
  // assertion, because the fatal ones of GoogleTest cannot be used in a function that returns a
  // value.
  for (int guard = 0; guard < 10000; ++guard) {
    // The records go to the buffer's start; the bytes behind them keep
    // what they held, a record that did not fit included.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0xA5});
    const int n = SaveRecords(state, lines, buffer, limit);
    EXPECT_TRUE(std::all_of(buffer.begin() + n, buffer.end(), [](std::uint8_t b) { return b == 0xA5; }));
    if (n == 0) return file;
    // The limit bends for a single record: even a limit of 1 lets one whole record through, so
    // each call makes progress. A limit of 0 leaves only the buffer size as a bound.
    EXPECT_TRUE(limit == 0 || n <= std::max(limit, static_cast<int>(kMaxRecordBytes))) << n << " " << limit;
    file.insert(file.end(), buffer.begin(), buffer.begin() + n);
  }
  ADD_FAILURE() << "save does not end";
  return file;
}

// Loads `file` presenting first the bytes up to `first_cut`, then 4,096-byte
// chunks; the bytes a call leaves go to the front of the next chunk.
void LoadAll(EditorState& state, LineStore& lines, const Bytes& file, std::size_t first_cut) {
  Bytes header(file.begin(), file.begin() + kHeaderBytes);
  ASSERT_EQ(LoadHeader(*state.context, header), 44);
  std::size_t next = kHeaderBytes;
  Bytes chunk;
  std::size_t want = first_cut;
  while (next < file.size() || !chunk.empty()) {
    // Bytes left from the last call count towards the wanted size: with 10 left over, 4096 asks
    // for 4086 more. The inner min keeps the unsigned subtraction from wrapping when more is left
    // over than wanted.
    const std::size_t take = std::min(want - std::min(want, chunk.size()), file.size() - next);
    chunk.insert(chunk.end(), file.begin() + static_cast<long>(next), file.begin() + static_cast<long>(next + take));
    next += take;
    const int r = LoadRecords(state, lines, chunk);
    ASSERT_GE(r, 0);
    // Once the file is used up, leftover bytes could never be completed and the loop would not
    // end.
    if (next == file.size()) {
      ASSERT_EQ(r, 0) << "bytes left over at the end";
    }
    chunk.erase(chunk.begin(), chunk.end() - r);
    // Only the first chunk has the caller's size. A first cut of 0 therefore loads an empty chunk
    // once and then goes on normally.
    want = kTransferBufferBytes;
  }
  FinishLoad(state);
}

// The record of a line written out plainly, cell by cell, for comparison.
Bytes PlainRecord(const LineBuffer& line) {
  const auto mask = [](std::uint8_t b) { return b == 26 ? std::uint8_t{255} : b; };
  const int n = line.cell_count();
  Bytes chars, runs;
  for (int k = 1; k <= n; ++k) chars.push_back(line.ch(k));
  // The bound of at least 1 gives a line without cells its single run of length 0; the step of at
  // least 1 below then ends the loop.
  for (int k = 1; k <= std::max(n, 1);) {
    int length = 0;
    while (k + length <= n && line.attr(k + length) == line.attr(k)) ++length;
    runs.push_back(mask(static_cast<std::uint8_t>(length)));
    runs.push_back(mask(line.attr(k)));
    k += std::max(length, 1);
  }
  Bytes out = {static_cast<std::uint8_t>(runs.size() / 2), line.bytes[1], line.bytes[0], line.bytes[2],
               line.bytes[3], line.bytes[5], line.bytes[6], line.bytes[7]};
  // The masking comes before the characters are added, since they must stay as they are. The run
  // bytes were masked as they were collected.
  for (auto& b : out) b = mask(b);
  out.insert(out.end(), chars.begin(), chars.end());
  out.insert(out.end(), runs.begin(), runs.end());
  return out;
}

TEST(DocumentFile, SavedRecordsMatchThePlainEncoding) {
  // Lines of one attribute throughout (written a block of cells at a time)
  // and lines of many, at every length up to a whole line.
  std::mt19937 rng(11);
  for (int doc = 0; doc < 40; ++doc) {
    // Width 254 gives lines of up to 255 cells, the most a one-byte cell count can hold.
    const int width = std::uniform_int_distribution<int>(1, 254)(rng);
    TestEditor ed(TransferSetup(width, 40));
    const int count = std::uniform_int_distribution<int>(1, 30)(rng);
    ed.ctx.line_count = static_cast<std::int16_t>(count);
    MemoryLineStore source = VectorLines(ed.ctx, 40);
    Bytes want(kHeaderBytes);
    SaveHeader(ed.ctx, std::span<std::uint8_t, kHeaderBytes>(want.data(), kHeaderBytes));
    for (int i = 1; i <= count; ++i) {
      LineBuffer& line = source.lines[i];
      line = testing::RandomLine(rng, width);
      if (rng() % 2 == 0) {
        // A third of these lines use 26, the masked attribute. The others stay below 255.
        const std::uint8_t attr = rng() % 3 == 0 ? 26 : static_cast<std::uint8_t>(rng() % 255);
        // The attribute goes into all cells, those behind the line's end too, so an empty line has
        // it in cell 1 as well.
        for (int k = 1; k <= kMaxCells; ++k) line.attr(k) = attr;
      }
      const Bytes record = PlainRecord(line);
      want.insert(want.end(), record.begin(), record.end());
      ASSERT_EQ(Record(line), record) << doc << " " << i;
    }
    ASSERT_EQ(SaveAll(ed.state, source, 0), want) << doc;
  }
}

// A record that does not fit in what is left of the buffer is not written
// at all, not even the characters of a line whose attributes turn out to
// change: the bytes behind the records keep what they held.
TEST(DocumentFile, RecordThatDoesNotFitLeavesTheBufferAlone) {
  TestEditor ed(TransferSetup(254, 10));
  ed.ctx.line_count = 3;
  MemoryLineStore lines = VectorLines(ed.ctx, 10);
  for (int i = 1; i <= 3; ++i) {
    LineBuffer& line = lines.lines[i];
    line.cell_count() = static_cast<std::uint8_t>(i < 3 ? 250 : 200);
    for (int k = 1; k <= line.cell_count(); ++k) {
      line.ch(k) = 'a';
      line.attr(k) = static_cast<std::uint8_t>(i < 3 ? 7 : k % 2);  // line 3: a run per cell
    }
  }
  Bytes buffer(kMaxRecordBytes, 0xA5);
  SetTransferLine(bureau::testing::TestRuntime(), 1);
  // Lines 1 and 2 take 2 x 260 bytes; line 3 needs 608 of the 253 left.
  ASSERT_EQ(SaveRecords(ed.state, lines, buffer, 0), 520);
  EXPECT_TRUE(std::all_of(buffer.begin() + 520, buffer.end(), [](std::uint8_t b) { return b == 0xA5; }));
  // The line that did not fit stays the next one to save. The save is left unfinished here, so the
  // transfer line is reset by hand.
  EXPECT_EQ(TransferLine(bureau::testing::TestRuntime()), 3);
  SetTransferLine(bureau::testing::TestRuntime(), 1);
}

TEST(DocumentFile, RandomDocumentsRoundTripThroughEverySplitAndLimit) {
  std::mt19937 rng(2024);
  for (int doc = 0; doc < 12; ++doc) {
    const int width = std::uniform_int_distribution<int>(1, doc < 2 ? 254 : 80)(rng);
    TestEditor ed(TransferSetup(width, 40));
    // Stops are 26 or below 200, never 255, which would come back as 26 and break the comparison
    // at the end.
    for (auto& s : ed.ctx.tab_stops) s = static_cast<std::uint8_t>(rng() % 4 == 0 ? 26 : rng() % 200);
    ed.ctx.tab_width = 26;
    const int count = std::uniform_int_distribution<int>(1, 30)(rng);
    ed.ctx.line_count = static_cast<std::int16_t>(count);
    MemoryLineStore source = VectorLines(ed.ctx, 40);
    for (int i = 1; i <= count; ++i) source.lines[i] = testing::RandomLine(rng, width);
    // The last line must end in the end-of-text character. A line without cells gets it in cell 1
    // and its count is raised to 1 afterwards.
    source.lines[count].ch(std::max<int>(source.lines[count].cell_count(), 1)) = kEndOfText;
    if (source.lines[count].cell_count() == 0) source.lines[count].cell_count() = 1;

    const Bytes file = SaveAll(ed.state, source, 0);
    // 3 x (width + 1) + 8 is the largest record at this width, each cell with a run of its own; at
    // width 80 that is 251. That limit and the one above it test both sides of the border.
    const int limits[] = {1, 100, 3 * (width + 1) + 8, 3 * (width + 1) + 9, 1000, 2500, 4096, 30000};
    for (int limit : limits) EXPECT_EQ(SaveAll(ed.state, source, limit), file) << "limit " << limit;
    for (int limit = 0; limit < 4200; limit += (doc < 2 ? 1 : 37)) ASSERT_EQ(SaveAll(ed.state, source, limit), file);

    // The first four documents are cut at every byte, so the split falls inside each part of a
    // record; the others take steps of 13 to save time.
    for (std::size_t cut = 0; cut <= file.size() - kHeaderBytes; cut += (doc < 4 ? 1 : 13)) {
      SCOPED_TRACE(cut);
      EditorState spare;  // the source stays open beside it
      TestEditor loaded(TransferSetup(width, 40), spare);
      MemoryLineStore target = VectorLines(loaded.ctx, 40);
      LoadAll(loaded.state, target, file, cut);
      // The count is not stored in the file; it follows from the number of records loaded.
      ASSERT_EQ(loaded.ctx.line_count, count);
      EXPECT_EQ(loaded.ctx.tab_stops, ed.ctx.tab_stops);
      for (int i = 1; i <= count; ++i) ASSERT_EQ(Meaning(target.lines[i]), Meaning(source.lines[i])) << i;
    }
  }
}

}  // namespace
}  // namespace bureau::editor
