// Host files over POSIX descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "host/host.h"

namespace bureau::host {
namespace {

// Records the outcome of an operation: errno when it failed, else 0.
void Note(Runtime& rt, bool ok) { rt.last_file_error() = ok ? 0 : (errno != 0 ? errno : EIO); }

// Opens without waiting: a FIFO would wait for its other end, a serial line
// for its carrier. What was opened waits again as usual when read or
// written. A folder is no file: -1 with EISDIR.
int OpenNow(const char* path, int flags, mode_t mode = 0) {
  const int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st {};
  // A folder opens without error for reading, so it has to be caught here. If fstat itself fails,
  // the descriptor is passed on unchecked.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    // Set after close, which may change errno itself; the callers' Note reads errno next.
    errno = EISDIR;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  // Only O_NONBLOCK is taken away, the other status flags stay. Left on, a read from an empty FIFO
  // with a writer would fail with EAGAIN instead of waiting.
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

int HostFileCreate(Runtime& rt, const char* path, int attributes) {
  if (path == nullptr) {
    errno = EINVAL;
    Note(rt, false);
    return -1;
  }
  // The mode counts only when the file is new, and the umask narrows it. Even with 0444 the
  // descriptor returned here can write; later opens meet the restriction.
  const mode_t mode = (attributes & kFileReadOnly) ? 0444 : 0666;
  const int fd = OpenNow(path, O_RDWR | O_CREAT | O_TRUNC, mode);
  Note(rt, fd >= 0);
  return fd >= 0 ? fd : -1;
}

int HostFileOpen(Runtime& rt, const char* path, int mode) {
  if (path == nullptr) {
    errno = EINVAL;
    Note(rt, false);
    return -1;
  }
  int flags = O_RDONLY;
  // Higher bits are ignored: 0x42 & 3 is 2, read and write. The value 3 falls to reading only.
  switch (mode & 3) {
    case kOpenWrite: flags = O_WRONLY; break;
    case kOpenReadWrite: flags = O_RDWR; break;
    default: break;
  }
  const int fd = OpenNow(path, flags);
  Note(rt, fd >= 0);
  return fd >= 0 ? fd : -1;
}

std::size_t HostFileRead(Runtime& rt, int handle, void* buffer, std::size_t count) {
  std::size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  // One read may bring less than asked for, as from a pipe, so the loop goes on until count is
  // reached, the file ends or an error comes.
  while (done < count) {
    const ssize_t got = ::read(handle, p + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    // End of file is a success: asking for 10 bytes of a 6-byte file returns 6 with error 0. An
    // error after some bytes also returns those bytes, so only HostFileError tells the two apart.
    if (got <= 0) {
      Note(rt, got == 0);
      return done;
    }
    done += static_cast<std::size_t>(got);
  }
  Note(rt, true);
  return done;
}

std::size_t HostFileWrite(Runtime& rt, int handle, const void* buffer, std::size_t count) {
  std::size_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t put = ::write(handle, p + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    // Zero bytes written counts as failure; retrying it could loop forever.
    if (put <= 0) {
      Note(rt, false);
      return done;
    }
    done += static_cast<std::size_t>(put);
  }
  Note(rt, true);
  return done;
}

std::int32_t HostFileSeek(Runtime& rt, int handle, std::int32_t offset, int origin) {
  int whence = SEEK_SET;
  if (origin == 1) whence = SEEK_CUR;
  if (origin == 2) whence = SEEK_END;
  const off_t pos = ::lseek(handle, offset, whence);
  if (pos > INT32_MAX) {
    errno = EOVERFLOW;
    Note(rt, false);
    return 0;
  }
  // 0 is also the valid position at the start, so a caller needs HostFileError to recognise a
  // failure.
  Note(rt, pos >= 0);
  return pos >= 0 ? static_cast<std::int32_t>(pos) : 0;
}

int HostFileClose(Runtime& rt, int handle) {
  // Not repeated on EINTR, unlike read and write: Linux has already released the descriptor, and
  // its number may belong to another file by then.
  const bool ok = ::close(handle) == 0;
  Note(rt, ok);
  return ok ? 1 : 0;
}

// Each file operation overwrites this, a successful close included, so it must be read before the
// next one.
int HostFileError(Runtime& rt) { return rt.last_file_error(); }

}  // namespace bureau::host
