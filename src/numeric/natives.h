// The native functions of the numeric functions, by name.
#ifndef BUREAU_NUMERIC_NATIVES_H_
#define BUREAU_NUMERIC_NATIVES_H_

#include <span>

#include "host/function_table.h"

namespace bureau::numeric {

std::span<const host::NativeEntry> NumericNatives();

}  // namespace bureau::numeric

#endif  // BUREAU_NUMERIC_NATIVES_H_
