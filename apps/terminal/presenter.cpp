// The headless presenter: recorded keys, a surface in memory.
#include "terminal/presenter.h"

namespace bureau::app {

std::optional<Key> HeadlessPresenter::ReadKey(const platform::TextScreen& screen, int /*timeout_ms*/) {
  painter_.Paint(screen);
  if (next_ >= keys_.size()) return std::nullopt;
  return keys_[next_++];
}

}  // namespace bureau::app
