// The caller's side of the transfers: whole documents through streams,
// damaged and foreign input, UTF-8, and the printer code file.
#include "support/test_runtime.h"
#include "document/transfers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/document_file.h"
#include "editor/transfer_support.h"

namespace bureau::document {
namespace {

using editor::LineBuffer;
using editor::testing::BlankLineArray;
using editor::testing::GetLine;
using editor::testing::MakeLine;
using editor::testing::Meaning;
using bureau::testing::TestEditor;
using editor::testing::TransferSetup;
using editor::testing::PutLine;

// A document of `count` random lines, the last ending with the end-of-text mark.
void FillRandom(TestEditor& ed, host::Value& lines, int count, unsigned seed) {
  std::mt19937 rng(seed);
  for (int i = 1; i <= count; ++i) {
    LineBuffer l = editor::testing::RandomLine(rng, ed.ctx.text_width);
    if (i == count) {
      l.cell_count() = static_cast<std::uint8_t>(std::max<int>(l.cell_count(), 1));
      l.ch(l.cell_count()) = editor::kEndOfText;
    }
    PutLine(ed.ctx, lines, i, l);
  }
  ed.ctx.line_count = static_cast<std::int16_t>(count);
}

std::string Save(host::Value& lines) {
  std::ostringstream out;
  StreamSink sink(out);
  std::string error;
  EXPECT_TRUE(SaveDocument(bureau::testing::TestRuntime(), lines, sink, error)) << error;
  return out.str();
}

TEST(Transfers, DocumentSavesAndLoadsBack) {
  TestEditor ed(TransferSetup(70, 600));
  host::Value lines = BlankLineArray(ed.ctx, 601);
  ed.ctx.tab_stops[0] = 26;
  FillRandom(ed, lines, 500, 3);
  const std::string file = Save(lines);
  EXPECT_GT(file.size(), 3 * 4096u);

  TestEditor other(TransferSetup(40, 600));
  host::Value loaded = BlankLineArray(other.ctx, 601);
  std::istringstream in(file);
  StreamSource source(in);
  std::string error;
  ASSERT_TRUE(LoadDocument(bureau::testing::TestRuntime(), loaded, source, error)) << error;
  EXPECT_EQ(other.ctx.text_width, 70) << "the file's width is taken";
  EXPECT_EQ(other.ctx.tab_stops[0], 26);
  ASSERT_EQ(other.ctx.line_count, 500);
  for (int i = 1; i <= 500; ++i) ASSERT_EQ(Meaning(GetLine(loaded, i)), Meaning(GetLine(lines, i))) << i;
  EXPECT_EQ(Save(loaded), file);
}

TEST(Transfers, BadDocumentsAreReported) {
  TestEditor ed(TransferSetup(60, 100));
  host::Value lines = BlankLineArray(ed.ctx, 101);
  FillRandom(ed, lines, 50, 4);
  const std::string file = Save(lines);
  struct Case {
    const char* what;
    std::string bytes;
    int capacity;
  };
  const Case cases[] = {
      {"empty", "", 100},
      {"short header", file.substr(0, 43), 100},
      {"wrong signature", "\x01\x02" + file.substr(2), 100},
      {"cut inside a record", file.substr(0, file.size() - 3), 100},
      {"more lines than the editor holds", file, 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEditor target(TransferSetup(60, c.capacity));
    host::Value into = BlankLineArray(target.ctx, c.capacity + 1);
    std::istringstream in(c.bytes);
    StreamSource source(in);
    std::string error;
    EXPECT_FALSE(LoadDocument(bureau::testing::TestRuntime(), into, source, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(editor::TransferLine(bureau::testing::TestRuntime()), 1) << "no transfer is left under way";
  }
}

TEST(Transfers, PlainTextThroughUtf8) {
  TestEditor ed(TransferSetup(20, 2000));
  host::Value lines = BlankLineArray(ed.ctx, 2001);
  // A two-byte character right across the first chunk border.
  // Hard line ends only, so that no soft break adds a CR LF.
  std::string text;
  while (text.size() + 9 <= 4095) text += "aaaaaaa\r\n";
  text.resize(4095, 'a');
  text += "\xc3\xbc\r\nGr\xc3\xbc\xc3\x9f" "e\r\n";
  std::istringstream in(text);
  StreamSource raw(in);
  Utf8Source source(raw);
  std::string error;
  ASSERT_TRUE(ImportText(bureau::testing::TestRuntime(), lines, source, error)) << error;
  std::ostringstream out;
  StreamSink raw_sink(out);
  Utf8Sink sink(raw_sink);
  ASSERT_TRUE(ExportText(bureau::testing::TestRuntime(), lines, sink, error)) << error;
  EXPECT_EQ(out.str(), text);

  for (const std::string bad : {"ab\xff", "ab\xc3", "\xe2\x82\xac"}) {  // not UTF-8, cut, no such glyph
    std::istringstream bad_in(bad);
    StreamSource bad_raw(bad_in);
    Utf8Source bad_source(bad_raw);
    EXPECT_FALSE(ImportText(bureau::testing::TestRuntime(), lines, bad_source, error)) << bad;
    EXPECT_EQ(editor::TransferLine(bureau::testing::TestRuntime()), 1);
  }
}

// The one-pass transfers, ImportTextAsDocument and LoadDocumentAsText.
using OnePass = bool (*)(host::Runtime&, host::Value&, ByteSource&, ByteSink&, int, std::string&);

// Runs `one_pass` over `input` on an editor of `width` with room for
// `capacity` lines, once allowing the `count` lines the input makes and once
// one fewer: the first writes `expected` (when set), the second is refused
// (with `refusal`, when given). Every run leaves no transfer under way.
void CheckOnePass(OnePass one_pass, int width, int capacity, const std::string& input, int count,
                  const std::optional<std::string>& expected, const std::string& refusal = "") {
  for (int max_lines : {count, count - 1}) {
    TestEditor pass(TransferSetup(width, capacity));
    host::Value chunk_lines = BlankLineArray(pass.ctx, capacity + 1);
    std::istringstream in(input);
    StreamSource source(in);
    std::ostringstream out;
    StreamSink sink(out);
    std::string error;
    const bool ok = one_pass(bureau::testing::TestRuntime(), chunk_lines, source, sink, max_lines, error);
    EXPECT_EQ(editor::TransferLine(bureau::testing::TestRuntime()), 1) << "no transfer is left under way";
    if (expected && max_lines == count) {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(out.str(), *expected);
    } else {
      EXPECT_FALSE(ok);
      if (refusal.empty()) EXPECT_FALSE(error.empty());
      else EXPECT_EQ(error, refusal);
    }
  }
}

bool ImportInOnePass(host::Runtime& rt, host::Value& lines, ByteSource& in, ByteSink& out, int max_lines,
                     std::string& error) {
  return ImportTextAsDocument(rt, lines, in, out, max_lines, error);
}

bool ExportInOnePass(host::Runtime& rt, host::Value& lines, ByteSource& in, ByteSink& out, int max_lines,
                     std::string& error) {
  return LoadDocumentAsText(rt, lines, in, out, max_lines, error);
}

// Importing plain text and saving it in one pass writes the bytes ImportText and
// SaveDocument write, over texts of many chunks with every kind of line end
// and words longer than a line, and over the densest texts (a line for
// every byte of a chunk); it refuses the same texts as too long.
TEST(Transfers, TextImportedAsADocumentInOnePass) {
  auto check = [](int width, const std::string& text) {
    SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(text.size()) + " bytes");
    TestEditor whole(TransferSetup(width, kMaxDocumentLines));
    host::Value lines = BlankLineArray(whole.ctx, kMaxDocumentLines + 1);
    std::istringstream in(text);
    StreamSource source(in);
    std::string error;
    ASSERT_TRUE(ImportText(bureau::testing::TestRuntime(), lines, source, error)) << error;
    const std::string expected = Save(lines);
    CheckOnePass(ImportInOnePass, width, kChunkLines, text, whole.ctx.line_count, expected,
                 "the text needs more lines than the editor holds");

    // An editor with room for a few lines grows when a chunk needs more.
    EditorSession session(bureau::testing::TestRuntime(), width, 16);
    bool grown = false;
    std::istringstream again(text);
    StreamSource again_source(again);
    std::ostringstream out;
    StreamSink sink(out);
    ASSERT_TRUE(ImportTextAsDocument(bureau::testing::TestRuntime(), session.lines(), again_source, sink,
                                     kMaxDocumentLines, error,
                                     [&] { return !std::exchange(grown, true) && session.Reopen(kChunkLines); }))
        << error;
    EXPECT_EQ(out.str(), expected);
  };
  std::mt19937 rng(12);
  for (int width : {7, 60, 254}) {
    for (std::size_t size : {0u, 5u, 4096u, 4097u, 30000u}) {
      std::string text;
      while (text.size() < size) {
        const unsigned k = rng() % 40;
        if (k == 0) text += std::string(300, 'w');
        else if (k < 3) text += "\r\n";
        else if (k < 4) text += '\r';
        else if (k < 5) text += '\n';
        else text += "ab- c"[k % 5];
      }
      text.resize(size);
      check(width, text);
    }
  }
  for (const std::string& dense : {std::string(9000, '\r'), std::string(9000, 'a')}) check(1, dense);
}

// Loading a document file and exporting it in one pass writes the bytes
// that LoadDocument and ExportText write, for documents of many chunks,
// cut ones and ones with an end of file right at a chunk's end; it refuses
// what they refuse.
TEST(Transfers, DocumentExportedAsTextInOnePass) {
  std::mt19937 rng(21);
  for (int width : {1, 9, 76}) {
    // At width 1, lines of one cell or none: the smallest records.
    std::string text;
    for (int k = 0; k < 30000; ++k) text += width == 1 ? "a\r\r"[rng() % 3] : "ab- c\r"[rng() % 6];
    TestEditor made(TransferSetup(width, kMaxDocumentLines));
    host::Value lines = BlankLineArray(made.ctx, kMaxDocumentLines + 1);
    std::istringstream in(text);
    StreamSource source(in);
    std::string error;
    ASSERT_TRUE(ImportText(bureau::testing::TestRuntime(), lines, source, error)) << error;
    const std::string file = Save(lines);
    std::vector<std::string> files = {file, file.substr(0, 44), file.substr(0, 44 + 4096), file.substr(0, 44 + 8192),
                                      file.substr(0, file.size() - 1), file.substr(0, 5000)};
    for (const std::string& bytes : files) {
      SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(bytes.size()) + " bytes");
      TestEditor whole(TransferSetup(60, kMaxDocumentLines));
      host::Value loaded = BlankLineArray(whole.ctx, kMaxDocumentLines + 1);
      std::istringstream file_in(bytes);
      StreamSource file_source(file_in);
      std::ostringstream expected;
      StreamSink expected_sink(expected);
      error.clear();
      const bool loads = LoadDocument(bureau::testing::TestRuntime(), loaded, file_source, error) &&
                         ExportText(bureau::testing::TestRuntime(), loaded, expected_sink, error);
      CheckOnePass(ExportInOnePass, 60, kRecordChunkLines, bytes, whole.ctx.line_count,
                   loads ? std::optional<std::string>(expected.str()) : std::nullopt);
    }
  }
}

// The line-end filter of exported text, byte by byte: a CR LF ends a line,
// written as `eol` unless the line is joined; any other byte, a lone CR
// included, goes on as it is.
std::string LineEndsByModel(const std::string& text, const std::string& eol, const std::vector<bool>& joined) {
  std::string out;
  std::size_t line = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
      if (!(line < joined.size() && joined[line])) out += eol;
      ++line;
      ++k;
    } else {
      out += text[k];
    }
  }
  return out;
}

// Random texts of CR, LF and letters, written in random pieces, with random
// joined lines, come out as the byte-by-byte model says.
TEST(Transfers, LineEndSinkAgreesWithTheByteByByteModel) {
  std::mt19937 rng(5);
  for (int round = 0; round < 2000; ++round) {
    std::string text(rng() % 40, 'x');
    for (char& c : text) c = "\r\nab"[rng() % 4];
    std::vector<bool> joined(rng() % 12);
    for (std::size_t k = 0; k < joined.size(); ++k) joined[k] = rng() % 2 == 0;
    const LineEnd end = rng() % 2 == 0 ? LineEnd::kLf : LineEnd::kCrLf;
    std::ostringstream out;
    StreamSink sink(out);
    LineEndSink lines(sink, end, joined);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = std::min<std::size_t>(rng() % 6, text.size() - at);
      ASSERT_TRUE(lines.Write(text.data() + at, piece));
      at += piece;
    }
    ASSERT_TRUE(lines.Finish());
    EXPECT_EQ(out.str(), LineEndsByModel(text, end == LineEnd::kLf ? "\n" : "\r\n", joined)) << text;
  }
}

// A file read through FileSource in pieces of random sizes, some larger than
// its block (read straight into the piece), and written through FileSink in
// random pieces, comes out byte for byte.
TEST(Transfers, FileSourceAndSinkKeepEveryByte) {
  std::mt19937 rng(17);
  std::string bytes(100000, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  char path[] = "/tmp/bureau_file_io_XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  for (std::size_t block : {1, 7, 4096, 65536}) {
    SCOPED_TRACE(block);
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    FileSink sink(fd, block);
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t piece = std::min<std::size_t>(rng() % (3 * block + 2), bytes.size() - at);
      ASSERT_TRUE(sink.Write(bytes.data() + at, piece));
      at += piece;
    }
    ASSERT_TRUE(sink.Flush());
    FileSource source(::open(path, O_RDONLY | O_CLOEXEC), block);
    std::string read;
    for (;;) {
      std::string piece(rng() % (3 * block + 2), '\0');
      const std::size_t got = source.Read(piece.data(), piece.size());
      read.append(piece.data(), got);
      if (got < piece.size()) break;
    }
    EXPECT_EQ(source.error(), "");
    EXPECT_TRUE(read == bytes);
  }
  ::close(fd);
  ::unlink(path);
}

TEST(Transfers, PrinterCodeFile) {
  PrintSetup setup;
  std::string error;
  ASSERT_TRUE(ParsePrintSetup("# a printer\n"
                              "start = \\e@\n"
                              "end=\\f\n"
                              "bold_on = \\eE\r\n"
                              "bold_off = \\eF\n"
                              "attr6_on = \\e\\0x\n"
                              "page_length = 12\n"
                              "  top_margin = 1\n"
                              "left_margin = 2\n"
                              "bottom_margin = 1\n",
                              setup, error))
      << error;
  EXPECT_EQ(setup.on_codes[0], "\x1b@");
  EXPECT_EQ(setup.off_codes[0], "\f");
  EXPECT_EQ(setup.on_codes[7], std::string("\x1b\0x", 3));
  EXPECT_EQ(setup.page_length, 12);

  for (const char* bad : {"start \\e", "colour = 1", "start = 0123456789abcdefg", "start = \\xff", "start = \\x4",
                          "start = \\q", "page_length = -1", "top_margin = 2x"}) {
    PrintSetup s;
    EXPECT_FALSE(ParsePrintSetup(bad, s, error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  }

  TestEditor ed(TransferSetup(10, 10));
  host::Value lines = BlankLineArray(ed.ctx, 11);
  PutLine(ed.ctx, lines, 1, MakeLine("ab\r", {1, 64, 0}));
  PutLine(ed.ctx, lines, 2, MakeLine("c\x04"));
  std::ostringstream out;
  StreamSink sink(out);
  ASSERT_TRUE(PrintLines(bureau::testing::TestRuntime(), lines, setup, 1, 2, sink, error)) << error;
  EXPECT_EQ(out.str(), std::string("\x1b@\r\n  \x1b" "Ea\x1b" "F\x1b\0xb\r\n", 17) + "  c\r\n\f");
}

}  // namespace
}  // namespace bureau::document
