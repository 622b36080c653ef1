// `bureau run --utf8`: the boundary between a script that works in UTF-8
// and the natives' code page 437.
#ifndef BUREAU_APP_LUA_UTF8_H_
#define BUREAU_APP_LUA_UTF8_H_

struct lua_State;

namespace bureau::app {

// Makes the state's script work in UTF-8: every native function (globals,
// the table `bureau` and the library table) converts the texts it is passed
// from UTF-8 to code page 437 and the text it returns back to UTF-8;
// screen_write takes UTF-8 and screen_text gives it (with the screen's
// glyphs); to_utf8 and from_utf8 hand their text back unchanged. Texts
// inside tables, host arrays and boxes stay code page 437. A text with a
// character code page 437 lacks is a bad argument that names it.
void InstallUtf8Boundary(lua_State* L);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_UTF8_H_
