/*
 * Implements RoomNatives, whose list holds one entry: the natives::AllNatives() table.
 */
#include "natives/natives.h"
#include "support/test_runtime.h"

namespace bureau::testing {

std::vector<std::span<const host::NativeEntry>> RoomNatives() { return {natives::AllNatives()}; }

}  // namespace bureau::testing
