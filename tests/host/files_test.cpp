// Host files over POSIX, with the last file error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "host/host.h"

namespace bureau::host {
namespace {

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
  const int h = HostFileCreate(path.c_str(), 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(HostFileError(), 0);
  EXPECT_EQ(HostFileWrite(h, "hello\0world", 11), 11u);
  EXPECT_EQ(HostFileSeek(h, 0, 2), 11);
  EXPECT_EQ(HostFileSeek(h, 6, 0), 6);
  char buf[16] = {};
  EXPECT_EQ(HostFileRead(h, buf, sizeof buf), 5u);  // short read at the end is no failure
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(HostFileError(), 0);
  EXPECT_EQ(HostFileClose(h), 1);

  const int r = HostFileOpen(path.c_str(), kOpenRead);
  ASSERT_GE(r, 0);
  EXPECT_EQ(HostFileWrite(r, "x", 1), 0u);  // opened for reading only
  EXPECT_NE(HostFileError(), 0);
  EXPECT_EQ(HostFileClose(r), 1);
}

TEST_F(HostFiles, FailuresGiveMinusOneOrZeroAndSetTheError) {
  EXPECT_EQ(HostFileOpen(PathOf("missing").c_str(), kOpenRead), -1);
  EXPECT_EQ(HostFileError(), ENOENT);
  EXPECT_EQ(HostFileCreate(PathOf("no/such/dir/f").c_str(), 0), -1);
  EXPECT_EQ(HostFileError(), ENOENT);
  EXPECT_EQ(HostFileOpen(nullptr, kOpenRead), -1);
  char c;
  EXPECT_EQ(HostFileRead(-1, &c, 1), 0u);
  EXPECT_EQ(HostFileError(), EBADF);
  EXPECT_EQ(HostFileSeek(-1, 0, 0), 0);
  EXPECT_EQ(HostFileClose(-1), 0);
}

}  // namespace
}  // namespace bureau::host
