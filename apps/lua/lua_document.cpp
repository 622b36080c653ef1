// Document{...} and its methods: a document::Document driven from Lua.
//
// The rules of lua_values.h hold here too: no C++ exception and no C++
// object with a destructor may meet a Lua error. So every method first
// checks and reads its arguments (which may run Lua code: a number turned
// into a string, a table's __index), then finds its document, then runs the
// C++ side in Run, where exceptions end, and only then pushes its results,
// from places that outlive a Lua error: the document's box, or trivially
// destructible locals. Pushing may run finalizers, which may close the
// document; nothing touches it after the push that copies its text.
#include "lua/lua_document.h"

#include <sys/stat.h>

#include <lua.hpp>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "document/document.h"
#include "document/files.h"
#include "document/printer_codes.h"
#include "output/html.h"
#include "output/pages.h"
#include "output/pdf.h"
#include "editor/context.h"
#include "host/host.h"
#include "lua/lua_values.h"
#include "platform/text_screen.h"

namespace bureau::app {
namespace {

using document::Document;

constexpr const char* kDocumentMeta = "bureau.document";

// What a document userdata points to: the document, and the texts on their
// way to Lua, which must not live on the C++ stack while Lua pushes them.
struct DocumentBox : LiveUserdata {
  DocumentBox(host::Runtime& runtime, const document::DocumentOptions& options) : rt(&runtime), doc(runtime, options) {}
  host::Runtime* rt;
  Document doc;
  std::string text;    // a text result
  std::string reason;  // why the last call failed
};

// The runtime's open document: one editor context per runtime.
struct OpenDocument {
  const DocumentBox* box = nullptr;
};

// The userdata; trivially destructible, so that Lua may free it as it
// likes. `box` is null once the document is closed.
struct DocumentUserdata {
  static constexpr const void* kTag = &kDocumentTag;
  UserdataHeader header;
  DocumentBox* box = nullptr;
  host::Runtime* rt = nullptr;
  // The generation of the editor context the document left behind after
  // its last call: a C_INIT or C_CLOSE called since shows as another one.
  std::uint64_t generation = 0;
};
static_assert(std::is_trivially_destructible_v<DocumentUserdata>);

// Upvalue 1 of every function here is the ScriptState.
ScriptState& StateOf(lua_State* L) {
  return CheckOpen(L, *static_cast<ScriptState*>(lua_touserdata(L, lua_upvalueindex(1))));
}

std::uint64_t Generation(host::Runtime& rt) {
  const editor::EditorContext* ctx = editor::CurrentEditor(rt);
  return ctx != nullptr ? ctx->generation : 0;
}

// Destroys the document and its box, the state's list's node.
void DestroyBox(DocumentBox* box) noexcept {
  LiveUserdataList::Unlink(*box);
  try {
    OpenDocument& open = box->rt->State<OpenDocument>();  // made with the document: no allocation
    if (open.box == box) open.box = nullptr;
  } catch (...) {
  }
  delete box;
}

// Destroys the document of the userdata, if it still has one. Once the
// library is closed its list has destroyed every document already.
void Destroy(lua_State* L, DocumentUserdata& u) noexcept {
  DocumentBox* box = std::exchange(u.box, nullptr);
  const auto& state = *static_cast<const ScriptState*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (box != nullptr && !state.closed) DestroyBox(box);
}

void LetGoOfDocument(LiveUserdata& u, host::ArrayCycles&) { DestroyBox(static_cast<DocumentBox*>(&u)); }

DocumentUserdata& ToDocument(lua_State* L) { return CheckHostUserdata<DocumentUserdata>(L, 1, kDocumentMeta); }

// The document of the userdata, once the arguments are read: raises when
// the library or the document is closed, or when a native call behind the
// document's back closed or replaced its editor context.
DocumentBox& Live(lua_State* L, DocumentUserdata& u) {
  StateOf(L);
  if (u.box == nullptr) luaL_error(L, "document used after it was closed");
  if (Generation(*u.rt) != u.generation) {
    luaL_error(L, "the document's editor was closed or replaced behind its back (C_CLOSE, C_INIT)");
  }
  return *u.box;
}

// Sets the reason of a failure; never throws.
void SetReason(DocumentBox& box, const char* what, const char* detail = "") noexcept {
  try {
    box.reason = what;
    box.reason += detail;
  } catch (...) {
    box.reason.clear();  // pushed as "not enough memory"
  }
}

bool Fail(DocumentBox& box, const char* reason) {
  box.reason = reason;
  return false;
}

// Runs `op` on the document: its result, with the reason of a failure in
// box.reason (the document's error() unless `op` set one). Exceptions end
// here and are failures too.
template <class Op>
bool Run(DocumentUserdata& u, Op&& op) noexcept {
  DocumentBox& box = *u.box;
  bool ok = false;
  try {
    box.reason.clear();
    ok = op(box);
    if (!ok && box.reason.empty()) box.reason = box.doc.error();
  } catch (const host::HostRuntimeError& e) {
    char code[48];
    std::snprintf(code, sizeof code, "run-time error %d: ", e.code());
    SetReason(box, code, e.what());
  } catch (const std::exception& e) {
    SetReason(box, e.what());
  } catch (...) {
    SetReason(box, "failed with an unknown error");
  }
  u.generation = Generation(*u.rt);
  return ok;
}

// Pushes true, or false and the reason.
int PushOutcome(lua_State* L, const DocumentBox& box, bool ok) {
  lua_pushboolean(L, ok ? 1 : 0);
  if (ok) return 1;
  if (box.reason.empty()) lua_pushliteral(L, "not enough memory");
  else lua_pushlstring(L, box.reason.data(), box.reason.size());
  return 2;
}

// Pushes box.text after a successful op; false and the reason otherwise.
int PushText(lua_State* L, const DocumentBox& box, bool ok) {
  if (!ok) return PushOutcome(L, box, false);
  lua_pushlstring(L, box.text.data(), box.text.size());
  return 1;
}

// ---------------------------------------------------------- arguments

// The table argument `arg`, or 0 when it is absent or nil.
int OptTable(lua_State* L, int arg) {
  if (lua_isnoneornil(L, arg)) return 0;
  luaL_checktype(L, arg, LUA_TTABLE);
  return lua_absindex(L, arg);
}

// Field `name` of the table at `index` (0: no table) as an integer;
// `otherwise` when it is nil. Raises for anything but an integer.
lua_Integer IntField(lua_State* L, int index, const char* name, lua_Integer otherwise) {
  if (index == 0) return otherwise;
  lua_Integer v = otherwise;
  if (lua_getfield(L, index, name) != LUA_TNIL) {
    int is_integer = 0;
    v = lua_tointegerx(L, -1, &is_integer);
    if (!is_integer) luaL_error(L, "field '%s' must be an integer, not %s", name, luaL_typename(L, -1));
  }
  lua_pop(L, 1);
  return v;
}

bool HasField(lua_State* L, int index, const char* name) {
  if (index == 0) return false;
  const bool has = lua_getfield(L, index, name) != LUA_TNIL;
  lua_pop(L, 1);
  return has;
}

// Field `name` as a boolean (nil and false are false).
bool BoolField(lua_State* L, int index, const char* name, bool otherwise = false) {
  if (index == 0) return otherwise;
  const int type = lua_getfield(L, index, name);
  const bool v = type == LUA_TNIL ? otherwise : lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return v;
}

// A ruler as a script gives it: each part may be left out.
struct RulerFields {
  bool has_text_width = false, has_tab_width = false, has_stops = false;
  int text_width = 0, tab_width = 0;
  std::array<int, editor::kTabStopSlots> stops{};
  int stop_count = 0;
};

// Reads {text_width =, tab_width =, stops = {...}} at `index` (0: none).
RulerFields ReadRuler(lua_State* L, int index) {
  RulerFields r;
  if (index == 0) return r;
  r.has_text_width = HasField(L, index, "text_width");
  r.text_width = static_cast<int>(IntField(L, index, "text_width", 0));
  r.has_tab_width = HasField(L, index, "tab_width");
  r.tab_width = static_cast<int>(IntField(L, index, "tab_width", 0));
  const int type = lua_getfield(L, index, "stops");
  if (type != LUA_TNIL) {
    if (type != LUA_TTABLE) luaL_error(L, "field 'stops' must be a table, not %s", luaL_typename(L, -1));
    r.has_stops = true;
    const lua_Integer count = luaL_len(L, -1);
    if (count > editor::kTabStopSlots) luaL_error(L, "at most %d tab stops", editor::kTabStopSlots);
    for (lua_Integer k = 1; k <= count; ++k) {
      lua_geti(L, -1, k);
      int is_integer = 0;
      const lua_Integer stop = lua_tointegerx(L, -1, &is_integer);
      if (!is_integer) luaL_error(L, "tab stop %I must be an integer, not %s", k, luaL_typename(L, -1));
      r.stops[static_cast<std::size_t>(r.stop_count++)] = static_cast<int>(stop);
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return r;
}

// The ruler `r` over `base`: what it leaves out stays as in `base`.
document::Ruler MergeRuler(const RulerFields& r, document::Ruler base) {
  if (r.has_text_width) base.text_width = r.text_width;
  if (r.has_tab_width) base.tab_width = r.tab_width;
  if (r.has_stops) base.stops.assign(r.stops.begin(), r.stops.begin() + r.stop_count);
  return base;
}

document::FindOptions ReadFindOptions(lua_State* L, int arg) {
  const int t = OptTable(L, arg);
  document::FindOptions o;
  o.backwards = BoolField(L, t, "backwards");
  o.match_case = BoolField(L, t, "match_case");
  o.whole_words = BoolField(L, t, "whole_words");
  return o;
}

std::string_view CheckText(lua_State* L, int arg) {
  std::size_t len = 0;
  const char* s = luaL_checklstring(L, arg, &len);
  return {s, len};
}

// ---------------------------------------------------------- the maker

// What Document{...} takes, read before any C++ object exists.
struct Settings {
  lua_Integer top = 1, left = 0, bottom = 23, right = 79, capacity = Document::kMaxLines, width = 65;
  bool has_ruler = false;
  RulerFields ruler;
};
static_assert(std::is_trivially_destructible_v<Settings>);

// Checks the settings; the reason of the first that will not do, or null.
const char* Refuse(const Settings& s) {
  if (s.top < 0 || s.bottom > 24 || s.top > s.bottom) return "the window's rows must lie within 0-24, top <= bottom";
  if (s.left < 0 || s.right > 79 || s.left > s.right) return "the window's columns must lie within 0-79, left <= right";
  if (s.capacity < 1 || s.capacity > Document::kMaxLines) return "capacity must lie within 1-32767";
  const lua_Integer width = s.has_ruler && s.ruler.has_text_width ? s.ruler.text_width : s.width;
  if (width < 10 || width > 160) return "the text width must lie within 10-160";
  return nullptr;
}

// Makes the document of the userdata `u`. False, with the reason in `why`,
// when the runtime has an open editor or C_INIT failed. Runs no Lua code.
bool MakeDocument(ScriptState& state, DocumentUserdata& u, const Settings& s, std::array<char, 256>& why) noexcept {
  try {
    host::Runtime& rt = *state.rt;
    OpenDocument& open = rt.State<OpenDocument>();
    if (open.box != nullptr) {
      std::snprintf(why.data(), why.size(), "a document is already open on this runtime");
      return false;
    }
    if (editor::CurrentEditor(rt) != nullptr) {
      std::snprintf(why.data(), why.size(), "the runtime's editor is open already (C_INIT without C_CLOSE)");
      return false;
    }
    document::DocumentOptions options;
    options.top = static_cast<int>(s.top);
    options.left = static_cast<int>(s.left);
    options.bottom = static_cast<int>(s.bottom);
    options.right = static_cast<int>(s.right);
    options.capacity = static_cast<int>(s.capacity);
    options.text_width = static_cast<int>(s.width);
    if (s.has_ruler) {
      document::Ruler base;
      base.text_width = options.text_width;
      options.ruler = MergeRuler(s.ruler, base);
    }
    auto box = std::make_unique<DocumentBox>(rt, options);
    if (!box->doc.ok()) {
      std::snprintf(why.data(), why.size(), "%s", box->doc.error().c_str());
      return false;
    }
    u.rt = &rt;
    u.box = box.release();
    u.generation = Generation(rt);
    open.box = u.box;
    state.live.Link(*u.box, LetGoOfDocument);
    return true;
  } catch (const std::exception& e) {
    std::snprintf(why.data(), why.size(), "%s", e.what());
  } catch (...) {
    std::snprintf(why.data(), why.size(), "failed with an unknown error");
  }
  return false;
}

// Document([settings]): a new, empty document; nil and the reason when it
// cannot be made.
int NewDocument(lua_State* L) {
  ScriptState& state = StateOf(L);
  const int t = OptTable(L, 1);
  Settings s;
  s.top = IntField(L, t, "top", s.top);
  s.left = IntField(L, t, "left", s.left);
  s.bottom = IntField(L, t, "bottom", s.bottom);
  s.right = IntField(L, t, "right", s.right);
  s.capacity = IntField(L, t, "capacity", s.capacity);
  s.width = IntField(L, t, "width", s.width);
  if (t != 0 && lua_getfield(L, t, "ruler") != LUA_TNIL) {
    if (!lua_istable(L, -1)) luaL_error(L, "field 'ruler' must be a table, not %s", luaL_typename(L, -1));
    s.has_ruler = true;
    s.ruler = ReadRuler(L, lua_gettop(L));
  }
  lua_settop(L, 1);
  if (const char* why = Refuse(s)) {
    lua_pushnil(L);
    lua_pushstring(L, why);
    return 2;
  }
  DocumentUserdata* u = &NewHostUserdata<DocumentUserdata>(L, kDocumentMeta);
  // Making the userdata may have run finalizers, and they may have opened a
  // document: MakeDocument looks only now.
  std::array<char, 256> why{};
  if (!MakeDocument(CheckOpen(L, state), *u, s, why)) {
    lua_pushnil(L);
    lua_pushstring(L, why.data());
    return 2;
  }
  return 1;
}

// ---------------------------------------------------------- methods

using document::CursorMove;

int DocType(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const std::string_view text = CheckText(L, 2);
  DocumentBox& box = Live(L, u);
  // One character at a time, as keys come, joins the run of typed letters
  // that undo takes back in one step; a longer text is a step of its own.
  return PushOutcome(L, box, Run(u, [&](DocumentBox& b) {
    return text.size() == 1 ? b.doc.Type(static_cast<std::uint8_t>(text[0])) : b.doc.TypeText(text);
  }));
}

int DocBackspace(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [](DocumentBox& b) {
    return b.doc.Backspace() || Fail(b, "nothing in front of the cursor");
  }));
}

int DocDelete(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [](DocumentBox& b) { return b.doc.Delete() || Fail(b, "nothing to delete"); }));
}

int DocToggleInsert(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [](DocumentBox& b) {
    b.doc.ToggleInsertMode();
    return true;
  }));
}

constexpr const char* kMoveNames[] = {"left", "right", "up",  "down",   "home",      "end",
                                      "pgup", "pgdn",  "top", "bottom", "word_left", "word_right", nullptr};
constexpr CursorMove kMoves[] = {CursorMove::kLeft,      CursorMove::kRight,     CursorMove::kUp,
                                 CursorMove::kDown,      CursorMove::kLineStart, CursorMove::kLineEnd,
                                 CursorMove::kPageUp,    CursorMove::kPageDown,  CursorMove::kTextStart,
                                 CursorMove::kTextEnd,   CursorMove::kWordLeft,  CursorMove::kWordRight};

int DocMove(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const CursorMove move = kMoves[luaL_checkoption(L, 2, nullptr, kMoveNames)];
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [move](DocumentBox& b) {
    b.doc.Move(move);
    return true;
  }));
}

int DocExtend(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  static constexpr const char* kNames[] = {"left", "right", "up", "down", nullptr};
  const CursorMove move = kMoves[luaL_checkoption(L, 2, nullptr, kNames)];
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [move](DocumentBox& b) {
    b.doc.ExtendBlock(move);
    return true;
  }));
}

int DocSelect(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  static constexpr const char* kNames[] = {"word", "line", "paragraph", "all", nullptr};
  static constexpr document::BlockUnit kUnits[] = {document::BlockUnit::kWord, document::BlockUnit::kLine,
                                                   document::BlockUnit::kParagraph, document::BlockUnit::kAll};
  const document::BlockUnit unit = kUnits[luaL_checkoption(L, 2, nullptr, kNames)];
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [unit](DocumentBox& b) {
    return b.doc.SelectUnit(unit) || Fail(b, "nothing found");
  }));
}

int DocToggleMarking(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [](DocumentBox& b) {
    b.doc.ToggleMarking();
    return true;
  }));
}

int DocDropBlock(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [](DocumentBox& b) {
    b.doc.DropBlock();
    return true;
  }));
}

// doc:block(): first line, first column, last line, last column; nil
// without a block.
int DocBlock(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  Live(L, u);
  document::BlockRange range;
  bool shown = false;
  Run(u, [&](DocumentBox& b) {
    shown = b.doc.has_block();
    range = b.doc.block();
    return true;
  });
  if (!shown) {
    lua_pushnil(L);
    return 1;
  }
  for (const int v : {range.first_line, range.first_col, range.last_line, range.last_col}) lua_pushinteger(L, v);
  return 4;
}

int DocCopy(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushText(L, box, Run(u, [](DocumentBox& b) {
    b.text = b.doc.CopyBlock();
    return true;
  }));
}

int DocCut(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushText(L, box, Run(u, [](DocumentBox& b) {
    b.text = b.doc.CutBlock();
    return true;
  }));
}

int DocPaste(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const std::string_view cells = CheckText(L, 2);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [&](DocumentBox& b) { return b.doc.Paste(cells); }));
}

int DocDeleteBlock(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [](DocumentBox& b) {
    return b.doc.has_block() ? b.doc.DeleteBlock() : Fail(b, "no block is marked");
  }));
}

int DocToggleAttribute(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const lua_Integer bit = luaL_checkinteger(L, 2);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [bit](DocumentBox& b) {
    if (bit < 1 || bit > 64 || (bit & (bit - 1)) != 0) return Fail(b, "an attribute bit is 1, 2, 4, 8, 16, 32 or 64");
    return b.doc.ToggleAttribute(static_cast<int>(bit));
  }));
}

int DocSetAttribute(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const lua_Integer value = luaL_checkinteger(L, 2);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [value](DocumentBox& b) {
    if (value < 0 || value > 127) return Fail(b, "an attribute is a number from 0 to 127");
    return b.doc.SetAttribute(static_cast<int>(value));
  }));
}

int DocAlign(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  static constexpr const char* kNames[] = {"left", "right", "justified", "centred", nullptr};
  static constexpr document::Alignment kAlignments[] = {document::Alignment::kLeft, document::Alignment::kRight,
                                                        document::Alignment::kJustified,
                                                        document::Alignment::kCentred};
  const document::Alignment alignment = kAlignments[luaL_checkoption(L, 2, nullptr, kNames)];
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [alignment](DocumentBox& b) {
    b.doc.Align(alignment);
    return true;
  }));
}

// doc:ruler(): {text_width =, tab_width =, stops = {...}}.
int DocRuler(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  RulerFields r;
  if (!Run(u, [&r](DocumentBox& b) {
        const document::Ruler ruler = b.doc.ruler();
        r.text_width = ruler.text_width;
        r.tab_width = ruler.tab_width;
        for (const int stop : ruler.stops) {
          if (r.stop_count < editor::kTabStopSlots) r.stops[static_cast<std::size_t>(r.stop_count++)] = stop;
        }
        return true;
      })) {
    return PushOutcome(L, box, false);
  }
  lua_createtable(L, 0, 3);
  lua_pushinteger(L, r.text_width);
  lua_setfield(L, -2, "text_width");
  lua_pushinteger(L, r.tab_width);
  lua_setfield(L, -2, "tab_width");
  lua_createtable(L, r.stop_count, 0);
  for (int k = 0; k < r.stop_count; ++k) {
    lua_pushinteger(L, r.stops[static_cast<std::size_t>(k)]);
    lua_rawseti(L, -2, k + 1);
  }
  lua_setfield(L, -2, "stops");
  return 1;
}

int DocSetRuler(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  luaL_checktype(L, 2, LUA_TTABLE);
  const RulerFields r = ReadRuler(L, 2);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [&r](DocumentBox& b) {
    b.doc.SetRuler(MergeRuler(r, b.doc.ruler()));
    return true;
  }));
}

// doc:find(pattern [, options [, again]])
int DocFind(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const std::string_view pattern = CheckText(L, 2);
  const document::FindOptions options = ReadFindOptions(L, 3);
  const bool again = lua_toboolean(L, 4) != 0;
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [&](DocumentBox& b) { return b.doc.Find(pattern, options, again); }));
}

// doc:replace(text [, options]): true and whether the next find must step
// off the cursor; false and the reason without a match.
int DocReplace(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const std::string_view text = CheckText(L, 2);
  const document::FindOptions options = ReadFindOptions(L, 3);
  DocumentBox& box = Live(L, u);
  bool again = false;
  const bool ok = Run(u, [&](DocumentBox& b) {
    if (!b.doc.has_block()) return Fail(b, "no match is marked");
    again = b.doc.ReplaceMatch(text, options);
    return true;
  });
  if (!ok) return PushOutcome(L, box, false);
  lua_pushboolean(L, 1);
  lua_pushboolean(L, again ? 1 : 0);
  return 2;
}

int DocNew(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [](DocumentBox& b) {
    b.doc.New();
    return true;
  }));
}

// doc:open(path [, {encoding = "detect" | "utf8" | "cp437", transliterate = true}])
int DocOpen(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const std::string_view path = CheckText(L, 2);
  const int t = OptTable(L, 3);
  document::ImportOptions options;
  options.transliterate = BoolField(L, t, "transliterate", true);
  if (t != 0 && lua_getfield(L, t, "encoding") != LUA_TNIL) {
    const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
    const std::string_view encoding(name);
    if (encoding == "cp437") options.encoding = document::ImportOptions::Encoding::kCp437;
    else if (encoding == "utf8") options.encoding = document::ImportOptions::Encoding::kUtf8;
    else if (encoding != "detect") luaL_error(L, "field 'encoding' must be \"detect\", \"utf8\" or \"cp437\"");
  }
  lua_settop(L, 3);
  DocumentBox& box = Live(L, u);
  // A third result on failure tells a file that is not there from one that
  // could not be read: only the first may become the document's name.
  bool missing = false;
  const bool ok = Run(u, [&](DocumentBox& b) {
    const std::string name(path);
    if (b.doc.Open(name, options)) return true;
    struct stat st {};
    missing = ::stat(name.c_str(), &st) != 0 && errno == ENOENT;
    return false;
  });
  if (ok) return PushOutcome(L, box, true);
  PushOutcome(L, box, false);
  lua_pushboolean(L, missing ? 1 : 0);
  return 3;
}

int DocReplacements(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const DocumentBox& box = Live(L, u);
  lua_pushinteger(L, static_cast<lua_Integer>(box.doc.replacements()));
  return 1;
}

// doc:save([path]): under `path`, or the name the document has.
int DocSave(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const bool named = !lua_isnoneornil(L, 2);
  const std::string_view path = named ? CheckText(L, 2) : std::string_view();
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [&](DocumentBox& b) {
    return named ? b.doc.SaveAs(std::string(path)) : b.doc.Save();
  }));
}

// doc:export(path [, {utf8 =, lf =, paragraphs =}])
int DocExport(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const std::string_view path = CheckText(L, 2);
  const int t = OptTable(L, 3);
  const bool utf8 = BoolField(L, t, "utf8");
  const bool has_lf = HasField(L, t, "lf");
  const bool lf = BoolField(L, t, "lf");
  const bool paragraphs = BoolField(L, t, "paragraphs");
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [&](DocumentBox& b) {
    document::ExportOptions options;
    options.utf8 = utf8;
    if (has_lf) options.lf = lf;
    options.paragraphs = paragraphs;
    return b.doc.ExportTo(std::string(path), options);
  }));
}

// doc:print(path [, codes_file [, first [, last]]]): lines first..last (0:
// the last line) with the printer codes of the file (none without one).
int DocPrint(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const std::string_view path = CheckText(L, 2);
  const bool has_codes = !lua_isnoneornil(L, 3);
  const std::string_view codes = has_codes ? CheckText(L, 3) : std::string_view();
  const lua_Integer first = luaL_optinteger(L, 4, 1);
  const lua_Integer last = luaL_optinteger(L, 5, 0);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [&](DocumentBox& b) {
    document::PrintSetup setup;
    if (has_codes) {
      const std::string file(codes);
      std::string text, why;
      if (!document::ReadRegularFile(file, text, why)) {
        b.reason = "cannot read '" + file + "': " + why;
        return false;
      }
      if (!document::ParsePrintSetup(text, setup, why)) {
        b.reason = file + ": " + why;
        return false;
      }
    }
    if (first < 1 || first > Document::kMaxLines || last < 0 || last > Document::kMaxLines) {
      return Fail(b, "the lines to print lie outside the document");
    }
    return b.doc.PrintTo(std::string(path), setup, static_cast<int>(first), static_cast<int>(last));
  }));
}

// The page options of export_pdf and export_html: {codes =, page_length =,
// top_margin =, left_margin =, bottom_margin =, paper = "a4" | "letter",
// title =, first =, last =}.
// Read before any C++ object exists: a raised error must leave nothing to
// destroy. The texts stay on the Lua stack while the call runs.
struct PageFields {
  std::string_view codes, title;
  output::Paper paper = output::Paper::kA4;
  int page_length = -1, top_margin = -1, left_margin = -1, bottom_margin = -1;
  lua_Integer first = 1, last = 0;
};

// A text field pushed and left on the stack; empty when nil.
std::string_view PushTextField(lua_State* L, int t, const char* name) {
  if (t == 0 || lua_getfield(L, t, name) == LUA_TNIL) {
    if (t != 0) lua_pop(L, 1);
    lua_pushliteral(L, "");
  }
  if (lua_type(L, -1) != LUA_TSTRING) luaL_error(L, "field '%s' must be a string, not %s", name, luaL_typename(L, -1));
  std::size_t len = 0;
  const char* text = lua_tolstring(L, -1, &len);
  return {text, len};
}

PageFields ReadPageFields(lua_State* L, int t) {
  PageFields f;
  f.codes = PushTextField(L, t, "codes");
  f.title = PushTextField(L, t, "title");
  const std::string_view paper = PushTextField(L, t, "paper");
  if (paper == "letter") f.paper = output::Paper::kLetter;
  else if (!paper.empty() && paper != "a4") luaL_error(L, "field 'paper' must be \"a4\" or \"letter\"");
  const auto number = [&](const char* name) {
    const lua_Integer v = IntField(L, t, name, -1);
    if (v < -1 || v > 1000) luaL_error(L, "field '%s' must lie between 0 and 1000", name);
    return static_cast<int>(v);
  };
  f.page_length = number("page_length");
  f.top_margin = number("top_margin");
  f.left_margin = number("left_margin");
  f.bottom_margin = number("bottom_margin");
  f.first = IntField(L, t, "first", 1);
  f.last = IntField(L, t, "last", 0);
  return f;
}

// doc:export_pdf(path [, page options]) and doc:export_html(path [, page
// options]): the printed pages as a PDF or one HTML page, written safely.
template <bool kPdf>
int DocExportPages(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const std::string_view path = CheckText(L, 2);
  const PageFields f = ReadPageFields(L, OptTable(L, 3));
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [&](DocumentBox& b) {
    if (f.first < 1 || f.first > Document::kMaxLines || f.last < 0 || f.last > Document::kMaxLines) {
      return Fail(b, "the lines to print lie outside the document");
    }
    const output::LayoutChoice layout{std::string(f.codes), f.page_length, f.top_margin, f.left_margin,
                                      f.bottom_margin};
    document::PrintSetup setup;
    std::string error;
    document::PrintSetup otherwise;
    if (kPdf) otherwise = output::DefaultPdfSetup();
    bool ok = output::ChooseLayout(layout, otherwise, setup, error);
    if (ok && kPdf) {
      output::PdfOptions options;
      options.paper = f.paper;
      options.title = f.title;
      options.first = static_cast<int>(f.first);
      options.last = static_cast<int>(f.last);
      ok = output::ExportPdf(b.doc, std::string(path), setup, options, error);
    } else if (ok) {
      output::HtmlOptions options;
      options.title = f.title;
      options.first = static_cast<int>(f.first);
      options.last = static_cast<int>(f.last);
      ok = output::ExportHtml(b.doc, std::string(path), setup, options, error);
    }
    if (!ok) b.reason = error;
    return ok;
  }));
}

// doc:set_colours{text =, other =, marked =, bold =, underline =, both =}
int DocSetColours(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  luaL_checktype(L, 2, LUA_TTABLE);
  document::Colours c;
  c.text = static_cast<int>(IntField(L, 2, "text", c.text));
  c.other = static_cast<int>(IntField(L, 2, "other", c.other));
  c.marked = static_cast<int>(IntField(L, 2, "marked", c.marked));
  c.bold = static_cast<int>(IntField(L, 2, "bold", c.bold));
  c.underline = static_cast<int>(IntField(L, 2, "underline", c.underline));
  c.both = static_cast<int>(IntField(L, 2, "both", c.both));
  for (const int v : {c.text, c.other, c.marked, c.bold, c.underline, c.both}) {
    if (v < 0 || v > 255) luaL_argerror(L, 2, "a colour byte is 0-255");
  }
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [&c](DocumentBox& b) {
    b.doc.SetColours(c);
    return true;
  }));
}

// doc:draw([row, text, colour]...): scrolls the cursor into the window and
// draws it; then writes each text from the start of its row in its colour,
// cut at the row's end (the status line and the hint row of an editor, in
// the same call). The cells go straight into video memory: this runs on
// every key.
int DocDraw(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const int top = lua_gettop(L);
  if ((top - 1) % 3 != 0) return luaL_error(L, "draw: rows come as row, text, colour");
  for (int k = 2; k <= top; k += 3) {
    luaL_checkinteger(L, k);
    luaL_checkstring(L, k + 1);
    const lua_Integer colour = luaL_checkinteger(L, k + 2);
    luaL_argcheck(L, colour >= 0 && colour <= 255, k + 2, "a colour byte is 0-255");
  }
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [L, top](DocumentBox& b) {
    b.doc.Draw();
    platform::TextScreen& screen = b.doc.runtime().screen();
    const auto cols = static_cast<std::size_t>(screen.cols());
    for (int k = 2; k <= top; k += 3) {
      const lua_Integer row = lua_tointeger(L, k);
      if (row < 0 || row >= screen.rows()) continue;
      std::size_t len = 0;
      const char* text = lua_tolstring(L, k + 1, &len);  // a string already: no conversion
      const auto colour = static_cast<std::uint8_t>(lua_tointeger(L, k + 2));
      std::uint8_t* cell = screen.video() + static_cast<std::size_t>(row) * cols * 2;
      for (std::size_t c = 0; c < len && c < cols; ++c, cell += 2) {
        cell[0] = static_cast<std::uint8_t>(text[c]);
        cell[1] = colour;
      }
    }
    return true;
  }));
}

void SetStatusField(lua_State* L, const char* name, lua_Integer v) {
  lua_pushinteger(L, v);
  lua_setfield(L, -2, name);
}
void SetStatusFlag(lua_State* L, const char* name, bool v) {
  lua_pushboolean(L, v ? 1 : 0);
  lua_setfield(L, -2, name);
}

// doc:status([t]): the cursor, counts and modes, in `t` when given (a table
// reused from key to key) or in a new table.
int DocStatus(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const bool reuse = !lua_isnoneornil(L, 2);
  if (reuse) luaL_checktype(L, 2, LUA_TTABLE);
  DocumentBox& box = Live(L, u);
  document::Status s;
  static_assert(std::is_trivially_destructible_v<document::Status>);
  if (!Run(u, [&s](DocumentBox& b) {
        s = b.doc.status();
        return true;
      })) {
    return PushOutcome(L, box, false);
  }
  if (reuse) lua_settop(L, 2);
  else lua_createtable(L, 0, 11);
  SetStatusField(L, "line", s.line);
  SetStatusField(L, "column", s.column);
  SetStatusField(L, "line_count", s.line_count);
  SetStatusField(L, "text_width", s.text_width);
  SetStatusField(L, "attribute", s.attribute);
  SetStatusFlag(L, "insert", s.insert_mode);
  SetStatusFlag(L, "modified", s.modified);
  SetStatusFlag(L, "block", s.block);
  SetStatusFlag(L, "marking", s.marking);
  SetStatusFlag(L, "can_undo", s.can_undo);
  SetStatusFlag(L, "can_redo", s.can_redo);
  return 1;
}

// doc:line(k): the characters of line k, end marks included; nil when
// there is no such line.
int DocLine(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const lua_Integer line = luaL_checkinteger(L, 2);
  DocumentBox& box = Live(L, u);
  bool exists = false;
  const bool ok = Run(u, [&](DocumentBox& b) {
    exists = line >= 1 && line <= b.doc.line_count();
    if (exists) b.text = b.doc.LineText(static_cast<int>(line));
    return true;
  });
  if (ok && !exists) {
    lua_pushnil(L);
    return 1;
  }
  return PushText(L, box, ok);
}

int DocLineCount(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const DocumentBox& box = Live(L, u);
  lua_pushinteger(L, box.doc.line_count());
  return 1;
}

int DocUndo(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [](DocumentBox& b) { return b.doc.Undo() || Fail(b, "nothing to undo"); }));
}

int DocRedo(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [](DocumentBox& b) { return b.doc.Redo() || Fail(b, "nothing to redo"); }));
}

// doc:path(): the file's name; nil for a document without one.
int DocPath(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const DocumentBox& box = Live(L, u);
  if (box.doc.path().empty()) lua_pushnil(L);
  else lua_pushlstring(L, box.doc.path().data(), box.doc.path().size());
  return 1;
}

// doc:set_path(path): names the document (nil or "": no name) without
// writing anything.
int DocSetPath(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  const std::string_view path = lua_isnoneornil(L, 2) ? std::string_view() : CheckText(L, 2);
  DocumentBox& box = Live(L, u);
  return PushOutcome(L, box, Run(u, [&](DocumentBox& b) {
    b.doc.set_path(std::string(path));
    return true;
  }));
}

// doc:close(), and __close: destroys the document (its editor context
// closes); any later call raises. Closing twice does nothing.
int DocClose(lua_State* L) {
  DocumentUserdata& u = ToDocument(L);
  Destroy(L, u);
  return 0;
}

// __gc: as close; a document brought back by a finalizer is closed.
// Whatever else wears the metatable is left alone.
int DocCollect(lua_State* L) {
  if (auto* u = TestHostUserdata<DocumentUserdata>(L, 1)) Destroy(L, *u);
  return 0;
}

int DocToString(lua_State* L) {
  const DocumentUserdata& u = ToDocument(L);
  if (u.box == nullptr) lua_pushliteral(L, "Document (closed)");
  else lua_pushfstring(L, "Document: %p", lua_topointer(L, 1));
  return 1;
}

const luaL_Reg kMethods[] = {
    {"type", DocType},
    {"backspace", DocBackspace},
    {"delete", DocDelete},
    {"toggle_insert", DocToggleInsert},
    {"move", DocMove},
    {"extend", DocExtend},
    {"select", DocSelect},
    {"toggle_marking", DocToggleMarking},
    {"drop_block", DocDropBlock},
    {"block", DocBlock},
    {"copy", DocCopy},
    {"cut", DocCut},
    {"paste", DocPaste},
    {"delete_block", DocDeleteBlock},
    {"toggle_attribute", DocToggleAttribute},
    {"set_attribute", DocSetAttribute},
    {"align", DocAlign},
    {"ruler", DocRuler},
    {"set_ruler", DocSetRuler},
    {"find", DocFind},
    {"replace", DocReplace},
    {"new", DocNew},
    {"open", DocOpen},
    {"replacements", DocReplacements},
    {"save", DocSave},
    {"export", DocExport},
    {"print", DocPrint},
    {"export_pdf", DocExportPages<true>},
    {"export_html", DocExportPages<false>},
    {"set_colours", DocSetColours},
    {"draw", DocDraw},
    {"status", DocStatus},
    {"line", DocLine},
    {"line_count", DocLineCount},
    {"undo", DocUndo},
    {"redo", DocRedo},
    {"path", DocPath},
    {"set_path", DocSetPath},
    {"close", DocClose},
    {nullptr, nullptr},
};

const luaL_Reg kMetamethods[] = {
    {"__gc", DocCollect},
    {"__close", DocClose},
    {"__tostring", DocToString},
    {nullptr, nullptr},
};

}  // namespace

void AddDocumentType(lua_State* L, ScriptState& state) {
  luaL_newmetatable(L, kDocumentMeta);
  lua_pushlightuserdata(L, &state);
  luaL_setfuncs(L, kMetamethods, 1);
  // getmetatable gives the name: a script cannot reach the metamethods.
  lua_pushstring(L, kDocumentMeta);
  lua_setfield(L, -2, "__metatable");
  lua_newtable(L);
  lua_pushlightuserdata(L, &state);
  luaL_setfuncs(L, kMethods, 1);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  lua_pushlightuserdata(L, &state);
  lua_pushcclosure(L, NewDocument, 1);
  lua_setfield(L, -2, "Document");
}

}  // namespace bureau::app
