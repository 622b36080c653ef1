// The presented script run: the key source, the signals that stop it, the
// report after the terminal is back, the dump; and where the shipped
// scripts are found.
#include "cli/shipped_scripts.h"

#include <fcntl.h>
#include <unistd.h>

#include <lua.hpp>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "cli/exit_codes.h"
#include "cli/lua_host.h"
#include "document/files.h"
#include "terminal/presenter.h"
#include "terminal/terminal_presenter.h"
#include "terminal/screen_painter.h"
#include "terminal/terminal_lua.h"

namespace bureau::app {
namespace {

// The signal that asks the running script to stop, 0 while none came. A
// signal handler can reach nothing else, so this one value is the
// process's; only one presented script runs at a time (SignalWatch).
volatile std::sig_atomic_t g_stop_signal = 0;

void OnStopSignal(int signal) { g_stop_signal = signal; }

// Catches Ctrl-C, a hang-up (the terminal is gone) and a termination
// request while it lives, so that the script stops where it can and the
// terminal is given back; the old handlers return afterwards.
class SignalWatch {
 public:
  SignalWatch() {
    g_stop_signal = 0;
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < kSignals.size(); ++k) sigaction(kSignals[k], &action, &saved_[k]);
  }
  ~SignalWatch() {
    for (std::size_t k = 0; k < kSignals.size(); ++k) sigaction(kSignals[k], &saved_[k], nullptr);
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGHUP, SIGTERM};
  std::array<struct sigaction, 3> saved_{};
};

// Every few thousand instructions: a script busy computing stops too.
void StopHook(lua_State* L, lua_Debug*) {
  if (g_stop_signal != 0) luaL_error(L, "interrupted");
}

// A key file longer than this is no recorded session (/dev/zero, a disk
// image): it is refused rather than read into memory, a key taking some
// forty bytes once parsed.
constexpr std::size_t kMaxKeyFile = std::size_t{4} << 20;

// Reads the key file (`-`: standard input) into `text`; false, with the
// reason in `error`, when it cannot be read (a folder, a read error) or is
// longer than kMaxKeyFile. A FIFO is read like standard input.
bool ReadKeyFile(const std::string& file, std::istream& in, std::string& text, std::string& error) {
  const std::string name = file == "-" ? "the keys on standard input" : "the key file " + file;
  char chunk[65536];
  bool failed = false;
  int reason = 0;
  if (file == "-") {
    // A stream over a folder or a failing device throws from its buffer.
    try {
      errno = 0;
      std::streambuf& buffer = *in.rdbuf();
      for (std::streamsize got; (got = buffer.sgetn(chunk, sizeof chunk)) > 0 && text.size() <= kMaxKeyFile;) {
        text.append(chunk, static_cast<std::size_t>(got));
      }
    } catch (const std::exception&) {
      failed = true;
      reason = errno;
    }
  } else {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    failed = fd < 0;
    while (!failed && text.size() <= kMaxKeyFile) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got == 0) break;
      if (got > 0) text.append(chunk, static_cast<std::size_t>(got));
      else failed = errno != EINTR;
    }
    reason = errno;
    if (fd >= 0) ::close(fd);
  }
  if (failed) {
    error = "cannot read " + name + ": " + document::Reason(reason);
    return false;
  }
  if (text.size() > kMaxKeyFile) {
    error = name + (file == "-" ? " hold" : " holds") + " more than " + std::to_string(kMaxKeyFile >> 20) + " MiB";
    return false;
  }
  return true;
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "interrupted";
    case SIGHUP: return "the terminal was lost";
    default: return "terminated";
  }
}

}  // namespace

bool TakePresentationOptions(std::vector<std::string>& args, Presentation& presentation, std::string& error) {
  std::size_t k = 0;
  for (; k < args.size(); ++k) {
    const std::string& a = args[k];
    if (a == "--") {
      ++k;
      break;
    }
    if (a == "--keys") {
      if (k + 1 == args.size()) return error = "--keys needs a file ('-' for standard input)", false;
      presentation.keys_file = args[++k];
    } else if (a.starts_with("--keys=")) {
      presentation.keys_file = a.substr(7);
      if (presentation.keys_file.empty()) return error = "--keys needs a file ('-' for standard input)", false;
    } else if (a == "--dump" || a == "--dump=text") {
      presentation.dump = true;
      presentation.dump_ansi = false;
    } else if (a == "--dump=ansi") {
      presentation.dump = presentation.dump_ansi = true;
    } else if (a.starts_with("--dump=")) {
      return error = "--dump takes 'text' or 'ansi', not '" + a.substr(7) + "'", false;
    } else {
      break;
    }
  }
  args.erase(args.begin(), args.begin() + static_cast<long>(k));
  return true;
}

std::optional<std::string> FindShippedScript(std::string_view name) {
  namespace fs = std::filesystem;
  const std::string file = std::string(name) + ".lua";
  std::error_code ec;
  if (const char* dir = std::getenv("BUREAU_SCRIPT_DIR"); dir != nullptr && *dir != '\0') {
    const fs::path path = fs::path(dir) / file;
    if (fs::is_regular_file(path, ec)) return path.string();
    return std::nullopt;
  }
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // The programs of a build (bureau, the test programs) lie in the build
    // folder itself; an installed one lies elsewhere, even when the prefix
    // is inside the build folder.
    if (fs::equivalent(exe.parent_path(), fs::path(BUREAU_BUILD_DIR), ec)) {
      const fs::path path = fs::path(BUREAU_SCRIPTS_SOURCE_DIR) / file;
      if (fs::is_regular_file(path, ec)) return path.string();
    }
    const fs::path beside = (exe.parent_path() / BUREAU_SCRIPTS_FROM_BIN / file).lexically_normal();
    if (fs::is_regular_file(beside, ec)) return beside.string();
  }
  const fs::path installed = fs::path(BUREAU_SCRIPTS_INSTALL_DIR) / file;
  if (fs::is_regular_file(installed, ec)) return installed.string();
  return std::nullopt;
}

int RunPresentedScript(host::Runtime& rt, ScriptOptions options, const Presentation& presentation, std::istream& in,
                       std::ostream& out, std::ostream& err) {
  const SignalWatch watch;
  std::unique_ptr<Presenter> presenter;
  if (!presentation.keys_file.empty()) {
    std::string text, error;
    std::vector<Key> keys;
    if (!ReadKeyFile(presentation.keys_file, in, text, error)) {
      err << "bureau: " << error << '\n';
      return kExitScriptError;
    }
    if (!ParseKeyStream(text, keys, error)) {
      err << "bureau: " << error << '\n';
      return kExitUsage;
    }
    presenter = std::make_unique<HeadlessPresenter>(std::move(keys));
  } else {
    presenter = NewTerminalPresenter(g_stop_signal);
  }
  // What the script reports waits until the terminal is given back.
  std::ostringstream report;
  options.prepare = [&](lua_State* L) {
    OpenTerminalFunctions(L, rt, *presenter);
    lua_sethook(L, StopHook, LUA_MASKCOUNT, 4096);
  };
  int code = RunLua(rt, options, report);
  presenter->Close();
  std::fflush(stdout);
  if (g_stop_signal != 0) {
    err << "bureau: " << SignalName(g_stop_signal) << '\n';
    code = 128 + g_stop_signal;
  } else {
    err << report.str();
  }
  if (presentation.dump) out << DumpScreen(rt.screen(), presentation.dump_ansi);
  out.flush();
  return code;
}

int RunShippedScript(host::Runtime& rt, std::string_view name, std::vector<std::string> args, std::istream& in,
                     std::ostream& out, std::ostream& err) {
  Presentation presentation;
  std::string error;
  if (!TakePresentationOptions(args, presentation, error)) {
    err << "bureau " << name << ": " << error << '\n';
    return kExitUsage;
  }
  const std::optional<std::string> path = FindShippedScript(name);
  if (!path) {
    err << "bureau " << name << ": the script " << name << ".lua is not installed\n";
    return kExitScriptError;
  }
  ScriptOptions options;
  options.script = *path;
  options.args = std::move(args);
  options.before = {"bureau", std::string(name)};
  return RunPresentedScript(rt, std::move(options), presentation, in, out, err);
}

}  // namespace bureau::app
