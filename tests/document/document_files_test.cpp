// The Document's files: documents saved and opened again, plain text out and
// in, printing to a file, and writes that fail (a full device, a folder that
// is a file, a file size limit) without harm to what was there.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/random_edits.h"
#include "host/runtime.h"
#include "natives/natives.h"

namespace bureau::document {
namespace {

namespace fs = std::filesystem;
using namespace edits;

class DocumentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bureau_document_files_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    return names;
  }

  // A document made by a random session: paragraphs, tabs, attributes,
  // alignments, a ruler of its own.
  static void Fill(Document& doc, unsigned seed, int steps) {
    OpMaker maker(seed);
    std::string clip;
    for (int i = 0; i < steps; ++i) Apply(doc, maker.Next(CellsOf(doc)), clip);
  }

  // What a document file keeps of a stored line: everything but the saved
  // alignment (byte 4), up to the last cell.
  static std::string Kept(const std::string& line) {
    const std::size_t cells = line.size() > 1 ? static_cast<unsigned char>(line[1]) : 0;
    std::string kept = line.substr(0, std::min(line.size(), 8 + 2 * cells));
    if (kept.size() > 4) kept[4] = 0;
    return kept;
  }

  host::Runtime rt_{natives::AllNatives()};
  fs::path dir_;
};

TEST_F(DocumentFiles, SavedDocumentsOpenAsTheyWere) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    DocumentOptions options;
    options.text_width = 20 + static_cast<int>(seed) * 3;
    if (seed % 2 == 0) options.ruler = Ruler{.text_width = options.text_width, .tab_width = 5, .stops = {4, 9, 17}};
    Document doc(rt_, options);
    Fill(doc, seed, 150);
    const std::string first = Path("first.doc"), second = Path("second.doc");
    ASSERT_TRUE(doc.SaveAs(first)) << doc.error();
    EXPECT_EQ(doc.path(), first);
    EXPECT_FALSE(doc.modified());

    // Opened by a document of another width: the file's ruler comes with it.
    Document loaded(rt_);
    ASSERT_TRUE(loaded.Open(first)) << loaded.error();
    EXPECT_FALSE(loaded.opened_as_text());
    EXPECT_EQ(loaded.path(), first);
    EXPECT_FALSE(loaded.modified());
    EXPECT_FALSE(loaded.can_undo());
    EXPECT_EQ(loaded.ruler(), doc.ruler()) << "seed " << seed;
    ASSERT_EQ(loaded.line_count(), doc.line_count()) << "seed " << seed;
    for (int line = 1; line <= doc.line_count(); ++line) {
      ASSERT_EQ(Kept(loaded.LineBytes(line)), Kept(doc.LineBytes(line))) << "seed " << seed << " line " << line;
    }
    ASSERT_TRUE(loaded.SaveAs(second)) << loaded.error();
    EXPECT_EQ(Read(second), Read(first)) << "seed " << seed;
  }
}

TEST_F(DocumentFiles, ExportedParagraphsOpenAsTheSameText) {
  struct Case {
    bool utf8;
    ImportOptions::Encoding encoding;
  } cases[] = {{true, ImportOptions::Encoding::kDetect},
               {true, ImportOptions::Encoding::kUtf8},
               {false, ImportOptions::Encoding::kCp437}};
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      DocumentOptions options;
      options.text_width = 25;
      options.ruler = Ruler{.text_width = 25, .tab_width = 8, .stops = {8, 16}};
      Document doc(rt_, options);
      Fill(doc, seed + 100, 150);
      ExportOptions out;
      out.utf8 = c.utf8;
      out.paragraphs = true;
      ASSERT_TRUE(doc.ExportTo(Path("a.txt"), out)) << doc.error();
      Document again(rt_, options);
      ASSERT_TRUE(again.Open(Path("a.txt"), ImportOptions{.encoding = c.encoding, .transliterate = true})) << again.error();
      EXPECT_TRUE(again.opened_as_text());
      EXPECT_EQ(again.replacements(), 0u);
      ASSERT_TRUE(again.ExportTo(Path("b.txt"), out)) << again.error();
      EXPECT_EQ(Read(Path("b.txt")), Read(Path("a.txt"))) << "utf8 " << c.utf8 << " seed " << seed;
    }
  }
}

TEST_F(DocumentFiles, TextOpensAsUtf8OrCodePage437) {
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
    std::size_t replacements;
  } cases[] = {
      // UTF-8: characters code page 437 lacks become their nearest text.
      {"Preis 5 \xe2\x82\xac \xe2\x80\x93 gut", {"Preis 5 EUR - gut\x04"}, 2},
      {"Gr\xc3\xbc\xc3\x9f""e\nM\xc3\xbcnchen\n", {"Gr\x81\xe1""e\r", "M\x81nchen\r", "\x04"}, 0},
      // Bytes above 127 that are no UTF-8: code page 437, byte for byte.
      {"Gr\x81\xe1""e aus M\x81nchen\r\n\x84\x94\x81", {"Gr\x81\xe1""e aus M\x81nchen\r", "\x84\x94\x81\x04"}, 0},
      {"\xe1", {"\xe1\x04"}, 0},
  };
  for (const Case& c : cases) {
    Write(Path("in.txt"), c.bytes);
    Document doc(rt_);
    ASSERT_TRUE(doc.Open(Path("in.txt"))) << doc.error();
    EXPECT_TRUE(doc.opened_as_text());
    std::vector<std::string> lines;
    for (int line = 1; line <= doc.line_count(); ++line) lines.push_back(doc.LineText(line));
    EXPECT_EQ(lines, c.lines) << c.bytes;
    EXPECT_EQ(doc.replacements(), c.replacements) << c.bytes;
  }
}

TEST_F(DocumentFiles, OpenFailuresLeaveAnEmptyDocumentWithoutAName) {
  Document doc(rt_);
  doc.TypeText("Hallo");
  ASSERT_TRUE(doc.SaveAs(Path("brief.doc")));
  EXPECT_FALSE(doc.Open(Path("fehlt.doc")));
  EXPECT_NE(doc.error().find("No such file"), std::string::npos) << doc.error();
  EXPECT_EQ(doc.path(), "");
  EXPECT_EQ(doc.line_count(), 1);
  EXPECT_EQ(doc.LineText(1), "\x04");
  EXPECT_FALSE(doc.Open(dir_.string()));  // a folder
  EXPECT_FALSE(doc.error().empty());
  // Without a name there is nothing to save to.
  EXPECT_FALSE(doc.Save());
}

TEST_F(DocumentFiles, FailedWritesLeaveTheFileAsItWas) {
  const std::string old = "der alte Inhalt";
  const std::string target = Path("brief.doc");
  Write(target, old);
  Document doc(rt_);
  ASSERT_TRUE(doc.Open(target));  // plain text, named
  Fill(doc, 8, 200);
  ASSERT_GT(CellsOf(doc), 200);
  ASSERT_TRUE(doc.modified());

  // A device that is full.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(doc.SaveAs("/dev/full"));
    EXPECT_NE(doc.error().find("No space left on device"), std::string::npos) << doc.error();
    EXPECT_FALSE(doc.ExportTo("/dev/full", {}));
    EXPECT_NE(doc.error().find("No space left on device"), std::string::npos) << doc.error();
    EXPECT_FALSE(doc.PrintTo("/dev/full", {}));
    EXPECT_NE(doc.error().find("No space left on device"), std::string::npos) << doc.error();
  }
  // A folder that is a file.
  EXPECT_FALSE(doc.SaveAs(target + "/brief.doc"));
  EXPECT_NE(doc.error().find("Not a directory"), std::string::npos) << doc.error();
  EXPECT_FALSE(doc.ExportTo(target + "/brief.txt", {}));
  EXPECT_NE(doc.error().find("Not a directory"), std::string::npos) << doc.error();

  // A file size limit the whole document passes (root is held to it too).
  // The write fails half-way; the file keeps its old content.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved_ok = doc.Save();
  const std::string save_error = doc.error();
  const bool exported = doc.ExportTo(target, {});
  const std::string export_error = doc.error();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved_ok);
  EXPECT_NE(save_error.find("File too large"), std::string::npos) << save_error;
  EXPECT_FALSE(exported);
  EXPECT_NE(export_error.find("File too large"), std::string::npos) << export_error;

  EXPECT_EQ(Read(target), old);
  EXPECT_EQ(Files(), std::vector<std::string>{"brief.doc"});  // no temporary left behind
  EXPECT_EQ(doc.path(), target);
  EXPECT_TRUE(doc.modified());

  // The same document saves once there is room.
  ASSERT_TRUE(doc.Save()) << doc.error();
  EXPECT_FALSE(doc.modified());
  Document loaded(rt_);
  ASSERT_TRUE(loaded.Open(target));
  EXPECT_EQ(loaded.line_count(), doc.line_count());
}

TEST_F(DocumentFiles, PrintingToAFileWritesThePrinterStream) {
  Document doc(rt_);
  Fill(doc, 3, 200);
  PrintSetup setup;
  setup.on_codes[0] = "<start>";
  setup.off_codes[0] = "<end>";
  setup.on_codes[2] = "<b>";
  setup.off_codes[2] = "</b>";
  setup.left_margin = 2;
  StringSink expected;
  ASSERT_TRUE(doc.Print(expected, setup));
  ASSERT_TRUE(doc.PrintTo(Path("out.prn"), setup)) << doc.error();
  EXPECT_EQ(Read(Path("out.prn")), expected.bytes());

  const int last = doc.line_count();
  StringSink part;
  ASSERT_TRUE(doc.Print(part, setup, 2, last - 1));
  ASSERT_TRUE(doc.PrintTo(Path("part.prn"), setup, 2, last - 1));
  EXPECT_EQ(Read(Path("part.prn")), part.bytes());

  // Lines the document lacks: the reason, and the old file stays.
  for (const auto& [first, to] : std::vector<std::pair<int, int>>{{0, 1}, {3, 2}, {1, last + 1}}) {
    EXPECT_FALSE(doc.PrintTo(Path("out.prn"), setup, first, to));
    EXPECT_EQ(doc.error(), "the document has lines 1 to " + std::to_string(last));
    EXPECT_EQ(Read(Path("out.prn")), expected.bytes());
  }
  EXPECT_EQ(Files().size(), 2u);
}

}  // namespace
}  // namespace bureau::document
