/*
 * Pairs names with the native functions behind them in one constant table.
 */
#include "screen/natives.h"

#include "screen/region_file.h"
#include "screen/window_stack.h"

namespace bureau::screen {
namespace {

constexpr host::NativeEntry kNatives[] = {
    // window stack, region files
    {"WOPEN", NativeWOpen},
    {"WCLOSE", NativeWClose},
    {"WSELECT", NativeWSelect},
    {"_WOFFMAX", NativeWOffMax},
    {"WMOVE", NativeWMove},
    {"WACLOSE", NativeWAClose},
    {"SCRWRITE", NativeScrWrite},
    {"SCRREAD", NativeScrRead},
};

}  // namespace

// The span points into static storage, so it stays valid after the call returns.
std::span<const host::NativeEntry> ScreenNatives() { return kNatives; }

}  // namespace bureau::screen
