// `bureau run --utf8`: the boundary between a script that works in UTF-8
// and the natives' code page 437, laid around the library's functions.
#include <lua.hpp>

#include <array>
#include <string>
#include <string_view>

#include "document/codepage.h"
#include "cli/lua_host.h"
#include "cli/lua_utf8.h"
#include "lua/lua_library.h"
#include "lua/lua_values.h"
#include "host/function_table.h"

namespace bureau::app {
namespace {

// Replaces the code page 437 string at `index` by its UTF-8 form: as the
// screen shows it when `display`, else byte for byte (control bytes stay
// what they are, so that the text goes back unchanged).
void ResultToUtf8(lua_State* L, int index, bool display) {
  const auto& table = display ? document::DisplayGlyphOfEveryCp437Byte() : document::Utf8OfEveryCp437Byte();
  std::size_t len = 0;
  const char* text = lua_tolstring(L, index, &len);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (std::size_t k = 0; k < len; ++k) {
    const std::string& utf8 = table[static_cast<unsigned char>(text[k])];
    luaL_addlstring(&b, utf8.data(), utf8.size());
  }
  luaL_pushresult(&b);
  lua_replace(L, index);
}

// A library function seen from UTF-8. Upvalues: the function, its name,
// whether its texts are for showing.
int CallInUtf8(lua_State* L) {
  const int count = lua_gettop(L);
  for (int k = 1; k <= count; ++k) {
    if (lua_type(L, k) != LUA_TSTRING) continue;
    std::array<char, 256> why{};
    if (PushCp437OfUtf8(L, k, false, why) < 0) {
      return luaL_error(L, "bad argument #%d to '%s' (%s)", k, lua_tostring(L, lua_upvalueindex(2)), why.data());
    }
    lua_replace(L, k);
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, count, LUA_MULTRET);
  const int results = lua_gettop(L);
  const bool display = lua_toboolean(L, lua_upvalueindex(3)) != 0;
  for (int k = 1; k <= results; ++k) {
    if (lua_type(L, k) == LUA_TSTRING) ResultToUtf8(L, k, display);
  }
  return results;
}

// to_utf8 and from_utf8 of a script whose texts are UTF-8 already.
int SameText(lua_State* L) {
  luaL_checkstring(L, 1);
  lua_settop(L, 1);
  return 1;
}
int SameTextNoneReplaced(lua_State* L) {
  luaL_checkstring(L, 1);
  lua_settop(L, 1);
  lua_pushinteger(L, 0);
  return 2;
}

// Sets table[name] to the value at `replacement` where it held the value
// at `old`. Indices are absolute; the stack is left as it was.
void ReplaceWhereItWas(lua_State* L, int table, const char* name, int old, int replacement) {
  if (lua_getfield(L, table, name) != LUA_TNIL && lua_rawequal(L, -1, old)) {
    lua_pushvalue(L, replacement);
    lua_setfield(L, table, name);
  }
  lua_pop(L, 1);
}

// Puts the function at the top (popped) in place of library[name] in the
// library table, the globals and the global `bureau`.
void Replace(lua_State* L, int library, const char* name) {
  const int replacement = lua_gettop(L);
  lua_getfield(L, library, name);
  const int old = lua_gettop(L);
  lua_pushglobaltable(L);
  ReplaceWhereItWas(L, lua_gettop(L), name, old, replacement);
  if (lua_getglobal(L, "bureau") == LUA_TTABLE) ReplaceWhereItWas(L, lua_gettop(L), name, old, replacement);
  ReplaceWhereItWas(L, library, name, old, replacement);
  lua_settop(L, replacement - 1);
}

// Wraps library[name] in CallInUtf8.
void WrapInUtf8(lua_State* L, int library, const char* name, bool display) {
  if (lua_getfield(L, library, name) != LUA_TFUNCTION) {
    lua_pop(L, 1);
    return;
  }
  lua_pushstring(L, name);
  lua_pushboolean(L, display);
  lua_pushcclosure(L, CallInUtf8, 3);
  Replace(L, library, name);
}

}  // namespace

void InstallUtf8Boundary(lua_State* L) {
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  lua_getfield(L, -1, "bureau");
  const int library = lua_gettop(L);
  for (const host::NativeEntry* entry : GetScriptState(L).rt->functions().entries()) {
    WrapInUtf8(L, library, entry->name, false);
  }
  WrapInUtf8(L, library, "screen_write", false);
  WrapInUtf8(L, library, "screen_text", true);
  lua_pushcfunction(L, SameText);
  Replace(L, library, "to_utf8");
  lua_pushcfunction(L, SameTextNoneReplaced);
  Replace(L, library, "from_utf8");
  lua_pop(L, 2);
}

}  // namespace bureau::app
