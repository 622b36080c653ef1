// The real `bureau` program as a person runs it from a shell: exit codes,
// full disks, file modes under a umask, links, the Lua runner's habits and
// its interactive prompt on a terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/cli_run.h"

namespace bureau::app {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::RunProgram;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("bureau_program_dir_" + std::to_string(::getpid()));
    fs::create_directories(dir);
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
  unsigned Mode(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat(Path(name).c_str(), &st), 0) << name;
    return st.st_mode & 07777;
  }
  fs::path dir;
};

TEST_F(Program, EveryUsageErrorIsExitTwo) {
  for (const char* command : {"", "frobnicate", "--frobnicate", "help frobnicate", "list extra", "call",
                              "call --nope X", "call JUL_DATUM 1 --typed", "call NO_SUCH_FUNCTION",
                              "call --batch JUL_DATUM", "run", "run -q x.lua", "run -e", "convert a b",
                              "convert --to-doc --width=0 a b", "convert --to-doc --width x a b",
                              "convert --to-text --eol=cr a b", "convert --to-doc --paragraphs a b",
                              "convert --to-doc a", "print doc", "print doc --codes c --lines 3-2",
                              "print doc --codes"}) {
    const CliRun r = RunProgram(std::string("$BUREAU ") + command);
    EXPECT_EQ(r.code, 2) << command << ": " << r.err;
    EXPECT_NE(r.err.find("bureau"), std::string::npos) << command;
    EXPECT_EQ(r.out, "") << command;
  }
  const CliRun version = RunProgram("$BUREAU --version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("bureau ") + BUREAU_VERSION + "\n");
}

TEST_F(Program, AFullDiskIsExitOneWithTheReason) {
  Write("in.txt", "eins\nzwei\n");
  Write("codes.txt", "");
  ASSERT_EQ(RunProgram("$BUREAU convert --to-doc " + Path("in.txt") + " " + Path("doc.bin")).code, 0);
  for (const std::string& command : std::vector<std::string>{"$BUREAU --version", "$BUREAU help", "$BUREAU call --help",
                                     "$BUREAU convert --to-text " + Path("doc.bin") + " -",
                                     "$BUREAU convert --to-text " + Path("doc.bin") + " /dev/full",
                                     "$BUREAU print " + Path("doc.bin") + " --codes " + Path("codes.txt"),
                                     "$BUREAU run -e 'io.write(string.rep(\"x\", 100000))'"}) {
    const CliRun r = RunProgram(command + " >/dev/full");
    EXPECT_EQ(r.code, 1) << command;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << command << ": " << r.err;
    // The reason, where the failing write left it; a script's own writes
    // fail inside Lua, which keeps it to itself.
    if (command.find(" run ") == std::string::npos) {
      EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << command << ": " << r.err;
    }
  }
}

TEST_F(Program, OutputsFollowTheUmaskOrKeepTheirModeAndLinks) {
  Write("in.txt", "eins\n");
  for (const auto& [mask, mode] : {std::pair{"022", 0644u}, std::pair{"077", 0600u}}) {
    const std::string out = Path(std::string("new_") + mask + ".doc");
    const CliRun r = RunProgram(std::string("umask ") + mask + "; $BUREAU convert --to-doc " + Path("in.txt") + " " + out);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Mode(std::string("new_") + mask + ".doc"), mode) << mask;
  }
  Write("target.txt", "old");
  ASSERT_EQ(::chmod(Path("target.txt").c_str(), 0640), 0);
  fs::create_symlink("target.txt", dir / "link.txt");
  const CliRun r = RunProgram("umask 077; $BUREAU convert --to-text --utf8 " + Path("new_022.doc") + " " + Path("link.txt"));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(Read("target.txt"), "eins\n");
  EXPECT_EQ(Mode("target.txt"), 0640u) << "the existing file's mode, whatever the umask";
}

// arg as the stock interpreter sets it, -e chunks in order, - for standard
// input, and -- before a script whose name looks like an option.
TEST_F(Program, RunsLuaAsTheStockInterpreterDoes) {
  CliRun r = RunProgram("$BUREAU run -e 'x = JUL_DATUM(1, 1, 2000)' -e 'print(x, arg[0], arg[1])'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "2451545\tbureau\tnil\n");  // without a script the words after -e are the arguments

  r = RunProgram("$BUREAU run -e 'y = 7' - eins --zwei", "print(y, table.concat({...}, ','), arg[0], arg[-1], arg[-2], arg[-3], #arg)");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "7\teins,--zwei\t-\ty = 7\t-e\trun\t2\n");

  Write("-odd.lua", "print('odd', ...)");
  r = RunProgram("cd " + dir.string() + " && $BUREAU run -- -odd.lua -e");
  EXPECT_EQ(r.out, "odd\t-e\n") << r.err;

  r = RunProgram("$BUREAU run -e 'error(\"boom\")' -e 'print(\"never\")'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("(command line):1: boom"), std::string::npos) << r.err;
  EXPECT_EQ(RunProgram("$BUREAU run -e 'os.exit(5)'").code, 5);
  r = RunProgram("$BUREAU run /nonexistent.lua");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

// A script in UTF-8 gets what `bureau call` gets for the same words.
TEST_F(Program, Utf8ScriptsGiveWhatCallGives) {
  Write("umlaut.lua",
        "local name = IS_FTAG(date('15.08.2008'))\n"
        "print(PWNUMM(arg[1]), name, #name)\n"
        "screen_write(0, 0, 'Grüße aus München')\n"
        "print((screen_text(0):gsub(' *$', '')))\n"
        "print(to_utf8(name) == name, from_utf8('ä'))\n"
        "print(pcall(PWNUMM, 'a–b'))\n");
  const CliRun call = RunProgram("$BUREAU call PWNUMM 'Grüße'; $BUREAU call IS_FTAG 2008-08-15");
  ASSERT_EQ(call.code, 0) << call.err;
  const CliRun r = RunProgram("$BUREAU run --utf8 " + Path("umlaut.lua") + " 'Grüße'");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string holiday = call.out.substr(call.out.find('\n') + 1, call.out.size() - call.out.find('\n') - 2);
  EXPECT_EQ(r.out, call.out.substr(0, call.out.find('\n')) + "\t" + holiday + "\t" + std::to_string(holiday.size()) +
                       "\nGrüße aus München\ntrue\tä\t0\n"
                       "false\tbad argument #1 to 'PWNUMM' (line 1, column 2 (byte 2): the character '–' (U+2013) "
                       "has no code page 437 form)\n");
  // Without --utf8 the script sees the bytes as they are.
  const CliRun raw = RunProgram("$BUREAU run -e 'print(#IS_FTAG(date(2008, 8, 15)), PWNUMM(arg[1]))' 'Grüße'");
  EXPECT_NE(raw.out, "") << raw.err;
}

// Reads what the terminal shows until `want` appears after `from` or ten
// seconds pass.
void ReadUntil(int fd, const std::string& want, std::string& seen, std::size_t from) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find(want, from) == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
  }
}

// Waits up to ten seconds for the line editor to take the terminal over
// (canonical mode off). The prompt can show a moment before that; a key typed
// in between goes through the terminal's own line discipline, and a Ctrl-D
// there becomes a NUL byte the line editor reads later.
void WaitForLineEditing(int fd) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  termios mode{};
  while (::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON) != 0 && std::chrono::steady_clock::now() < end) {
    ::usleep(10000);
  }
}

// The prompt on a terminal: expressions print, statements run, a line is
// edited with the keys, an incomplete statement asks for more, an error is
// reported and the prompt goes on, Ctrl-D ends.
TEST_F(Program, InteractivePromptOnATerminal) {
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("TERM", "xterm", 1);
    ::execl(BUREAU_BINARY, BUREAU_BINARY, "run", "-i", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string seen;
  // Types the keys and waits for each of the texts in turn.
  const auto type = [&](const std::string& keys, std::vector<std::string> wants) {
    std::size_t from = seen.size();
    WaitForLineEditing(master);
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    for (const std::string& want : wants) {
      ReadUntil(master, want, seen, from);
      const std::size_t at = seen.find(want, from);
      ASSERT_NE(at, std::string::npos) << "after " << keys << ", no " << want << " in: " << seen;
      from = at + want.size();
    }
  };
  ReadUntil(master, "> ", seen, 0);
  type("x = JUL_DATUM(1, 1, 2000)\r", {"\n> "});
  type("x + 1\r", {"2451546", "> "});
  type("rint(x - 1)\x01p\r", {"2451544", "> "});  // Ctrl-A goes to the line's start
  type("for i = 1, 2 do\r", {">> "});
  type("io.write(i * 11, ' ') end\r", {"11 22", "> "});
  type("error('oops')\r", {"oops", "> "});
  // A NUL (the terminal's form of a Ctrl-D typed while the line before ran)
  // does not make the next key literal: the Ctrl-D after it ends the prompt.
  WaitForLineEditing(master);
  ASSERT_EQ(::write(master, "\0\x04", 2), 2);
  int status = 0;
  for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
    if (waited == 100) ::kill(child, SIGKILL);  // never hang the tests
    ::usleep(100000);
  }
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status)) << seen;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace bureau::app
