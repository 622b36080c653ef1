// The `bureau` command line, driven in-process.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "natives/natives.h"
#include "support/cli_run.h"
#include "support/native_call.h"

namespace bureau::app {
namespace {

// Adds its two numeric parameters; a text or nothing gives .F.
void TestAdd(host::Runtime& rt) {
  // Index 0 asks how many parameters were passed, so `T_ADD 2` ends here with .F. and the missing
  // one is not read.
  if (host::HostParamInfo(rt, 0) != 2) return host::HostReturnLogical(rt, 0);
  host::HostReturnLong(rt, host::HostParamLong(rt, 1) + host::HostParamLong(rt, 2));
}
// Returns its first parameter unchanged.
void TestEcho(host::Runtime& rt) {
  // The type is found by trying: a null text pointer leads on to the date flag, and what is left
  // is returned as a number. The order matters, since the last step checks nothing.
  const char* t = host::HostParamText(rt, 1);
  if (t != nullptr) return host::HostReturnText(rt, t, host::HostParamTextLength(rt, 1));
  if (host::HostParamInfo(rt, 1) & host::kParamDate) return host::HostReturnDate(rt, host::HostParamDate(rt, 1));
  host::HostReturnDouble(rt, host::HostParamDouble(rt, 1));
}
// Counts its calls: state kept from line to line in a batch.
void TestCount(host::Runtime& rt) {
  // The counter lives as long as the process, not one run of the command line, so a test can rely
  // on the step between two calls but not on the first value.
  static int calls = 0;
  host::HostReturnLong(rt, ++calls);
}
// Ends with the memory error: no block can be had while it runs.
void TestNoMemory(host::Runtime& rt) {
  // The limit is lifted in a destructor so that it goes with the scope, also when an exception
  // leaves it. The runtime is used again afterwards: in the batch test the T_ECHO that follows
  // T_NOMEM must succeed.
  struct NoMemory {
    explicit NoMemory(host::Runtime& r) : rt(r) { host::HostSetMemoryLimit(rt, 0); }
    ~NoMemory() { host::HostSetMemoryLimit(rt, std::nullopt); }
    host::Runtime& rt;
  } no_memory(rt);
  host::HostAllocOrFail(rt, 16);
}

// Names are in upper case here, while the tests also call `t_add`, so lookup must ignore case. The
// suggestion 'T_ADD' for 'T_AD' depends on this table too.
const host::NativeEntry kCliNatives[] = {
    {"T_ADD", TestAdd}, {"T_ECHO", TestEcho}, {"T_COUNT", TestCount}, {"T_NOMEM", TestNoMemory}};

using testing::CliRun;
using testing::RunBureau;

class Cli : public ::testing::Test {
 protected:
  // googletest calls this once before the first test of the suite, so the natives are added once
  // and not for each test.
  static void SetUpTestSuite() { testing::AddTestNatives(kCliNatives); }
};

TEST_F(Cli, CallPrintsTheResultPlainOrTyped) {
  EXPECT_EQ(RunBureau({"call", "T_ADD", "2", "3"}).out, "5\n");
  EXPECT_EQ(RunBureau({"call", "--typed", "t_add", "2", "3"}).out, "N:5\n");
  EXPECT_EQ(RunBureau({"call", "--typed", "T_ADD", "2"}).out, "L:.F.\n");
  EXPECT_EQ(RunBureau({"call", "--typed", "T_ECHO", "Buß"}).out, "C:Buß\n");
  // 1500 is a leap year in the Julian calendar but not in the Gregorian one (divisible by 100, not
  // by 400). Getting the date back unchanged means that early dates follow the Julian calendar.
  EXPECT_EQ(RunBureau({"call", "--typed", "T_ECHO", "1500-02-29"}).out, "D:1500-02-29\n");
  EXPECT_EQ(RunBureau({"call", "--typed", "T_ECHO", "2.5"}).out, "N:2.5\n");
  // The dotted form is day first: 3 October, not 10 March.
  EXPECT_EQ(RunBureau({"call", "--typed", "T_ECHO", "03.10.2025"}).out, "D:2025-10-03\n");
  // `--` ends the options, so the second `--typed` is an ordinary text argument. In the next call
  // it stands before the function name and lets -1 and -2 through as numbers.
  EXPECT_EQ(RunBureau({"call", "--typed", "T_ECHO", "--", "--typed"}).out, "C:--typed\n");
  EXPECT_EQ(RunBureau({"call", "--typed", "--", "T_ADD", "-1", "-2"}).out, "N:-3\n");
}

TEST_F(Cli, BadInputGivesAClearMessageAndExitCode) {
  // Each case pairs the arguments with the exit code and a part of the message. In the dash case
  // the literal is split before "10" because a hex escape would take the digits as its own; "9" is
  // column 1, so the dash is column 2 and starts at byte 2.
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{"call", "NO_SUCH"}, kExitUsage, "unknown function 'NO_SUCH'"},
      {{"call", "T_AD", "1"}, kExitUsage, "unknown function 'T_AD' (did you mean 'T_ADD'?)"},
      {{"call", "T_ADD", "2008-13-40"}, kExitUsage, "malformed date"},
      {{"call", "T_ADD", "40.13.2008"}, kExitUsage, "malformed date"},
      {{"call", "T_ECHO", "9\xE2\x80\x93" "10"}, kExitUsage, "column 2 (byte 2): the character"},
      {{"call"}, kExitUsage, "missing function name"},
      {{"call", "--fast", "T_ADD"}, kExitUsage, "unknown option '--fast'"},
      {{"call", "--typd", "T_ADD"}, kExitUsage, "unknown option '--typd' (did you mean '--typed'?)"},
      {{"call", "T_ADD", "1", "--typed"}, kExitUsage, "option '--typed' after the function name"},
      {{"call", "--batch", "T_ADD"}, kExitUsage, "takes no function name"},
      {{"frobnicate"}, kExitUsage, "unknown command 'frobnicate'"},
      {{"cal", "T_ADD"}, kExitUsage, "unknown command 'cal' (did you mean 'call'?)"},
      {{"--verison"}, kExitUsage, "unknown option '--verison' (did you mean '--version'?)"},
      {{}, kExitUsage, "usage"},
      {{"run"}, kExitUsage, "missing script"},
      {{"run", "-x"}, kExitUsage, "unknown option '-x'"},
      {{"run", "-e"}, kExitUsage, "-e"},
      {{"list", "foo"}, kExitUsage, "unexpected word 'foo'"},
      {{"help", "foo"}, kExitUsage, "unknown command 'foo'"},
      {{"help", "call", "run"}, kExitUsage, "give one command"},
      {{"call", "T_NOMEM"}, kExitRuntimeError, "5304"},
  };
  for (const Case& c : cases) {
    const CliRun r = RunBureau(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Messages belong on standard error alone, so that a caller reading the results does not take
    // one for an answer.
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Cli, BatchWritesOneLinePerCallAndKeepsState) {
  // Twelve lines go in and eight answers come out: the two comments, the empty line and the line
  // of blanks give none, while the three failing lines each give an E: line in their place.
  const CliRun r = RunBureau({"call", "--batch", "--typed"},
                          "T_COUNT\n"
                          "# a comment\n"
                          "T_ADD 1 2\n"
                          "NO_SUCH 1\n"
                          "\n"
                          "   \t\r\n"
                          "  # another\n"
                          "T_ECHO 'two words'\n"
                          "T_ECHO 'open\n"
                          "T_NOMEM\n"
                          "T_ECHO \"a\\\\b\"\n"
                          "T_COUNT\n");
  EXPECT_EQ(r.code, kExitBatchLineFailed) << "lines failed; the batch went on";
  std::istringstream lines(r.out);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  ASSERT_EQ(got.size(), 8u) << r.out;
  // Dropping "N:" leaves the count. It is read rather than assumed to be 1, because T_COUNT may
  // have run before in this process.
  const int first = std::stoi(got[0].substr(2));
  EXPECT_EQ(got[1], "N:3");
  // rfind with position 0 looks only at the start, so this tests for a prefix.
  EXPECT_EQ(got[2].rfind("E:unknown function", 0), 0u);
  EXPECT_EQ(got[3], "C:two words");
  EXPECT_EQ(got[4].rfind("E:", 0), 0u);
  EXPECT_EQ(got[5].rfind("E:T_NOMEM: run-time error 5304", 0), 0u);
  EXPECT_EQ(got[6], "C:a\\\\b");  // a backslash prints doubled
  EXPECT_EQ(got[7], "N:" + std::to_string(first + 1));
  // Comments and empty lines do not count as failed, so the exit code stays kExitOk.
  EXPECT_EQ(RunBureau({"call", "--batch"}, "# only a comment\nT_ADD 1 2\n\n").code, kExitOk);
}

TEST_F(Cli, BatchSendsWhatFunctionsShowToStandardError) {
  // The process id keeps test processes running at the same time from using the same file.
  const std::string path = ::testing::TempDir() + "cli_batch_text_" + std::to_string(::getpid()) + ".txt";
  // The unnamed stream is destroyed at the end of the statement, which writes and closes the file
  // before SCRREAD opens it.
  std::ofstream(path) << "first line\nsecond line\n";
  const CliRun r = RunBureau({"call", "--batch", "--typed"}, "SCRREAD " + path + "\nSCRREAD " + path + "\n");
  std::remove(path.c_str());
  EXPECT_EQ(r.code, kExitOk);
  // Only the results reach standard output, one line per call; the text that SCRREAD shows would
  // otherwise mix with them.
  EXPECT_EQ(r.out, "L:.T.\nL:.T.\n");
  EXPECT_EQ(r.err, "first line\nsecond line\nfirst line\nsecond line\n");
}

TEST_F(Cli, BatchRefusesALineBeyondItsLimit) {
  // "T_ECHO " takes 7 bytes, so the whole line is exactly kMaxBatchLine bytes long; its line end
  // is not counted.
  const std::string fits = "T_ECHO " + std::string(kMaxBatchLine - 7, 'x');
  const std::string beyond = fits + "x";
  // The T_ADD in the middle shows that the rest of an overlong line is dropped and reading resumes
  // at the next one. The last line has no line end, so the limit must hold at the end of the input
  // too.
  const CliRun r = RunBureau({"call", "--batch"}, fits + "\n" + beyond + "\nT_ADD 1 2\n" + beyond);
  EXPECT_EQ(r.code, kExitBatchLineFailed);
  const std::string refused = "E:line longer than " + std::to_string(kMaxBatchLine) + " bytes\n";
  EXPECT_EQ(r.out, std::string(kMaxBatchLine - 7, 'x') + "\n" + refused + "3\n" + refused);
}

// Every command that writes to standard output fails when it cannot.
TEST_F(Cli, StandardOutputThatCannotBeWrittenIsExitOne) {
  const std::string base = ::testing::TempDir() + "cli_full_" + std::to_string(::getpid());
  const std::string script = base + ".lua", errors = base + ".err";
  std::ofstream(script) << "print('hallo')\n";
  const std::string bureau = BUREAU_BINARY;
  for (const std::string& command : {bureau + " call JUL_DATUM 1 1 2000", bureau + " list",
                                     "echo 'JUL_DATUM 1 1 2000' | " + bureau + " call --batch",
                                     bureau + " run " + script}) {
    // Writes to /dev/full fail with "no space left". In the piped command both redirections belong
    // to bureau, the last program, whose exit status is also the one the shell reports.
    const int status = std::system((command + " > /dev/full 2> " + errors).c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 1) << command;
    std::ifstream in(errors);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("cannot write to standard output"), std::string::npos) << command << ": " << said;
  }
  std::remove(script.c_str());
  std::remove(errors.c_str());
}

// Output that remembers what had been flushed.
class FlushRecorder : public std::stringbuf {
 public:
  std::string flushed;

 protected:
  // Called when the stream is flushed. It copies the whole text so far, so output written but not
  // flushed is missing from `flushed`.
  int sync() override {
    flushed = str();
    return 0;
  }
};

// Input handed over one line at a time, as from a pipe; before each line it
// notes what the output had flushed.
class LineByLine : public std::streambuf {
 public:
  LineByLine(std::vector<std::string> lines, const FlushRecorder& out) : lines_(std::move(lines)), out_(out) {}
  std::vector<std::string> flushed_before_line;

 protected:
  // The stream calls this when the current line is used up. The snapshot is taken before the next
  // line is handed over, so entry n shows what was flushed when line n was asked for. The end of
  // input returns first and adds no entry.
  int_type underflow() override {
    if (next_ >= lines_.size()) return traits_type::eof();
    flushed_before_line.push_back(out_.flushed);
    std::string& l = lines_[next_++];
    // The read area points into the stored string itself, so lines_ must not change while the
    // stream is in use.
    setg(l.data(), l.data(), l.data() + l.size());
    return traits_type::to_int_type(l[0]);
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  const FlushRecorder& out_;
};

TEST_F(Cli, BatchAnswersEachLineBeforeWaitingForTheNext) {
  FlushRecorder out_buf;
  LineByLine in_buf({"T_ADD 1 2\n", "T_ADD 3 4\n"}, out_buf);
  std::istream in(&in_buf);
  std::ostream out(&out_buf);
  std::ostringstream err;
  // argv needs writable characters, which string literals are not.
  std::string a0 = "bureau", a1 = "call", a2 = "--batch";
  char* argv[] = {a0.data(), a1.data(), a2.data()};
  EXPECT_EQ(RunCli(bureau::testing::TestRuntime(), 3, argv, in, out, err), kExitOk);
  ASSERT_EQ(in_buf.flushed_before_line.size(), 2u);
  EXPECT_EQ(in_buf.flushed_before_line[1], "3\n");  // the first answer was out before the second line was read
  EXPECT_EQ(out_buf.str(), "3\n7\n");
}

TEST_F(Cli, HelpVersionAndList) {
  EXPECT_EQ(RunBureau({"--version"}).out, std::string("bureau ") + BUREAU_VERSION + "\n");
  for (auto args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}, {"call", "--help"}, {"help", "run"},
                                                         {"list", "--help"}, {"help", "convert"}, {"print", "-h"}}) {
    const CliRun r = RunBureau(args);
    EXPECT_EQ(r.code, kExitOk);
    EXPECT_NE(r.out.find("usage: bureau"), std::string::npos);
  }
  const CliRun list = RunBureau({"list"});
  EXPECT_EQ(list.code, kExitOk);
  std::size_t lines = 0;
  // Each newline adds 1, so this relies on the list giving one line to a function.
  for (char c : list.out) lines += c == '\n';
  EXPECT_EQ(lines, natives::AllNatives().size());
}

}  // namespace
}  // namespace bureau::app
