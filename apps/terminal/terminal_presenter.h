// The presenter of a real terminal, over ncursesw.
#ifndef BUREAU_APP_TERMINAL_PRESENTER_H_
#define BUREAU_APP_TERMINAL_PRESENTER_H_

#include <csignal>
#include <memory>

#include "terminal/presenter.h"

namespace bureau::app {

// A presenter on the process's terminal (standard input and output). The
// terminal is taken over on the first Present or ReadKey, not before, so a
// script that only prints never touches it. `stop` is polled while waiting
// for keys: once it is non-zero ReadKey gives nullopt at once. A terminal
// that went away without a hang-up signal (its reads fail at once) sets
// `stop` to SIGHUP itself. Present and ReadKey throw std::runtime_error
// when there is no terminal to take over.
std::unique_ptr<Presenter> NewTerminalPresenter(volatile std::sig_atomic_t& stop);

}  // namespace bureau::app

#endif  // BUREAU_APP_TERMINAL_PRESENTER_H_
