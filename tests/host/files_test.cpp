// Host files over POSIX, with the last file error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "support/test_runtime.h"
#include "host/host.h"

namespace bureau::host {
namespace {

// Each test works in a folder of its own, named from the process id and the test's name, so that
// tests running side by side do not meet in the same files. SetUp makes it before the body runs;
// TearDown removes it with whatever is left inside, also after a failed ASSERT.
class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("bureau_files_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(HostFiles, CreateWriteSeekReadRoundTrip) {
  const std::string path = PathOf("a.bin");
  const int h = HostFileCreate(testing::TestRuntime(), path.c_str(), 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(HostFileError(testing::TestRuntime()), 0);
  // The length is passed because the text holds a NUL: 5 + 1 + 5 = 11 bytes, where strlen would
  // stop at 5.
  EXPECT_EQ(HostFileWrite(testing::TestRuntime(), h, "hello\0world", 11), 11u);
  // Origin 2 counts from the end, so offset 0 gives the size; origin 0 counts from the start, and
  // offset 6 is the 'w' behind the NUL, with 11 - 6 = 5 bytes left to read.
  EXPECT_EQ(HostFileSeek(testing::TestRuntime(), h, 0, 2), 11);
  EXPECT_EQ(HostFileSeek(testing::TestRuntime(), h, 6, 0), 6);
  char buf[16] = {};
  EXPECT_EQ(HostFileRead(testing::TestRuntime(), h, buf, sizeof buf), 5u);  // short read at the end is no failure
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(HostFileError(testing::TestRuntime()), 0);
  EXPECT_EQ(HostFileClose(testing::TestRuntime(), h), 1);

  const int r = HostFileOpen(testing::TestRuntime(), path.c_str(), kOpenRead);
  ASSERT_GE(r, 0);
  EXPECT_EQ(HostFileWrite(testing::TestRuntime(), r, "x", 1), 0u);  // opened for reading only
  EXPECT_NE(HostFileError(testing::TestRuntime()), 0);
  EXPECT_EQ(HostFileClose(testing::TestRuntime(), r), 1);
}

TEST_F(HostFiles, FailuresGiveMinusOneOrZeroAndSetTheError) {
  EXPECT_EQ(HostFileOpen(testing::TestRuntime(), PathOf("missing").c_str(), kOpenRead), -1);
  EXPECT_EQ(HostFileError(testing::TestRuntime()), ENOENT);
  EXPECT_EQ(HostFileCreate(testing::TestRuntime(), PathOf("no/such/dir/f").c_str(), 0), -1);
  EXPECT_EQ(HostFileError(testing::TestRuntime()), ENOENT);
  EXPECT_EQ(HostFileOpen(testing::TestRuntime(), nullptr, kOpenRead), -1);
  char c;
  EXPECT_EQ(HostFileRead(testing::TestRuntime(), -1, &c, 1), 0u);
  EXPECT_EQ(HostFileError(testing::TestRuntime()), EBADF);
  // 0 is also a valid position, so the result alone does not tell a failed seek from one to the
  // start.
  EXPECT_EQ(HostFileSeek(testing::TestRuntime(), -1, 0, 0), 0);
  EXPECT_EQ(HostFileClose(testing::TestRuntime(), -1), 0);
}

TEST_F(HostFiles, OpeningNeverWaitsAndAFolderIsNoFile) {
  Runtime& rt = testing::TestRuntime();
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without a writer a plain open would wait for ever.
  auto opened = std::async(std::launch::async, [&] { return HostFileOpen(rt, fifo.c_str(), kOpenRead); });
  // A stuck open has to be released before get() below, which would otherwise block the whole test
  // with it.
  if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // a writer lets it go
    ADD_FAILURE() << "opening a FIFO waits for a writer";
  }
  const int h = opened.get();
  ASSERT_GE(h, 0);
  char c;
  EXPECT_EQ(HostFileRead(rt, h, &c, 1), 0u);  // no writer: empty
  EXPECT_EQ(HostFileClose(rt, h), 1);
  // A non-blocking open for writing fails while nobody has the FIFO open for reading, and the only
  // reader was closed just above.
  EXPECT_EQ(HostFileOpen(rt, fifo.c_str(), kOpenWrite), -1);  // no reader
  EXPECT_EQ(HostFileError(rt), ENXIO);

  // POSIX lets a folder be opened for reading, so a plain open() would succeed here and EISDIR
  // needs a check of its own.
  EXPECT_EQ(HostFileOpen(rt, dir_.c_str(), kOpenRead), -1);
  EXPECT_EQ(HostFileError(rt), EISDIR);
  EXPECT_EQ(HostFileCreate(rt, dir_.c_str(), 0), -1);
  EXPECT_EQ(HostFileError(rt), EISDIR);
}

}  // namespace
}  // namespace bureau::host
