// Reading and writing files safely.
#include "document/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <utility>

namespace bureau::document {
namespace {

// The file a path names through any symbolic links: a link is not replaced,
// its target is (a link that ends nowhere names the file to make). Sets
// `open_file` when the way leads through /proc, as /dev/stdout and
// /dev/fd/N do: such a path names a file some process has open, which is
// written where it is.
std::string FollowLinks(std::string path, bool& open_file) {
  open_file = false;
  for (int hops = 0; hops < 40; ++hops) {
    if (path.rfind("/proc/", 0) == 0) open_file = true;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : (std::filesystem::path(path).parent_path() / target).string();
  }
  return path;  // a loop of links: opening it will say so
}

// Makes a file beside `target` that no one else has: `target` + "." and six
// letters, with `mode` (the umask applies). Returns the descriptor, or -1.
int CreateTemporary(const std::string& target, mode_t mode, std::string& temp) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target + ".";
    for (int k = 0; k < 6; ++k) temp += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The temporaries that RemoveTemporaryFiles removes. A slot is free, being
// filled, or holds a name; the state is a lock-free atomic, which a signal
// handler may read.
constexpr int kTemporarySlots = 16;
enum SlotState : int { kFree, kFilling, kHeld };
struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
TemporarySlot g_temporaries[kTemporarySlots];

// Notes the temporary's name; the slot, or -1 when the table is full or
// the name too long.
int RegisterTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int k = 0; k < kTemporarySlots; ++k) {
    int expected = kFree;
    if (!g_temporaries[k].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_temporaries[k].path, path.c_str(), path.size() + 1);
    g_temporaries[k].state.store(kHeld);
    return k;
  }
  return -1;
}

void ForgetTemporary(int& slot) {
  if (slot >= 0) g_temporaries[slot].state.store(kFree);
  slot = -1;
}

}  // namespace

void RemoveTemporaryFiles() noexcept {
  for (TemporarySlot& slot : g_temporaries) {
    if (slot.state.load() == kHeld) ::unlink(slot.path);
  }
}

std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

int OpenRegularFile(const std::string& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = Reason(errno);
    return -1;
  }
  int fd = -1;
  if (S_ISREG(st.st_mode)) {
    // O_NONBLOCK does nothing to a regular file, and keeps the open from
    // waiting should the path have become a FIFO meanwhile.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      why = Reason(errno);
      return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) why = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
  return fd;
}

bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& why) {
  const int fd = OpenRegularFile(path, why);
  if (fd < 0) return false;
  FileSource file(fd);
  char chunk[4096];
  for (std::size_t got; (got = file.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
  why = file.error();
  return why.empty();
}


bool InputFile::Open(const std::string& path, std::string& why) {
  const int fd = OpenRegularFile(path, why);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) size_ = static_cast<std::size_t>(st.st_size);
  file_.emplace(fd);
  return true;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && standard_start_ < 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
  ForgetTemporary(temp_slot_);
}

void OutputFile::OpenStandard(std::ostream& out, int fd) {
  standard_ = &out;
  if (!OpenStandardFile(fd)) stream_sink_.emplace(out);
}

bool SyncFileSystem(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = Reason(errno);
    return false;
  }
  const bool ok = ::syncfs(fd) == 0;
  if (!ok) why = Reason(errno);
  ::close(fd);
  return ok;
}

bool OutputFile::Open(const std::string& path, std::string& why, Sync sync) {
  sync_ = sync;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Failed(why);
  if (exists && S_ISDIR(st.st_mode)) {
    why = "is a folder";
    return false;
  }
  bool open_file = false;
  const std::string target = FollowLinks(path, open_file);
  if (exists && (!S_ISREG(st.st_mode) || open_file)) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (S_ISREG(st.st_mode) ? O_TRUNC : 0));
  } else {
    // A signal that ends the program between making the temporary and
    // noting its name would leave it behind: they wait for both.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    fd_ = CreateTemporary(target, 0666, temp_);
    if (fd_ < 0) temp_.clear();
    else temp_slot_ = RegisterTemporary(temp_);
    const int made = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = made;
    if (fd_ >= 0 && exists) {
      // The owner first: changing it clears the set-user-ID bits. Both
      // are tried only; a file system without them keeps what it gives.
      if (::fchown(fd_, st.st_uid, st.st_gid) != 0) st.st_mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
      (void)::fchmod(fd_, st.st_mode & 07777);
    }
  }
  if (fd_ < 0) return Failed(why);
  target_ = target;
  file_sink_.emplace(fd_);
  return true;
}

void OutputFile::Undo() {
  if (standard_start_ < 0) return;  // a temporary goes with the OutputFile
  file_sink_->Discard();
  if (::ftruncate(fd_, standard_start_) == 0) (void)::lseek(fd_, standard_start_, SEEK_SET);
}

std::string OutputFile::WriteError() const {
  if (file_sink_ && file_sink_->error() != 0) return Reason(file_sink_->error());
  if (standard_ != nullptr && !*standard_) return "cannot write to standard output";
  return {};
}

bool OutputFile::Commit(std::string& why) {
  if (standard_ != nullptr && !file_sink_) {
    errno = 0;
    if (standard_->flush()) return true;
    why = "cannot write to standard output" + (errno != 0 ? ": " + Reason(errno) : std::string());
    return false;
  }
  if (!file_sink_->Flush()) {
    errno = file_sink_->error();
    return Failed(why);
  }
  if (standard_start_ >= 0) return true;  // standard output stays open
  // A full disk may show only when the data reach it. Without the sync
  // (Sync::kLater) the close still reports what the file system knows.
  if (!temp_.empty() && sync_ == Sync::kEach && ::fsync(fd_) != 0) return Failed(why);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return Failed(why);
  if (!temp_.empty()) {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Failed(why);
    temp_.clear();
    ForgetTemporary(temp_slot_);
  }
  return true;
}

bool OutputFile::Failed(std::string& why) {
  why = Reason(errno);
  return false;
}

bool OutputFile::OpenStandardFile(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  const off_t at = (flags & O_APPEND) != 0 ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  if (flags < 0 || at != st.st_size) return false;
  // Whatever the stream holds goes first.
  if (!standard_->flush()) return false;
  fd_ = fd;
  standard_start_ = at;
  file_sink_.emplace(fd);
  return true;
}

}  // namespace bureau::document
