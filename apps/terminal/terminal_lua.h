// The script functions of the terminal front end: present(), read_key()
// and screen_cursor(), over a Presenter.
#ifndef BUREAU_APP_TERMINAL_LUA_H_
#define BUREAU_APP_TERMINAL_LUA_H_

#include "terminal/presenter.h"
#include "host/runtime.h"

struct lua_State;

namespace bureau::app {

// Installs present, read_key and screen_cursor as globals of the state.
// They show `rt`'s screen through `presenter`; both must outlive the state.
//   present()                  shows the screen (only changed cells sent)
//   read_key([timeout_ms])     shows the screen, waits for a key; returns
//                              the key in the key notation and its keyboard
//                              code, or nil on a time-out or at the end of
//                              a recorded stream
//   screen_cursor(row, col [, visible])  puts the hardware cursor; with no
//                              arguments returns row, col, visible
void OpenTerminalFunctions(lua_State* L, host::Runtime& rt, Presenter& presenter);

}  // namespace bureau::app

#endif  // BUREAU_APP_TERMINAL_LUA_H_
