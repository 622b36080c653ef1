// The real `bureau` program given what a careless or hostile user gives it:
// files it cannot or must not read, folders and endless devices where keys
// or lines are expected, precompiled chunks, signals while it writes, and
// scripts that end in odd places.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_run.h"

namespace bureau::app {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::RunProgram;

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bureau-bad-input-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir;
};

TEST_F(BadInput, KeysAndLinesThatCannotBeReadEndInAMessageNotAnAbort) {
  fs::create_directory(Path("folder"));
  const std::string folder = Path("folder");
  const struct {
    std::string command, message;
  } cases[] = {
      {"$BUREAU edit --keys " + folder, "cannot read the key file " + folder + ": Is a directory"},
      {"$BUREAU kalender --keys " + folder, "cannot read the key file " + folder + ": Is a directory"},
      {"$BUREAU edit --keys - < " + folder, "cannot read the keys on standard input: Is a directory"},
      {"$BUREAU call --batch < " + folder, "cannot read standard input: Is a directory"},
      {"$BUREAU edit --keys /dev/zero", "the key file /dev/zero holds more than 4 MiB"},
      {"$BUREAU kalender --keys - < /dev/zero", "the keys on standard input hold more than 4 MiB"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunProgram(c.command);
    EXPECT_EQ(r.code, 1) << c.command << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << "\n" << r.err;
  }
}

// What the editor makes of a FILE it cannot read: an empty document
// without a name, so that F2 asks for one instead of replacing the file.
// A FIFO or a device is not opened at all (opening a FIFO waits for a
// writer); a huge file is refused before it fills the memory.
TEST_F(BadInput, EditNeverTakesTheNameOfAFileItCouldNotRead) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  {
    std::ofstream(Path("huge")).close();
    fs::resize_file(Path("huge"), std::uintmax_t{8} << 30);  // sparse: 8 GiB of NUL
  }
  Write("keys", "Neu<F2>");
  const struct {
    std::string file, message;
  } cases[] = {
      {Path("fifo"), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {Path("folder"), "is a folder"},
      {Path("huge"), "zu viele Zeilen"},
  };
  for (const auto& c : cases) {
    // The message shows until the first key.
    const CliRun opened = RunProgram("timeout 20 $BUREAU edit --keys /dev/null --dump " + c.file);
    EXPECT_EQ(opened.code, 0) << c.file << "\n" << opened.err;
    EXPECT_NE(opened.out.find(c.message), std::string::npos) << c.file << "\n" << opened.out;
    EXPECT_NE(opened.out.find("(ohne Namen)"), std::string::npos) << c.file << "\n" << opened.out;
    const CliRun saved = RunProgram("timeout 20 $BUREAU edit --keys " + Path("keys") + " --dump " + c.file);
    EXPECT_NE(saved.out.find("Speichern unter"), std::string::npos) << c.file << "\n" << saved.out;  // F2 asks
  }
  // F3 with a FIFO's name says so at once.
  Write("f3", "<F3>" + Path("fifo") + "<Enter>");
  const CliRun r = RunProgram("timeout 20 $BUREAU edit --keys " + Path("f3") + " --dump");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("not a regular file"), std::string::npos) << r.out;
  // A file that does not exist is a new document of that name.
  const CliRun fresh = RunProgram("$BUREAU edit --keys /dev/null --dump " + Path("new.doc"));
  EXPECT_NE(fresh.out.find("Neues Dokument"), std::string::npos) << fresh.out;
}

// Another user's file, unreadable: run as nobody when we are root.
TEST_F(BadInput, EditLeavesAFileItCannotReadAlone) {
  const bool root = ::getuid() == 0;
  if (root && RunProgram("command -v setpriv").code != 0) GTEST_SKIP() << "no setpriv to drop root";
  Write("secret.doc", "not yours");
  ASSERT_EQ(::chmod(Path("secret.doc").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);  // a folder the user may write in
  Write("keys", "Neu<F2><F10>n");
  const std::string as_user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string edit = as_user + "$BUREAU edit --keys ";
  const CliRun opened = RunProgram(edit + "/dev/null --dump " + Path("secret.doc"));
  EXPECT_NE(opened.out.find("Permission denied"), std::string::npos) << opened.out << opened.err;
  const CliRun r = RunProgram(edit + Path("keys") + " --dump " + Path("secret.doc"));
  EXPECT_NE(r.out.find("(ohne Namen)"), std::string::npos) << r.out << r.err;
  ::chmod(Path("secret.doc").c_str(), 0600);
  EXPECT_EQ(Read("secret.doc"), "not yours");
  EXPECT_EQ(Entries().size(), 2u);  // the file and the keys: no temporary either
}

// A signal while a conversion writes removes its temporary and ends the
// program as the signal would.
TEST_F(BadInput, ASignalWhileWritingLeavesNoTemporaryBehind) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Write("out.doc", "the old letter");
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(input[0], STDIN_FILENO);
      ::close(input[0]);
      ::close(input[1]);
      // Whatever the test runner ignores, the program meets the signals anew.
      for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      const std::string out = Path("out.doc");
      ::execl(BUREAU_BINARY, "bureau", "convert", "--to-doc", "-", out.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(input[0]);
    ASSERT_EQ(::write(input[1], "Hallo\n", 6), 6);
    // The conversion has made its temporary and waits for more input.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Entries().size() < 2 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(Entries().size(), 2u) << "no temporary appeared";
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(input[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << ", status " << status;
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.doc"}) << "signal " << signal;
    EXPECT_EQ(Read("out.doc"), "the old letter");
  }
}

TEST_F(BadInput, PrecompiledChunksRunOnlyWhenAllowed) {
  // A dump with two bytes changed, and an intact one.
  ASSERT_EQ(RunProgram("$BUREAU run -e 'local s = string.dump(function(a) return (a or 1) + 41 end)"
                       " io.open(\"" + Path("good.luac") + "\", \"wb\"):write(s):close()"
                       " s = s:sub(1, 20) .. \"\\255\\255\" .. s:sub(23)"
                       " io.open(\"" + Path("bad.luac") + "\", \"wb\"):write(s):close()'")
                .code,
            0);
  Write("loads.lua",
        "local s = io.open(arg[1], 'rb'):read('a')\n"
        "local f, why = load(s)\n"
        "assert(f == nil and why:find('binary chunk'), why)\n"
        "assert(select(2, load(s, 'x', 'b')):find('binary chunk'))\n"
        "assert(loadfile(arg[1]) == nil)\n"
        "assert(not pcall(dofile, arg[1]))\n"
        "package.path = arg[2] .. '/?.luac'\n"
        "local ok, err = pcall(require, 'bad')\n"
        "assert(not ok and err:find('binary chunk'), err)\n"
        "print('refused')\n");
  const struct {
    std::string command;
    int code;
    std::string out, err;
  } cases[] = {
      {"$BUREAU run " + Path("bad.luac"), 1, "", "bad.luac: a precompiled chunk, which runs only with --allow-bytecode"},
      {"$BUREAU run - < " + Path("bad.luac"), 1, "", "stdin: a precompiled chunk"},
      {"$BUREAU run " + Path("loads.lua") + " " + Path("bad.luac") + " " + dir.string(), 0, "refused\n", ""},
      {"$BUREAU run --allow-bytecode " + Path("good.luac"), 0, "", ""},
      {"$BUREAU run --allow-bytecode -e 'print(loadfile(\"" + Path("good.luac") + "\")())'", 0, "42\n", ""},
  };
  for (const auto& c : cases) {
    const CliRun r = RunProgram(c.command);
    EXPECT_EQ(r.code, c.code) << c.command << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.command;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.command << "\n" << r.err;
  }
}

TEST_F(BadInput, OsExitInAFinalizerEndsTheScriptWithItsCode) {
  const struct {
    const char* chunk;
    int code;
    const char* out;
  } cases[] = {
      {"setmetatable({}, {__gc = function() os.exit(7) end}) collectgarbage() print('after')", 7, ""},
      {"setmetatable({}, {__gc = function() os.exit(9) end}) print('end')", 9, "end\n"},
      {"print(pcall(os.exit, 4)) print('after')", 4, ""},
      {"setmetatable({}, {__gc = function() os.exit(5) end}) os.exit(3)", 3, ""},
      {"local co = coroutine.wrap(function() setmetatable({}, {__gc = function() os.exit(6) end}) "
       "collectgarbage() coroutine.yield() end) pcall(co) print('after')", 6, ""},
  };
  for (const auto& c : cases) {
    const CliRun r = RunProgram(std::string("$BUREAU run -e \"") + c.chunk + "\"");
    EXPECT_EQ(r.code, c.code) << c.chunk << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.chunk;
  }
}

TEST_F(BadInput, PromptWithoutATerminalSplitsLinesAtLineFeedsOnly) {
  const CliRun r = RunProgram("$BUREAU run -i", std::string("x = 'a\0b'\nprint(#x)\nerror('boom')\n", 34));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("stdin:1: boom"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("(command line)"), std::string::npos) << r.err;
}

TEST_F(BadInput, ChunksTakeTheWordsAfterThemAsArguments) {
  Write("s.lua", "print('script', ...)");
  const struct {
    std::string command, out;
  } cases[] = {
      {"$BUREAU run --utf8 -e 'print(PWNUMM(arg[1]))' Grüße", RunProgram("$BUREAU call PWNUMM Grüße").out},
      {"$BUREAU run -e 'print(arg[0], arg[1], arg[2], arg[-1], arg[-2], arg[-3], ...)' a b",
       "bureau\ta\tb\tprint(arg[0], arg[1], arg[2], arg[-1], arg[-2], arg[-3], ...)\t-e\trun\ta\tb\n"},
      {"$BUREAU run -e 'x = 1' " + Path("s.lua") + " a", "script\ta\n"},
      {"$BUREAU run -e 'x = 1' -- " + Path("s.lua") + " a", "script\ta\n"},
      {"echo 'print(\"stdin\", ...)' | $BUREAU run -e 'x = 1' - a", "stdin\ta\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunProgram(c.command);
    EXPECT_EQ(r.code, 0) << c.command << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.command;
  }
}

}  // namespace
}  // namespace bureau::app
