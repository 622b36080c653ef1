// Runs one command and tells what it cost: the timing step of
// bench/compare.sh, which alternates the commands it compares.
//
//   bureau_process_timer [--stdin FILE] [--stdout FILE] -- COMMAND [ARG...]
//
// Prints one line: wall seconds, CPU seconds (user + system), peak resident
// memory in KiB and the exit status (128 + the signal for a command that a
// signal ended, 127 when it could not be started). Standard output of the
// command goes to FILE (default /dev/null); its standard error stays.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: bureau_process_timer [--stdin FILE] [--stdout FILE] -- COMMAND [ARG...]\n");
  return 2;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Puts `path` on descriptor `target` of this (child) process; false when it
// cannot be opened.
bool Redirect(const std::string& path, int flags, int target) {
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  if (fd != target) {
    if (::dup2(fd, target) < 0) return false;
    ::close(fd);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string in = "/dev/null", out = "/dev/null";
  int k = 1;
  for (; k < argc && std::strcmp(argv[k], "--") != 0; ++k) {
    if (k + 1 >= argc) return Usage();
    if (std::strcmp(argv[k], "--stdin") == 0) in = argv[++k];
    else if (std::strcmp(argv[k], "--stdout") == 0) out = argv[++k];
    else return Usage();
  }
  if (k + 1 >= argc) return Usage();
  std::vector<char*> command(argv + k + 1, argv + argc);
  command.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("bureau_process_timer: fork");
    return 1;
  }
  if (child == 0) {
    if (!Redirect(in, O_RDONLY, 0) || !Redirect(out, O_WRONLY | O_CREAT | O_TRUNC, 1)) {
      std::perror("bureau_process_timer: redirect");
      ::_exit(127);
    }
    ::execvp(command[0], command.data());
    std::fprintf(stderr, "bureau_process_timer: %s: %s\n", command[0], std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("bureau_process_timer: wait4");
      return 1;
    }
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %.6f %ld %d\n", wall.count(), Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss,
              code);
  return 0;
}
