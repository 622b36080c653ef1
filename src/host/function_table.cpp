#include "host/function_table.h"

namespace bureau::host {
namespace {

// The key a name is found by: its first ten characters in upper case, as the
// scripts' runtime tells names apart only by their first ten characters.
std::string UpperName(std::string_view name) {
  std::string upper(name.substr(0, kMaxNameLength));
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

void FunctionTable::Add(std::span<const NativeEntry> entries) {
  for (const NativeEntry& e : entries) {
    index_.emplace(UpperName(e.name), &e);
    entries_.push_back(&e);
  }
}

const NativeEntry* FunctionTable::Find(std::string_view name) const {
  if (name.empty()) return nullptr;
  const auto it = index_.find(UpperName(name));
  return it != index_.end() ? it->second : nullptr;
}

}  // namespace bureau::host
