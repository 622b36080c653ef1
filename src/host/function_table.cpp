// The one table of native functions. Each room adds its rows in its own
// section; the C++ functions live in the room's files.
#include "host/function_table.h"
#include "screen/region_file.h"
#include "screen/window_stack.h"

#include "devices/drive.h"
#include "devices/serial_port.h"
#include "editor/document_file.h"
#include "editor/plain_text.h"
#include "editor/printing.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "calendar/day_numbers.h"
#include "calendar/holidays.h"
#include "calendar/week_numbers.h"
#include "devices/password.h"
#include "numeric/numeric.h"
#include "editor/context.h"
#include "editor/render.h"
#include "editor/typing.h"
#include "editor/formats.h"
#include "editor/layout.h"
#include "editor/marking.h"
#include "editor/search.h"
#include "editor/blocks.h"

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
    {"C_FORM_LOT", editor::NativeFormLot},
    {"C_FORM_TEX", editor::NativeFormText},
    {"C_FORM_L_S", editor::NativeFormStart},
    {"C_FORM_L_F", editor::NativeFormFirst},
    {"C_FORM_L_N", editor::NativeFormNext},
    {"C_FORM_L_L", editor::NativeFormLast},
    {"C_NEW_ATTR", editor::NativeNewAttr},
    {"C_NEW_FORF", editor::NativeNewForF},
    {"C_NEW_FORN", editor::NativeNewForN},
    {"C_OLD_FORM", editor::NativeOldForm},
    {"C_COPY_BLO", editor::NativeCopyBlo},
    {"C_MOVE_B_F", editor::NativeMoveBF},
    {"C_MOVE_B_N", editor::NativeMoveBN},
    {"C_DELETE", editor::NativeDelete},
    {"C_COPY_INS", editor::NativeCopyIns},
    {"C_COPY_EXC", editor::NativeCopyExc},
    {"C_MARK", editor::NativeCMark},
    {"C_SHOW_MAR", editor::NativeCShowMar},
    {"CW_MARK_PO", editor::NativeCwMarkPo},
    {"C_FIND_TEX", editor::NativeCFindTex},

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
    {"WOPEN", screen::NativeWOpen},
    {"WCLOSE", screen::NativeWClose},
    {"WSELECT", screen::NativeWSelect},
    {"_WOFFMAX", screen::NativeWOffMax},
    {"WMOVE", screen::NativeWMove},
    {"WACLOSE", screen::NativeWAClose},
    {"SCRWRITE", screen::NativeScrWrite},
    {"SCRREAD", screen::NativeScrRead},

    // ---- calendar: day numbers, holidays, week numbers
    {"JUL_DATUM", calendar::NativeJulDatum},
    {"JDTOD", calendar::NativeJdtod},
    {"ISSCHALT", calendar::NativeIsSchalt},
    {"LDOFM", calendar::NativeLdofm},
    {"FDOFM", calendar::NativeFdofm},
    {"IS_FTAG", calendar::NativeIsFtag},
    {"OSTER_DATUM", calendar::NativeOsterDatum},  // found by its first ten characters
    {"WOCHNR", calendar::NativeWochNr},

    // ---- numeric
    {"PI", numeric::NativePi},
    {"FAKLT", numeric::NativeFaklt},
    {"GRAD_RAD", numeric::NativeGradRad},
    {"RAD_GRAD", numeric::NativeRadGrad},
    {"SINUS", numeric::NativeSinus},
    {"KOSINUS", numeric::NativeKosinus},
    {"TANGENS", numeric::NativeTangens},
    {"KOTANGENS", numeric::NativeKotangens},
    {"ARCSIN", numeric::NativeArcSin},
    {"ARCCOS", numeric::NativeArcCos},
    {"ARCTAN", numeric::NativeArcTan},

    // ---- devices: serial port, drive, password
    {"ASYINIT", devices::NativeAsyInit},
    {"ASYSET", devices::NativeAsySet},
    {"ASYGET", devices::NativeAsyGet},
    {"ASYSTAT", devices::NativeAsyStat},
    {"ASYINRDY", devices::NativeAsyInReady},
    {"ASYOUTRDY", devices::NativeAsyOutReady},
    {"DRIVEREADY", devices::NativeDriveReady},
    {"PWNUMM", devices::NativePwNumm},
    {"XORTEXT", devices::NativeXorText},
};

// The key a name is found by: its first ten characters in upper case, as the
// scripts' runtime tells names apart only by their first ten characters.
std::string UpperName(std::string_view name) {
  std::string upper(name.substr(0, kMaxNameLength));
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

std::vector<const NativeEntry*>& ExtraList() {
  static std::vector<const NativeEntry*> extra;
  return extra;
}

}  // namespace

std::span<const NativeEntry> AllNatives() { return kNatives; }

const NativeEntry* FindNative(std::string_view name) {
  if (name.empty()) return nullptr;
  const auto& index = NameIndex();
  const auto it = index.find(UpperName(name));
  return it != index.end() ? it->second : nullptr;
}

void AddExtraNatives(std::span<const NativeEntry> extra) {
  for (const NativeEntry& e : extra) {
    NameIndex().emplace(UpperName(e.name), &e);
    ExtraList().push_back(&e);
  }
}

std::vector<const NativeEntry*> ExtraNatives() { return ExtraList(); }

}  // namespace bureau::host
