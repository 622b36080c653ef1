// `bureau convert` and `bureau print`, driven in-process on files in a
// scratch folder.
#include "cli/document_commands.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "support/cli_run.h"

namespace bureau::app {
namespace {

namespace fs = std::filesystem;

using testing::CliRun;
using testing::RunBureau;

// Gives each test an empty scratch folder and helpers that take bare file names. The tests count
// the folder's entries to find temporaries left behind, so nothing else may be written there.
class DocumentCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates test processes running at once; tests within one process reuse the
    // name, which works because TearDown removes the folder.
    dir = fs::temp_directory_path() / ("bureau_document_commands_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  void Write(const char* name, const std::string& bytes) const {
    // Binary mode keeps CR LF and single bytes as given, and the unnamed stream closes the file at
    // the end of the statement, before a command reads it.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::string Read(const char* name) const {
    std::ifstream f(Path(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // A small document file, "doc.bin", and empty printer codes, "codes.txt".
  void MakeDocument() {
    // There is no line end after "two", so text converted back must come out as the same 8 bytes.
    Write("in.txt", "one\r\ntwo");
    Write("codes.txt", "");
    ASSERT_EQ(RunBureau({"convert", "--to-doc", Path("in.txt"), Path("doc.bin")}).code, 0);
  }
  // stat follows links, so for a link this is the mode of its target. EXPECT is used because
  // ASSERT cannot return from a function that gives a value; on failure the result is 0.
  mode_t Mode(const char* name) const {
    struct stat st {};
    EXPECT_EQ(::stat(Path(name).c_str(), &st), 0) << name;
    return st.st_mode;
  }
  fs::path dir;
};

// Sets the umask for a scope.
class ScopedUmask {
 public:
  // umask returns the mask it replaces, which the destructor puts back. The mask belongs to the
  // whole process, so leaving it set would change the files of later tests.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST_F(DocumentCommands, ConvertsTextToDocumentAndBack) {
  // The literal is split before "e" because that letter is a hex digit and would become part of
  // the escape.
  const std::string text = "Gr\xc3\xbc\xc3\x9f" "e\r\nzweite Zeile\r\n";
  Write("in.txt", text);
  CliRun r = RunBureau({"convert", "--to-doc", "--utf8", "--width", "30", Path("in.txt"), Path("doc.bin")});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string doc = Read("doc.bin");
  // The header takes 44 bytes and its last one, byte 43, is the width. The check comes first so
  // that the accesses below stay inside the string.
  ASSERT_GE(doc.size(), 44u);
  EXPECT_EQ(doc.substr(0, 2), "\x01\x01");
  EXPECT_EQ(doc[43], 30);
  EXPECT_NE(doc.find("Gr\x81\xe1" "e\r"), std::string::npos) << "stored in code page 437";

  r = RunBureau({"convert", "--to-text", "--utf8", "--eol", "crlf", Path("doc.bin"), "-"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, text);
  r = RunBureau({"convert", "--to-text", "--utf8", Path("doc.bin"), "-"});
  EXPECT_EQ(r.out, "Gr\xc3\xbc\xc3\x9f" "e\nzweite Zeile\n") << "UTF-8 text ends its lines as Unix does";
  r = RunBureau({"convert", "--to-text", Path("doc.bin"), "-"});
  // Without --utf8 the output is code page 437 with CR LF ends; with it, the run above gave UTF-8
  // and bare LF.
  EXPECT_EQ(r.out, "Gr\x81\xe1" "e\r\nzweite Zeile\r\n");
  // "-" as the input reads standard input, here the bytes the run before has just produced.
  r = RunBureau({"convert", "--to-doc", "-", Path("again.bin")}, "Gr\x81\xe1" "e\r\nzweite Zeile\r\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Read("again.bin").substr(44), doc.substr(44)) << "same lines; the header differs in width only";
}

TEST_F(DocumentCommands, BadInputLeavesAnExistingFileAlone) {
  Write("out.txt", "precious");
  // This starts with the two bytes a document begins with but is shorter than the 44-byte header,
  // so a check of the first bytes alone would let it pass.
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
  // The three entries are the files written above; missing.bin was not created.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "no temporary left";
}

TEST_F(DocumentCommands, UsageErrors) {
  // None of the named files exists. A missing input would give exit code 1, so the 2 shows that
  // the arguments were refused before a file was needed.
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

TEST_F(DocumentCommands, PrintsWithCodesFromAFile) {
  Write("in.txt", "one\r\ntwo\r\nthree");
  ASSERT_EQ(RunBureau({"convert", "--to-doc", Path("in.txt"), Path("doc.bin")}).code, 0);
  // Of the 4 lines of a page the margins take 2, which leaves 2 for text. "one" and "two" fill the
  // first page, then come its bottom margin and the top margin of the next, hence two empty lines
  // before "three". The last page is not filled up; the end code follows at once.
  Write("codes.txt", "# test printer\nstart = \\e@\nend = \\f\nleft_margin = 2\npage_length = 4\n"
                     "top_margin = 1\nbottom_margin = 1\n");
  CliRun r = RunBureau({"print", Path("doc.bin"), "--codes", Path("codes.txt")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "\x1b@\r\n  one\r\n  two\r\n\r\n\r\n  three\r\n\f");
  r = RunBureau({"print", Path("doc.bin"), "--codes", Path("codes.txt"), "--lines", "2-2", "-o", Path("p.out")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Read("p.out"), "\x1b@\r\n  two\r\n\f");
  // The range is well formed but the document has only three lines. That shows only once it is
  // read, so the code is 1 and not the 2 of a usage error.
  EXPECT_EQ(RunBureau({"print", Path("doc.bin"), "--codes", Path("codes.txt"), "--lines", "2-9"}).code, 1);
  // 255 cannot be sent (a code field sends it as 0), however it is written.
  for (const char* bad : {"start = \\xff\n", "start = \xff\n"}) {
    Write("bad_codes.txt", bad);
    r = RunBureau({"print", Path("doc.bin"), "--codes", Path("bad_codes.txt")});
    EXPECT_EQ(r.code, 1) << bad;
    EXPECT_NE(r.err.find("line 1: the byte 255"), std::string::npos) << r.err;
  }
}

TEST_F(DocumentCommands, ReplacesAFileThroughItsLinkKeepingItsMode) {
  MakeDocument();
  {
    // 027 takes write from the group and everything from others: 0666 becomes 0640. The block ends
    // the mask before the other files are made.
    ScopedUmask mask(027);
    ASSERT_EQ(RunBureau({"convert", "--to-text", Path("doc.bin"), Path("new.txt")}).code, 0);
  }
  EXPECT_EQ(Mode("new.txt") & 0777, 0640u) << "a new file: 0666 less the umask";

  Write("target.txt", "old");
  // 0604 differs from what a usual umask gives a new file, such as 0644 under 022, so finding it
  // afterwards means the mode was carried over.
  ASSERT_EQ(::chmod(Path("target.txt").c_str(), 0604), 0);
  // A relative target is resolved from the link's own folder, not from the working directory.
  fs::create_symlink("target.txt", dir / "link.txt");
  const CliRun r = RunBureau({"convert", "--to-text", Path("doc.bin"), Path("link.txt")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt")) << "the link stays a link";
  EXPECT_EQ(Read("target.txt"), "one\r\ntwo");
  EXPECT_EQ(Mode("target.txt") & 0777, 0604u);

  // With nothing at the target yet, the output must be created there and the link left in place.
  fs::create_symlink("nowhere.txt", dir / "dangling.txt");
  ASSERT_EQ(RunBureau({"convert", "--to-text", Path("doc.bin"), Path("dangling.txt")}).code, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
  EXPECT_EQ(Read("nowhere.txt"), "one\r\ntwo");
}

TEST_F(DocumentCommands, WritesDevicesAndFifosInPlace) {
  MakeDocument();
  // A terminal stands for the device: one that a file could not replace,
  // should this break, even for root.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  // The test holds this end open itself, so the terminal settings and the written bytes do not
  // depend on the command's own opening and closing. O_NOCTTY keeps it from becoming the
  // controlling terminal.
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw {};
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  // Raw mode turns off output processing. Otherwise the terminal would send LF as CR LF and the 8
  // bytes read below would be 9.
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  EXPECT_EQ(RunBureau({"convert", "--to-text", Path("doc.bin"), terminal}).code, 0);
  // Zeroed and longer than the 8 bytes expected, so the text is terminated when it becomes a
  // string.
  char got[16] = {};
  EXPECT_EQ(::read(master, got, sizeof got), 8);
  EXPECT_EQ(std::string(got), "one\r\ntwo");
  struct stat st {};
  ASSERT_EQ(::stat(terminal.c_str(), &st), 0);
  // Still a character device: the bytes went into it, and no regular file was put in its place.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  ::close(slave);
  ::close(master);

  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  // Opening a FIFO for writing waits for a reader and the other way round, so the reader needs a
  // thread of its own.
  auto reader = std::async(std::launch::async, [this] { return Read("fifo"); });
  EXPECT_EQ(RunBureau({"print", Path("doc.bin"), "--codes", Path("codes.txt"), "-o", Path("fifo")}).code, 0);
  // Printing ends the last line with CR LF, while converting to text does not.
  EXPECT_EQ(reader.get(), "one\r\ntwo\r\n");
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

TEST_F(DocumentCommands, FailedWriteIsAnErrorAndLeavesNoTrace) {
  MakeDocument();
  const CliRun r = RunBureau({"convert", "--to-text", Path("doc.bin"), "/dev/full"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot write '/dev/full': No space left on device"), std::string::npos) << r.err;
  EXPECT_EQ(RunBureau({"print", Path("doc.bin"), "--codes", Path("codes.txt"), "-o", "/dev/full"}).code, 1);

  // Standard output that cannot take the bytes.
  struct FullBuffer : std::streambuf {
    // No buffer is ever set, so the first character written arrives here, and the end-of-file
    // result marks the stream as bad.
    int_type overflow(int_type) override { return traits_type::eof(); }
  } full;
  std::ostream out(&full);
  std::istringstream in;
  std::ostringstream err;
  std::vector<std::string> args = {"bureau", "convert", "--to-text", Path("doc.bin"), "-"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must therefore stay unchanged until RunCli
  // returns.
  for (auto& a : args) argv.push_back(a.data());
  EXPECT_EQ(RunCli(testing::TestRuntime(), static_cast<int>(argv.size()), argv.data(), in, out, err), 1);
  EXPECT_NE(err.str().find("cannot write to standard output"), std::string::npos) << err.str();

  // The same path is first written as a file, so the failure below comes from the folder and not
  // from the name.
  ASSERT_EQ(RunBureau({"convert", "--to-text", Path("doc.bin"), Path("sub")}).code, 0);
  fs::remove(dir / "sub");
  fs::create_directory(dir / "sub");
  EXPECT_EQ(RunBureau({"convert", "--to-text", Path("doc.bin"), Path("sub")}).code, 1) << "a folder is no output";
  // The four entries are in.txt, codes.txt and doc.bin from MakeDocument, and the folder "sub".
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4) << "no temporary left";
}

TEST_F(DocumentCommands, ReadsOnlyRegularFiles) {
  MakeDocument();
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  // None of these may wait: a FIFO without a writer would block an open.
  const std::vector<std::vector<std::string>> runs = {
      {"convert", "--to-doc", Path("fifo"), Path("out.bin")},
      {"convert", "--to-text", Path("folder"), Path("out.txt")},
      {"convert", "--to-doc", "/dev/zero", Path("out.bin")},
      {"print", Path("fifo"), "--codes", Path("codes.txt")},
      {"print", Path("doc.bin"), "--codes", Path("folder")},
      {"print", Path("doc.bin"), "--codes", Path("fifo")},
  };
  for (const auto& args : runs) {
    // Run on another thread so that a command that waits is reported after ten seconds instead of
    // hanging the test.
    auto run = std::async(std::launch::async, [&args] { return RunBureau(args); });
    // get() below would wait just as long, so a stuck reader must be released first. With
    // O_NONBLOCK this open does not itself wait when nobody reads the FIFO.
    if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ::close(::open(Path("fifo").c_str(), O_WRONLY | O_NONBLOCK));  // a writer lets it go
      ADD_FAILURE() << "waits: " << args[2];
    }
    const CliRun r = run.get();
    EXPECT_EQ(r.code, 1) << args[2];
    EXPECT_TRUE(r.err.find("not a regular file") != std::string::npos ||
                r.err.find("is a folder") != std::string::npos) << r.err;
  }
  // The input is refused before an output file is created, so neither name may exist after the
  // runs.
  EXPECT_FALSE(fs::exists(dir / "out.bin") || fs::exists(dir / "out.txt"));
}

}  // namespace
}  // namespace bureau::app
