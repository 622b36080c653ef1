// `bureau convert` and `bureau print`, driven in-process on files in a
// scratch folder.
#include "bureau/transfer_commands.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bureau/cli.h"
#include "support/cli_run.h"

namespace bureau::app {
namespace {

namespace fs = std::filesystem;

using testing::CliRun;
using testing::RunBureau;

// Runs the command line on real files and compares exit codes, output and stored bytes exactly.
// SetUp makes a folder named after the process id and TearDown deletes it with its contents, so a
// test starts without files from the one before. The tests write input through Write, run
// RunBureau, and inspect either the captured output or a file through Read. Exit code 2 stands for
// a malformed command line, 1 for a well-formed one that fails on its data.
class TransferCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("bureau_transfer_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  void Write(const char* name, const std::string& bytes) const {
    // Binary mode keeps CR LF and high bytes as given, and the temporary stream is flushed and
    // closed before a command opens the file.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const char* name) const {
    std::ifstream f(Path(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir;
};

TEST_F(TransferCommands, ConvertsTextToDocumentAndBack) {
  // The literal is split before the e because a hex escape takes as many hex digits as follow, and
  // \x9fe would be one escape.
  const std::string text = "Gr\xc3\xbc\xc3\x9f" "e\r\nzweite Zeile\r\n";
  Write("in.txt", text);
  CliRun r = RunBureau({"convert", "--to-doc", "--utf8", "--width", "30", Path("in.txt"), Path("doc.bin")});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string doc = Read("doc.bin");
  // Guards the read of byte 43 below: the header takes 44 bytes, its last one holds the width, and
  // the text follows.
  ASSERT_GE(doc.size(), 44u);
  EXPECT_EQ(doc.substr(0, 2), "\x01\x01");
  EXPECT_EQ(doc[43], 30);
  EXPECT_NE(doc.find("Gr\x81\xe1" "e\r"), std::string::npos) << "stored in code page 437";

  r = RunBureau({"convert", "--to-text", "--utf8", Path("doc.bin"), "-"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, text);
  // Without --utf8 the stored code page bytes come out unconverted.
  r = RunBureau({"convert", "--to-text", Path("doc.bin"), "-"});
  EXPECT_EQ(r.out, "Gr\x81\xe1" "e\r\nzweite Zeile\r\n");
  r = RunBureau({"convert", "--to-doc", "-", Path("again.bin")}, "Gr\x81\xe1" "e\r\nzweite Zeile\r\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Read("again.bin").substr(44), doc.substr(44)) << "same lines; the header differs in width only";
}

TEST_F(TransferCommands, BadInputLeavesAnExistingFileAlone) {
  Write("out.txt", "precious");
  // Begins with the same two bytes as a real document but is 12 bytes long, less than the header.
  Write("junk.bin", "\x01\x01 too short");
  Write("bad.txt", "\xff\xfe not UTF-8");
  const std::vector<std::vector<std::string>> runs = {
      {"convert", "--to-text", Path("junk.bin"), Path("out.txt")},
      {"convert", "--to-doc", "--utf8", Path("bad.txt"), Path("out.txt")},
      {"convert", "--to-text", Path("missing.bin"), Path("out.txt")},
  };
  for (const auto& args : runs) {
    const CliRun r = RunBureau(args);
    EXPECT_EQ(r.code, 1) << args[2];
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(Read("out.txt"), "precious");
  }
  // The three entries are out.txt, junk.bin and bad.txt; a leftover temporary would make a fourth.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "no temporary left";
}

TEST_F(TransferCommands, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"convert", "a", "b"},
           {"convert", "--to-text", "--to-doc", "a", "b"},
           {"convert", "--to-doc", "--width", "255", "a", "b"},
           {"convert", "--to-doc", "a"},
           {"print", "doc.bin"},
           {"print", "doc.bin", "--codes", "c", "--lines", "3-2"},
       }) {
    EXPECT_EQ(RunBureau(args).code, 2) << args.size();
  }
  EXPECT_EQ(RunBureau({"convert", "--help"}).code, 0);
  EXPECT_NE(RunBureau({"help", "print"}).out.find("--codes"), std::string::npos);
}

TEST_F(TransferCommands, PrintsWithCodesFromAFile) {
  Write("in.txt", "one\r\ntwo\r\nthree");
  ASSERT_EQ(RunBureau({"convert", "--to-doc", Path("in.txt"), Path("doc.bin")}).code, 0);
  Write("codes.txt", "# test printer\nstart = \\e@\nend = \\f\nleft_margin = 2\npage_length = 4\n"
                     "top_margin = 1\nbottom_margin = 1\n");
  CliRun r = RunBureau({"print", Path("doc.bin"), "--codes", Path("codes.txt")});
  ASSERT_EQ(r.code, 0) << r.err;
  // Four lines per page less one margin line at top and bottom leave two for text, so three goes
  // to page two. The two bare line ends between two and three are the bottom margin and the next
  // top margin. The last page gets no bottom margin before the end code.
  EXPECT_EQ(r.out, "\x1b@\r\n  one\r\n  two\r\n\r\n\r\n  three\r\n\f");
  r = RunBureau({"print", Path("doc.bin"), "--codes", Path("codes.txt"), "--lines", "2-2", "-o", Path("p.out")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Read("p.out"), "\x1b@\r\n  two\r\n\f");
  // The range is well formed but runs past the three lines, so this is code 1, while the reversed
  // 3-2 above is a usage error.
  EXPECT_EQ(RunBureau({"print", Path("doc.bin"), "--codes", Path("codes.txt"), "--lines", "2-9"}).code, 1);
  Write("bad_codes.txt", "start = \\xff\n");
  r = RunBureau({"print", Path("doc.bin"), "--codes", Path("bad_codes.txt")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 1"), std::string::npos);
}

}  // namespace
}  // namespace bureau::app
