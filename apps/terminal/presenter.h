// A presenter shows the emulated screen to a person and reads their keys:
// on a real terminal (TerminalPresenter, over ncursesw), or headless from a
// recorded key stream (HeadlessPresenter), for tests and scripting.
#ifndef BUREAU_APP_PRESENTER_H_
#define BUREAU_APP_PRESENTER_H_

#include <csignal>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "terminal/keys.h"
#include "terminal/screen_painter.h"
#include "platform/text_screen.h"

namespace bureau::app {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the screen: only the cells that changed are sent.
  virtual void Present(const platform::TextScreen& screen) = 0;
  // Shows the screen, then waits up to `timeout_ms` milliseconds (negative:
  // for ever) for a key. nullopt on a time-out, at the end of a recorded
  // stream, and when the run is being stopped (a signal).
  virtual std::optional<Key> ReadKey(const platform::TextScreen& screen, int timeout_ms) = 0;
  // Gives the terminal back as it was; the presenter may be used again
  // afterwards. Safe to call when nothing was taken over.
  virtual void Close() {}
};

// Keys from a recorded stream; the screen painted on an 80 x 25 surface in
// memory, so that a headless run does the work a terminal run does.
class HeadlessPresenter final : public Presenter {
 public:
  explicit HeadlessPresenter(std::vector<Key> keys, int rows = platform::TextScreen::kDefaultRows,
                             int cols = platform::TextScreen::kDefaultCols)
      : keys_(std::move(keys)), surface_(rows, cols), painter_(surface_) {}

  void Present(const platform::TextScreen& screen) override { painter_.Paint(screen); }
  std::optional<Key> ReadKey(const platform::TextScreen& screen, int timeout_ms) override;

  // Appends keys to the stream.
  void Feed(const std::vector<Key>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  MemorySurface& surface() { return surface_; }
  const ScreenPainter& painter() const { return painter_; }
  std::size_t keys_left() const { return keys_.size() - next_; }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  MemorySurface surface_;
  ScreenPainter painter_;
};

}  // namespace bureau::app

#endif  // BUREAU_APP_PRESENTER_H_
