/*
 * Binds the names by which scripts call the word processor to the C++ functions that do the work,
 * and hands the bindings out as one read-only list. No editing happens here: a handler takes the
 * runtime, fetches its own arguments from it by position and stores its results there. An entry
 * therefore carries no parameter count or types, and a change to a handler's parameters does not
 * show in this list.
 */
#include "editor/natives.h"

#include "editor/blocks.h"
#include "editor/context.h"
#include "editor/document_file.h"
#include "editor/formats.h"
#include "editor/layout.h"
#include "editor/marking.h"
#include "editor/plain_text.h"
#include "editor/printing.h"
#include "editor/render.h"
#include "editor/search.h"
#include "editor/typing.h"

namespace bureau::editor {
namespace {

// Script names here have at most ten characters, so longer words are cut, as in C_SHOW_TEX. The
// handler's name need not resemble the script's: C_FORM_L_S runs NativeFormStart. Two swapped
// handlers would still compile, so check each pair by hand when editing.
constexpr host::NativeEntry kNatives[] = {
    // context, drawing and cursor, typing
    {"C_INIT", NativeCInit},
    {"C_CLOSE", NativeCClose},
    {"SET_T_WIDT", NativeSetTWidt},
    {"C_SET_COLO", NativeCSetColo},
    {"C_SET_ERRO", NativeCSetErro},
    {"C_SET_TEXT", NativeCSetText},
    {"C_SET_BLOC", NativeCSetBloc},
    {"C_SET_OUTB", NativeCSetOutb},
    {"C_SET_OUTV", NativeCSetOutv},
    {"C_SET_FORM", NativeCSetForm},
    {"C_SET_TAB", NativeCSetTab},
    {"CW_GET_TAB", NativeCwGetTab},
    {"CW_INS_MOD", NativeCwInsMod},
    {"C_GET_GLOB", NativeCGetGlob},
    {"C_GET_KEY", NativeCGetKey},
    {"C_GET_BOPA", NativeCGetBopa},
    {"C_GET_EOPA", NativeCGetEopa},
    {"C_GET_LO_C", NativeCGetLoC},
    {"C_GET_LO_A", NativeCGetLoA},
    {"C_GET_LOVA", NativeCGetLova},
    {"C_GET_LOVC", NativeCGetLovc},
    {"C_SCREEN", NativeCScreen},
    {"C_SHOW_TEX", NativeCShowTex},
    {"C_CHECK_CU", NativeCCheckCu},
    {"C_HIDE_CUR", NativeCHideCur},
    {"C_MOVE_CUR", NativeCMoveCur},
    {"C_SET_CURS", NativeCSetCurs},
    {"C_FIND_CUR", NativeCFindCur},
    {"C_INSERT", NativeCInsert},
    {"C_OVERSTRI", NativeCOverstri},
    // marking, blocks, formats, layout, search
    {"C_FORM_LOT", NativeFormLot},
    {"C_FORM_TEX", NativeFormText},
    {"C_FORM_L_S", NativeFormStart},
    {"C_FORM_L_F", NativeFormFirst},
    {"C_FORM_L_N", NativeFormNext},
    {"C_FORM_L_L", NativeFormLast},
    {"C_NEW_ATTR", NativeNewAttr},
    {"C_NEW_FORF", NativeNewForF},
    {"C_NEW_FORN", NativeNewForN},
    {"C_OLD_FORM", NativeOldForm},
    {"C_COPY_BLO", NativeCopyBlo},
    {"C_MOVE_B_F", NativeMoveBF},
    {"C_MOVE_B_N", NativeMoveBN},
    {"C_DELETE", NativeDelete},
    {"C_COPY_INS", NativeCopyIns},
    {"C_COPY_EXC", NativeCopyExc},
    {"C_MARK", NativeCMark},
    {"C_SHOW_MAR", NativeCShowMar},
    {"CW_MARK_PO", NativeCwMarkPo},
    {"C_FIND_TEX", NativeCFindTex},
    // document file, plain text, printing
    {"C_SAVE_HEA", NativeSaveHeader},
    {"C_LOAD_HEA", NativeLoadHeader},
    {"C_SAVE_CW", NativeSaveRecords},
    {"C_LOAD_CW", NativeLoadRecords},
    {"C_LOAD_INI", NativeFinishLoad},
    {"C_SAVE_ASC", NativeSaveText},
    {"C_LOAD_ASC", NativeLoadText},
    {"CW_PRN_INI", NativePrinterSetup},
    {"CW_PRN_STA", NativePrintStart},
    {"C_PRN_COPY", NativePrintCopy},
};

}  // namespace

// The span points into a constant array with static lifetime, so it stays valid for the whole run,
// and its length follows the array when entries are added.
std::span<const host::NativeEntry> EditorNatives() { return kNatives; }

}  // namespace bureau::editor
