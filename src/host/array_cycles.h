// Freeing host arrays that hold one another.
//
// Host arrays are shared by reference counting (ArrayRef is a shared_ptr),
// which frees an array when its last holder lets go, but never an array that
// holds itself or a ring of arrays holding one another: each keeps the next
// one's count above zero. Scripts make such rings with a single assignment
// (a[1] = a). ArrayCycles finds and frees them.
//
// The way: trial deletion over the reference counts. For a set of arrays
// that may have become unreachable (the candidates) and every array they
// reach, count how many of each array's holders are elements of arrays in
// that set. An array with more holders than that is held from outside (a
// script's userdata, a box, a call frame, a native's state, a C++ local): it
// is alive, and so is everything it reaches. The rest is reachable only from
// within the set, that is from nothing: garbage. Its elements are taken out,
// which breaks the rings, and the counts free it.
//
// Why this and not arrays owned and traced by the runtime: tracing needs
// every root enumerated (each frame, box, userdata and any value a native
// or a host keeps), and host::Value would have to stop being a plain value
// that natives copy and keep as they like. The counts already know how many
// holders there are; only the holders among the arrays must be told apart,
// and the arrays can say that themselves. Nothing else changes: natives
// see the same host::Value, and an array nobody else holds is freed at once,
// as before.
//
// What becomes a candidate: an array that lost a holder while others remain
// (the script host lets go of a Lua userdata's array through Release). Every ring a script makes was reached through such a
// userdata, so every ring has a candidate once the script has let go of it.
// Natives never make rings. A candidate stays one for as long as it lives:
// an array found alive may be cut loose later by an assignment that tells
// the collector nothing.
//
// When: on Collect, and on its own once enough candidates have come in since
// the last collection. The threshold grows with the work the last
// collection did (the candidates it kept, the elements it walked), so that
// the collector's time stays proportional to the candidates coming in, as a
// generational collector's does.
//
// One ArrayCycles per runtime (Runtime::State): arrays never pass between
// runtimes, and one runtime is used from one thread at a time, which the
// use counts rely on.
#ifndef BUREAU_HOST_ARRAY_CYCLES_H_
#define BUREAU_HOST_ARRAY_CYCLES_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "host/value.h"

namespace bureau::host {

class ArrayCycles {
 public:
  // Collections run on their own once this many candidates have come in, at
  // the least.
  static constexpr std::size_t kMinThreshold = 1024;

  // Lets go of the reference `holder` (left empty). An array that others
  // still hold may now be held only by arrays: it becomes a candidate, and
  // when enough have since the last collection, a collection runs. Never
  // runs any code but the collector's and the arrays' destructors.
  void Release(ArrayRef&& holder);

  // Frees every array that only garbage holds: the candidates that nothing
  // outside the arrays reaches any more, and what hangs on them. Returns
  // how many arrays it cut loose.
  std::size_t Collect();

  // Candidates that have come in since the last collection (the same array
  // counted as often as it came).
  std::size_t pending() const { return candidates_.size() - kept_; }

 private:
  std::vector<std::weak_ptr<Array>> candidates_;  // the first kept_ survived the last collection
  std::size_t kept_ = 0;
  std::size_t threshold_ = kMinThreshold;
};

}  // namespace bureau::host

#endif  // BUREAU_HOST_ARRAY_CYCLES_H_
