// The library table of the script interface: the Lua functions that run the
// natives, and the screen, memory and text helpers.
#include "lua/lua_library.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "document/codepage.h"
#include "document/files.h"
#include "lua/lua_addresses.h"
#include "lua/lua_calendar.h"
#include "lua/lua_document.h"
#include "lua/lua_values.h"
#include "host/call_frame.h"
#include "host/function_table.h"
#include "host/host.h"
#include "natives/natives.h"
#include "platform/text_screen.h"

namespace bureau::app {
namespace {

// The registry keys of the library table and of the natives' bindings.
const char kLibraryKey = 0;
const char kBindingsKey = 0;

// Every helper of the table carries the ScriptState as its upvalue, so that
// it finds the state without a lookup.
// Raises once the library of the state is closed.
ScriptState& StateOf(lua_State* L) {
  return CheckOpen(L, *static_cast<ScriptState*>(lua_touserdata(L, lua_upvalueindex(1))));
}

// What the Lua function of a native carries as its one upvalue: a native
// call finds both with one read.
struct NativeBinding {
  ScriptState* state;
  const host::NativeEntry* entry;
};

// ---------------------------------------------------------- native calls

// Adds an argument that is no number and no text: a box passes its value by
// reference, a table a copy that goes back after the call, anything else
// its host value. Kept apart from AddArguments, whose loop over numbers and
// texts then needs no room for a converted value.
[[gnu::noinline]] bool AddOtherArgument(lua_State* L, int k, int type, const host::NativeEntry& entry,
                                        ScriptState& state, NativeCall& call) {
  switch (type) {
    case LUA_TBOOLEAN: call.frame.AddSlot() = host::Value::Logical(lua_toboolean(L, k) != 0); return true;
    case LUA_TNIL: call.frame.AddSlot().Reset(); return true;
    case LUA_TUSERDATA:
      if (auto* box = TestHostUserdata<BoxUserdata>(L, k)) {
        // A box brought back after its finalizer holds nothing: NIL.
        if (box->node != nullptr) call.frame.AddReference(&box->node->value);
        else call.frame.AddSlot().Reset();
        return true;
      }
      break;
    default: break;
  }
  // A table takes a stack slot per level while it is converted, and again
  // while it is written back.
  if (!lua_checkstack(L, kMaxTableDepth + 8)) {
    state.message = "bad argument #" + std::to_string(k) + " to '" + entry.name + "' (host values nested too deeply)";
    return false;
  }
  host::Value value;
  if (!ToHostValue(L, k, state, value)) {
    state.message = "bad argument #" + std::to_string(k) + " to '" + entry.name + "' (" + state.message + ")";
    return false;
  }
  if (type == LUA_TTABLE) call.copies.push_back(TableCopy{k, value});
  call.frame.AddValue(std::move(value));
  return true;
}

// Fills the call's frame from the Lua arguments. Numbers and texts go
// straight into the frame's slots, which keep their text buffers from call
// to call; the rest see AddOtherArgument.
bool AddArguments(lua_State* L, const host::NativeEntry& entry, ScriptState& state, NativeCall& call) {
  const int count = lua_gettop(L);
  for (int k = 1; k <= count; ++k) {
    const int type = lua_type(L, k);
    if (type == LUA_TNUMBER) {
      int is_integer = 0;
      const lua_Integer i = lua_tointegerx(L, k, &is_integer);
      if (is_integer) call.frame.AddInteger(i);
      else call.frame.AddSlot().SetNumber(host::Number::FromReal(lua_tonumber(L, k)));
    } else if (type == LUA_TSTRING) {
      std::size_t len = 0;
      const char* bytes = lua_tolstring(L, k, &len);
      call.frame.AddSlot().SetText(std::string_view(bytes, len));
    } else if (!AddOtherArgument(L, k, type, entry, state, call)) {
      return false;
    }
  }
  return true;
}

// Runs the native on the Lua arguments in a call record of its own, which
// it returns with the result waiting in its frame; the caller gives it back. Null,
// with the message in state.message and no record taken, when the call
// failed. No Lua code runs here: no Lua error is raised and no exception
// leaves.
[[gnu::always_inline]] inline NativeCall* RunNative(lua_State* L, const host::NativeEntry& entry, ScriptState& state) {
  const std::size_t depth = state.calls.depth();
  try {
    NativeCall& call = state.calls.Enter();
    if (AddArguments(L, entry, state, call)) {
      host::CallNativeInPlace(*state.rt, entry.function, call.frame);
      return &call;
    }
  } catch (const host::HostRuntimeError& e) {
    state.message = std::string(entry.name) + ": run-time error " + std::to_string(e.code()) + ": " + e.what();
  } catch (const std::exception& e) {
    state.message = std::string(entry.name) + ": " + e.what();
  } catch (...) {
    state.message = std::string(entry.name) + ": failed with an unknown error";
  }
  if (state.calls.depth() > depth) state.calls.Leave();
  return nullptr;
}

// Pushes the result of a call: an integer, what most natives give back,
// without a detour.
inline void PushResult(lua_State* L, const host::Value& result, ScriptState& state) {
  if (result.IsNumber() && result.number().is_integer) lua_pushinteger(L, result.number().integer);
  else PushHostValue(L, result, state);
}

// The Lua function of every native; its upvalue is its NativeBinding. The
// C++ objects of the call live in its record in the ScriptState (see
// NativeCall): a Lua error raised here (the run-time error, or Lua's own
// memory error while pushing) skips no destructor, and a native called by a
// finalizer while this call writes its tables back takes a record of its
// own. Should Lua's memory error end the pushing, the record stays taken
// until the state closes; nothing is left dangling. The result needs at most
// two stack slots, within the room Lua gives every C function; tables make
// room for themselves (AddArguments).
int CallNativeFromLua(lua_State* L) {
  const auto& binding = *static_cast<const NativeBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
  ScriptState& state = CheckOpen(L, *binding.state);
  NativeCall* call = RunNative(L, *binding.entry, state);
  if (call == nullptr) return RaiseScriptMessage(L, state);
  for (const TableCopy& copy : call->copies) WriteBackTable(L, *call, copy);
  PushResult(L, call->frame.result(), state);
  state.calls.Leave();
  return 1;
}

// Puts the Lua function of every native into the table at the top. A
// function added twice under one name, or added under the name of a table
// function, is bound to the function the lookup finds.
void SetNatives(lua_State* L, ScriptState& state) {
  const host::FunctionTable& table = state.rt->functions();
  const std::size_t count = table.entries().size();
  // The bindings live in a userdata that the registry keeps as long as the
  // state.
  auto* bindings = static_cast<NativeBinding*>(lua_newuserdatauv(L, sizeof(NativeBinding) * count, 0));
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kBindingsKey);
  for (std::size_t k = 0; k < count; ++k) {
    const host::NativeEntry* entry = table.entries()[k];
    if (table.Find(entry->name) != entry) continue;
    bindings[k] = NativeBinding{&state, entry};
    lua_pushlightuserdata(L, &bindings[k]);
    lua_pushcclosure(L, CallNativeFromLua, 1);
    lua_setfield(L, -2, entry->name);
  }
}

// ------------------------------------------------------ screen and memory

// screen_text(row): the character bytes of one row; screen_text(): every
// row, joined with "\n".
int ScreenText(lua_State* L) {
  const platform::TextScreen& screen = StateOf(L).rt->screen();
  int first = 0, last = screen.rows() - 1;
  if (!lua_isnoneornil(L, 1)) {
    const lua_Integer row = luaL_checkinteger(L, 1);
    if (row < 0 || row >= screen.rows()) {
      return luaL_error(L, "screen_text: row %I off the screen (0-%d)", row, screen.rows() - 1);
    }
    first = last = static_cast<int>(row);
  }
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int row = first; row <= last; ++row) {
    if (row > first) luaL_addchar(&b, '\n');
    for (int col = 0; col < screen.cols(); ++col) luaL_addchar(&b, static_cast<char>(screen.CharAt(row, col)));
  }
  luaL_pushresult(&b);
  return 1;
}

// screen_cells(row, col, count): 2 x count bytes of video memory from the
// cell, running on into the following rows and cut at the screen's end; ""
// when the cell lies off the screen or count is not positive.
int ScreenCells(lua_State* L) {
  const lua_Integer row = luaL_checkinteger(L, 1);
  const lua_Integer col = luaL_checkinteger(L, 2);
  const lua_Integer count = luaL_checkinteger(L, 3);
  const platform::TextScreen& screen = StateOf(L).rt->screen();
  if (row < 0 || row >= screen.rows() || col < 0 || col >= screen.cols() || count <= 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  const std::size_t offset = (static_cast<std::size_t>(row) * static_cast<std::size_t>(screen.cols()) +
                              static_cast<std::size_t>(col)) * 2;
  const std::size_t cells_left = (screen.video_bytes() - offset) / 2;
  const std::size_t cells = std::min(static_cast<std::size_t>(count), cells_left);
  lua_pushlstring(L, reinterpret_cast<const char*>(screen.video() + offset), cells * 2);
  return 1;
}

// to_utf8(text): the code page 437 text as UTF-8, for printing to a
// terminal: control bytes but tab and line ends show as the screen's glyphs.
int ToUtf8(lua_State* L) {
  std::size_t len = 0;
  const char* text = luaL_checklstring(L, 1, &len);
  const auto& glyphs = document::DisplayGlyphOfEveryCp437Byte();
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (std::size_t k = 0; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (document::LaysOutLines(std::string_view(text, len), k)) luaL_addchar(&b, text[k]);
    else luaL_addlstring(&b, glyphs[c].data(), glyphs[c].size());
  }
  luaL_pushresult(&b);
  return 1;
}

// from_utf8(text [, transliterate]): the UTF-8 text in code page 437, and
// how many characters were transliterated. A character without a form is an
// error naming it and its place, unless transliterate is true.
int FromUtf8(lua_State* L) {
  luaL_checkstring(L, 1);
  std::array<char, 256> why{};
  const long replaced = PushCp437OfUtf8(L, 1, lua_toboolean(L, 2) != 0, why);
  if (replaced < 0) return luaL_error(L, "from_utf8: %s", why.data());
  lua_pushinteger(L, replaced);
  return 2;
}

// write_file(path, bytes): writes the bytes as the file, safely: a regular
// file is replaced only once everything is written (see document/files.h).
// Returns true, or false and the reason.
int WriteFileLua(lua_State* L) {
  std::size_t path_len = 0, len = 0;
  const char* path = luaL_checklstring(L, 1, &path_len);
  const char* bytes = luaL_checklstring(L, 2, &len);
  std::array<char, 512> why{};
  bool ok = false;
  try {
    std::string error;
    ok = document::WriteFile(std::string(path, path_len), document::Partial::kTakenBack,
                             [&](document::ByteSink& out, std::string&) { return out.Write(bytes, len); }, error);
    std::snprintf(why.data(), why.size(), "%s", error.c_str());
  } catch (const std::exception& e) {
    std::snprintf(why.data(), why.size(), "%s", e.what());
  }
  lua_pushboolean(L, ok ? 1 : 0);
  if (ok) return 1;
  lua_pushstring(L, why.data());
  return 2;
}

// screen_write(row, col, text): writes the text at (row, col) in the current
// colour, as the application's own output would; cut at the row's end.
int ScreenWrite(lua_State* L) {
  const lua_Integer row = luaL_checkinteger(L, 1);
  const lua_Integer col = luaL_checkinteger(L, 2);
  std::size_t len = 0;
  const char* text = luaL_checklstring(L, 3, &len);
  auto clamp = [](lua_Integer v) { return static_cast<int>(std::clamp<lua_Integer>(v, -1, 100000)); };
  host::HostWriteAt(*StateOf(L).rt, clamp(row), clamp(col), text, len);
  return 0;
}

// screen_colour([colour]): sets the colour byte that screen_write and the
// window functions draw in, given a number 0-255; returns the one that was
// set before (the current one when none is given).
int ScreenColour(lua_State* L) {
  host::Runtime& rt = *StateOf(L).rt;
  host::ColourSetting current;
  host::HostGetColour(rt, current);
  lua_pushinteger(L, platform::ColourByteFromSetting(current));
  if (!lua_isnoneornil(L, 1)) {
    const lua_Integer colour = luaL_checkinteger(L, 1);
    luaL_argcheck(L, colour >= 0 && colour <= 255, 1, "a colour byte is 0-255");
    host::HostSetColour(rt, platform::SettingFromColourByte(static_cast<std::uint8_t>(colour)));
  }
  return 1;
}

int ScreenClear(lua_State* L) {
  StateOf(L).rt->screen().Clear();
  return 0;
}

// set_memory_limit(bytes): the host's blocks may hold at most that many
// bytes at once; set_memory_limit(nil) lifts the limit.
int SetMemoryLimit(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    host::HostSetMemoryLimit(*StateOf(L).rt, std::nullopt);
    return 0;
  }
  const lua_Integer bytes = luaL_checkinteger(L, 1);
  luaL_argcheck(L, bytes >= 0, 1, "the limit must not be negative");
  host::HostSetMemoryLimit(*StateOf(L).rt, static_cast<std::size_t>(bytes));
  return 0;
}

// install_globals(): see InstallGlobals; returns the library table.
int InstallGlobalsFromLua(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(2));
  InstallGlobals(L, -1);
  return 1;
}

const luaL_Reg kHostFunctions[] = {{"screen_text", ScreenText},
                                   {"screen_cells", ScreenCells},
                                   {"screen_clear", ScreenClear},
                                   {"screen_write", ScreenWrite},
                                   {"screen_colour", ScreenColour},
                                   {"set_memory_limit", SetMemoryLimit},
                                   {"to_utf8", ToUtf8},
                                   {"from_utf8", FromUtf8},
                                   {"write_file", WriteFileLua},
                                   {nullptr, nullptr}};

// Gives the new ScriptState its runtime. Returns false when memory is short;
// no C++ object is left behind to skip.
bool AttachRuntime(ScriptState& state, host::Runtime* rt) {
  if (rt == nullptr) {
    try {
      state.own_runtime = std::make_unique<host::Runtime>(natives::AllNatives());
    } catch (const std::exception&) {
      return false;
    }
    rt = state.own_runtime.get();
  }
  state.rt = rt;
  return true;
}

}  // namespace

namespace {

// Encodes the text; returns the size of its code page 437 form and copies
// the form to `room` when given, or -1 with the reason in `why`. Every C++
// object it makes is gone when it returns.
long EncodeInto(std::string_view utf8, bool transliterate, char* room, std::array<char, 256>& why,
                std::size_t& replaced) {
  document::Cp437Encoder encoder(transliterate);
  std::string out;
  if (!encoder.Feed(utf8, out) || !encoder.Finish()) {
    std::snprintf(why.data(), why.size(), "%s", encoder.error().c_str());
    return -1;
  }
  if (room != nullptr) std::memcpy(room, out.data(), out.size());
  replaced = encoder.replacements();
  return static_cast<long>(out.size());
}

}  // namespace

long PushCp437OfUtf8(lua_State* L, int index, bool transliterate, std::array<char, 256>& why) {
  std::size_t len = 0;
  const char* text = lua_tolstring(L, index, &len);
  const std::string_view utf8(text, len);
  std::size_t replaced = 0;
  // Measured first, so that the room is had from Lua before the C++ objects
  // of the conversion live: Lua's memory error must not skip them.
  const long size = EncodeInto(utf8, transliterate, nullptr, why, replaced);
  if (size < 0) return -1;
  luaL_Buffer b;
  char* room = luaL_buffinitsize(L, &b, static_cast<std::size_t>(size));
  EncodeInto(utf8, transliterate, room, why, replaced);
  luaL_pushresultsize(&b, static_cast<std::size_t>(size));
  return static_cast<long>(replaced);
}

void PushScriptLibrary(lua_State* L, host::Runtime* rt) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kLibraryKey) == LUA_TTABLE) return;
  lua_pop(L, 1);
  ScriptState& state = InstallScriptState(L);
  if (!AttachRuntime(state, rt)) luaL_error(L, "not enough memory for the bureau runtime");
  const int count = static_cast<int>(state.rt->functions().entries().size());
  lua_createtable(L, 0, count + 16);
  SetNatives(L, state);
  OpenValueTypes(L);
  lua_pushlightuserdata(L, &state);
  luaL_setfuncs(L, kHostFunctions, 1);
  AddCalendarFunctions(L, state);
  AddDocumentType(L, state);
  AddAddressesType(L, state);
  lua_pushlightuserdata(L, &state);
  lua_pushvalue(L, -2);
  lua_pushcclosure(L, InstallGlobalsFromLua, 2);
  lua_setfield(L, -2, "install_globals");
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kLibraryKey);
}

void InstallGlobals(lua_State* L, int index) {
  index = lua_absindex(L, index);
  lua_pushglobaltable(L);
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    // key at -2, value at -1; install_globals itself stays in the table
    if (lua_type(L, -2) == LUA_TSTRING && std::string_view(lua_tostring(L, -2)) != "install_globals") {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_settable(L, -4);
    } else {
      lua_pop(L, 1);
    }
  }
  const host::FunctionTable& table = GetScriptState(L).rt->functions();
  lua_createtable(L, 0, static_cast<int>(table.entries().size()));
  for (const host::NativeEntry* entry : table.entries()) {
    if (lua_getfield(L, index, entry->name) == LUA_TFUNCTION) lua_setfield(L, -2, entry->name);
    else lua_pop(L, 1);
  }
  lua_setfield(L, -2, "bureau");
  lua_pop(L, 1);
}

}  // namespace bureau::app
