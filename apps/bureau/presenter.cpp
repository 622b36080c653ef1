/*
 * Paints the screen passed in, then hands out the stored keys in order, nullopt after the last.
 */
#include "bureau/presenter.h"

namespace bureau::app {

std::optional<Key> HeadlessPresenter::ReadKey(const platform::TextScreen& screen, int /*timeout_ms*/) {
  painter_.Paint(screen);
  if (next_ >= keys_.size()) return std::nullopt;
  return keys_[next_++];
}

}  // namespace bureau::app
