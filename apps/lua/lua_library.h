// The script interface as one Lua table: every native function of a runtime
// and the host helpers. The script host (`bureau run`) and the Lua module
// (`require "bureau"`) both hand it out; neither the table nor its making
// touches the global table, until install_globals is called.
#ifndef BUREAU_APP_LUA_LIBRARY_H_
#define BUREAU_APP_LUA_LIBRARY_H_

#include <array>

#include "host/runtime.h"

struct lua_State;

namespace bureau::app {

// Pushes the state's library table, making it on the first call: the state
// gets its ScriptState, the natives run on `rt` (which must outlive the
// state), or, when `rt` is null, on a runtime of the state's own with every
// native function, freed when the state closes. Later calls push the same
// table and ignore `rt`.
//
// The table holds every native function of the runtime's table under its
// name; date, Array and ref; screen_text, screen_cells, screen_write,
// screen_clear, set_memory_limit and to_utf8; and install_globals (see
// InstallGlobals), which returns the table. Raises a Lua error when memory
// is short.
void PushScriptLibrary(lua_State* L, host::Runtime* rt);

// Gives the global table what `bureau run` gives a script: every field of
// the library table at `index` but install_globals as a global, and the
// global `bureau`, a table of the native functions alone. os.exit is left
// alone.
void InstallGlobals(lua_State* L, int index);

// Pushes the code page 437 form of the UTF-8 string at `index` (see
// Cp437Encoder) and returns how many characters were transliterated. On a
// character without a form (or no UTF-8) pushes nothing, puts the reason in
// `why` and returns -1. Raises only Lua's memory error, and only while no
// C++ object of its own is alive.
long PushCp437OfUtf8(lua_State* L, int index, bool transliterate, std::array<char, 256>& why);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_LIBRARY_H_
