// Native functions by name: the entry type every room exports its functions
// with, and the index a runtime looks them up in.
#ifndef BUREAU_HOST_FUNCTION_TABLE_H_
#define BUREAU_HOST_FUNCTION_TABLE_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bureau::host {

class Runtime;

// A native function reads its parameters and sets its result through the
// operations of host.h, on the runtime it is called against.
using NativeFunction = void (*)(Runtime& rt);

struct NativeEntry {
  const char* name;  // upper case; only the first kMaxNameLength characters tell names apart
  NativeFunction function;
};

inline constexpr std::size_t kMaxNameLength = 10;

// The functions a runtime can call by name. Names are looked up without
// regard to case and told apart by their first kMaxNameLength characters:
// OSTER_DATUM and OSTER_DATU are one name.
class FunctionTable {
 public:
  FunctionTable() = default;
  explicit FunctionTable(std::span<const NativeEntry> entries) { Add(entries); }

  // Adds entries; the tables must outlive the FunctionTable. A name that is
  // there already keeps its first function.
  void Add(std::span<const NativeEntry> entries);

  // The function of that name, or null when no function has it.
  const NativeEntry* Find(std::string_view name) const;

  // Every entry added, in the order added (a name added twice appears twice).
  const std::vector<const NativeEntry*>& entries() const { return entries_; }

 private:
  std::unordered_map<std::string, const NativeEntry*> index_;
  std::vector<const NativeEntry*> entries_;
};

}  // namespace bureau::host

#endif  // BUREAU_HOST_FUNCTION_TABLE_H_
