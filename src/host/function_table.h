// The table that binds each native function's name to its implementation.
#ifndef BUREAU_HOST_FUNCTION_TABLE_H_
#define BUREAU_HOST_FUNCTION_TABLE_H_

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace bureau::host {

// A native function reads its parameters and sets its result through the
// operations of host.h.
using NativeFunction = void (*)();

struct NativeEntry {
  const char* name;  // upper case; only the first kMaxNameLength characters tell names apart
  NativeFunction function;
};

inline constexpr std::size_t kMaxNameLength = 10;

// Every registered function, in the table's order.
std::span<const NativeEntry> AllNatives();

// The function of that name, looked up without regard to case; null when no
// function has the name. Names are told apart by their first
// kMaxNameLength characters: OSTER_DATUM and OSTER_DATU are one name.
// Functions added with AddExtraNatives are found too.
const NativeEntry* FindNative(std::string_view name);

// Adds a table of further functions (test helpers) to the lookup; they do not
// appear in AllNatives. The table must outlive every lookup.
void AddExtraNatives(std::span<const NativeEntry> extra);

// Every function added with AddExtraNatives, in the order added; a name
// added twice appears twice (the lookup keeps the first).
std::vector<const NativeEntry*> ExtraNatives();

}  // namespace bureau::host

#endif  // BUREAU_HOST_FUNCTION_TABLE_H_
