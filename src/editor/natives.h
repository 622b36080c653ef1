// The native functions of the word processor, by name.
#ifndef BUREAU_EDITOR_NATIVES_H_
#define BUREAU_EDITOR_NATIVES_H_

#include <span>

#include "host/function_table.h"

namespace bureau::editor {

std::span<const host::NativeEntry> EditorNatives();

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_NATIVES_H_
