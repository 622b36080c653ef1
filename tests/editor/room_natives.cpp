/*
 * Makes the editor's native function table the only one the runtime gets from here.
 */
#include "editor/natives.h"
#include "support/test_runtime.h"

namespace bureau::testing {

std::vector<std::span<const host::NativeEntry>> RoomNatives() { return {editor::EditorNatives()}; }

}  // namespace bureau::testing
