// The one table of native functions. Each room adds its rows in its own
// section; the C++ functions live in the room's files.
#include "host/function_table.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "editor/context.h"
#include "editor/render.h"
#include "editor/typing.h"

namespace bureau::host {
namespace {

const std::vector<NativeEntry> kNatives = {
    // ---- editor: context, drawing and cursor, typing
    {"C_INIT", editor::NativeCInit},
    {"C_CLOSE", editor::NativeCClose},
    {"SET_T_WIDT", editor::NativeSetTWidt},
    {"C_SET_COLO", editor::NativeCSetColo},
    {"C_SET_ERRO", editor::NativeCSetErro},
    {"C_SET_TEXT", editor::NativeCSetText},
    {"C_SET_BLOC", editor::NativeCSetBloc},
    {"C_SET_OUTB", editor::NativeCSetOutb},
    {"C_SET_OUTV", editor::NativeCSetOutv},
    {"C_SET_FORM", editor::NativeCSetForm},
    {"C_SET_TAB", editor::NativeCSetTab},
    {"CW_GET_TAB", editor::NativeCwGetTab},
    {"CW_INS_MOD", editor::NativeCwInsMod},
    {"C_GET_GLOB", editor::NativeCGetGlob},
    {"C_GET_KEY", editor::NativeCGetKey},
    {"C_GET_BOPA", editor::NativeCGetBopa},
    {"C_GET_EOPA", editor::NativeCGetEopa},
    {"C_GET_LO_C", editor::NativeCGetLoC},
    {"C_GET_LO_A", editor::NativeCGetLoA},
    {"C_GET_LOVA", editor::NativeCGetLova},
    {"C_GET_LOVC", editor::NativeCGetLovc},
    {"C_SCREEN", editor::NativeCScreen},
    {"C_SHOW_TEX", editor::NativeCShowTex},
    {"C_CHECK_CU", editor::NativeCCheckCu},
    {"C_HIDE_CUR", editor::NativeCHideCur},
    {"C_MOVE_CUR", editor::NativeCMoveCur},
    {"C_SET_CURS", editor::NativeCSetCurs},
    {"C_FIND_CUR", editor::NativeCFindCur},
    {"C_INSERT", editor::NativeCInsert},
    {"C_OVERSTRI", editor::NativeCOverstri},

    // ---- editor: marking, blocks, formats, layout, search

    // ---- editor: document file, plain text, printing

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
