// The one table of native functions. Each room adds its rows in its own
// section; the C++ functions live in the room's files.
#include "host/function_table.h"

#include "editor/document_file.h"
#include "editor/plain_text.h"
#include "editor/printing.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace bureau::host {
namespace {

const std::vector<NativeEntry> kNatives = {
    // ---- editor: context, drawing and cursor, typing

    // ---- editor: marking, blocks, formats, layout, search

    // ---- editor: document file, plain text, printing
    {"C_SAVE_HEA", editor::NativeSaveHeader},
    {"C_LOAD_HEA", editor::NativeLoadHeader},
    {"C_SAVE_CW", editor::NativeSaveRecords},
    {"C_LOAD_CW", editor::NativeLoadRecords},
    {"C_LOAD_INI", editor::NativeFinishLoad},
    {"C_SAVE_ASC", editor::NativeSaveText},
    {"C_LOAD_ASC", editor::NativeLoadText},
    {"CW_PRN_INI", editor::NativePrinterSetup},
    {"CW_PRN_STA", editor::NativePrintStart},
    {"C_PRN_COPY", editor::NativePrintCopy},

    // ---- screen: window stack, region files

    // ---- calendar: day numbers, holidays, week numbers

    // ---- numeric

    // ---- devices: serial port, drive, password
};

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

using Index = std::unordered_map<std::string, const NativeEntry*>;

Index& NameIndex() {
  static Index index = [] {
    Index built;
    for (const NativeEntry& e : kNatives) built.emplace(UpperName(e.name), &e);
    return built;
  }();
  return index;
}

}  // namespace

std::span<const NativeEntry> AllNatives() { return kNatives; }

const NativeEntry* FindNative(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return nullptr;
  const auto& index = NameIndex();
  const auto it = index.find(UpperName(name));
  return it != index.end() ? it->second : nullptr;
}

void AddExtraNatives(std::span<const NativeEntry> extra) {
  for (const NativeEntry& e : extra) NameIndex().emplace(UpperName(e.name), &e);
}

}  // namespace bureau::host
