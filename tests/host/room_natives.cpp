#include "support/test_runtime.h"

namespace bureau::testing {

// The host layer has no native functions of its own.
std::vector<std::span<const host::NativeEntry>> RoomNatives() { return {}; }

}  // namespace bureau::testing
