// Addresses(path) and its methods: an addresses::AddressStore from Lua.
//
// The rules of lua_values.h hold here too: no C++ exception and no C++
// object with a destructor may meet a Lua error. Every method first reads
// its arguments onto the Lua stack (which may run Lua code and raise), then
// runs the store in Run, where exceptions end and the C++ objects it makes
// end too, and only then pushes its results: numbers, texts from fixed
// arrays, or addresses held by a result userdata that Lua frees if a push
// fails half-way.
#include "lua/lua_addresses.h"

#include <lua.hpp>

#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "addresses/address_store.h"
#include "lua/lua_values.h"

namespace bureau::app {
namespace {

using addresses::Address;
using addresses::AddressStore;
using addresses::Field;

constexpr const char* kStoreMeta = "bureau.addresses";
constexpr const char* kResultMeta = "bureau.addresses.result";
inline constexpr char kStoreTag = 0, kResultTag = 0;

// The most groups an address given from Lua may have.
constexpr int kMaxGroups = 100;

struct StoreBox : LiveUserdata {
  AddressStore store;
};

struct StoreUserdata {
  static constexpr const void* kTag = &kStoreTag;
  UserdataHeader header;
  StoreBox* box = nullptr;
};
static_assert(std::is_trivially_destructible_v<StoreUserdata>);

// Addresses on their way to Lua.
struct ResultBox : LiveUserdata {
  std::vector<Address> found;
};

struct ResultUserdata {
  static constexpr const void* kTag = &kResultTag;
  UserdataHeader header;
  ResultBox* box = nullptr;
};
static_assert(std::is_trivially_destructible_v<ResultUserdata>);

// A reason on its way to Lua: no destructor.
using Reason = std::array<char, 512>;

ScriptState& StateOf(lua_State* L) {
  return CheckOpen(L, *static_cast<ScriptState*>(lua_touserdata(L, lua_upvalueindex(1))));
}

const ScriptState& RawStateOf(lua_State* L) {
  return *static_cast<const ScriptState*>(lua_touserdata(L, lua_upvalueindex(1)));
}

void LetGoOfStore(LiveUserdata& u, host::ArrayCycles&) {
  LiveUserdataList::Unlink(u);
  delete static_cast<StoreBox*>(&u);
}

void LetGoOfResult(LiveUserdata& u, host::ArrayCycles&) {
  LiveUserdataList::Unlink(u);
  delete static_cast<ResultBox*>(&u);
}

// Once the library is closed its list has let go of every box already.
void DestroyStore(lua_State* L, StoreUserdata& u) noexcept {
  StoreBox* box = std::exchange(u.box, nullptr);
  if (box != nullptr && !RawStateOf(L).closed) {
    LiveUserdataList::Unlink(*box);
    delete box;
  }
}

void DestroyResult(lua_State* L, ResultUserdata& u) noexcept {
  ResultBox* box = std::exchange(u.box, nullptr);
  if (box != nullptr && !RawStateOf(L).closed) {
    LiveUserdataList::Unlink(*box);
    delete box;
  }
}

StoreUserdata& ToStore(lua_State* L) { return CheckHostUserdata<StoreUserdata>(L, 1, kStoreMeta); }

StoreBox& Live(lua_State* L, StoreUserdata& u) {
  StateOf(L);
  if (u.box == nullptr) luaL_error(L, "address store used after it was closed");
  return *u.box;
}

std::string_view CheckText(lua_State* L, int arg) {
  std::size_t len = 0;
  const char* s = luaL_checklstring(L, arg, &len);
  return {s, len};
}

void SetReason(Reason& why, const char* text) noexcept { std::snprintf(why.data(), why.size(), "%s", text); }

// Runs `op`, ending exceptions there; false with the reason in `why`.
template <class Op>
bool Run(Reason& why, Op&& op) noexcept {
  why[0] = '\0';
  try {
    return op();
  } catch (const std::exception& e) {
    SetReason(why, e.what());
  } catch (...) {
    SetReason(why, "failed with an unknown error");
  }
  return false;
}

int PushFailure(lua_State* L, const Reason& why, bool nil) {
  if (nil) lua_pushnil(L);
  else lua_pushboolean(L, 0);
  lua_pushstring(L, why[0] != '\0' ? why.data() : "not enough memory");
  return 2;
}

// ---------------------------------------------------------- records in

// Where the fields of a record table were put on the stack.
struct RecordSlots {
  int fields[addresses::kFieldCount] = {};  // 0: nil
  int groups_first = 0, groups_count = 0;    // the groups of a table
  int id = 0, version = 0;
};
static_assert(std::is_trivially_destructible_v<RecordSlots>);

// Pushes the fields of the record table at `t` onto the stack and checks
// their types; raises for a wrong one.
void ReadRecordTable(lua_State* L, int t, RecordSlots& slots) {
  luaL_checktype(L, t, LUA_TTABLE);
  luaL_checkstack(L, addresses::kFieldCount + kMaxGroups + 8, "too many fields");
  for (Field f : addresses::AllFields()) {
    const std::string_view name = addresses::FieldName(f);
    const int type = lua_getfield(L, t, name.data());
    if (f == Field::kGruppen && type == LUA_TTABLE) {
      const int list = lua_gettop(L);
      const lua_Integer n = luaL_len(L, list);
      if (n > kMaxGroups) luaL_error(L, "field 'Gruppen' holds more than %d groups", kMaxGroups);
      slots.groups_first = lua_gettop(L) + 1;
      for (lua_Integer k = 1; k <= n; ++k) {
        if (lua_geti(L, list, k) != LUA_TSTRING) {
          luaL_error(L, "group %d of field 'Gruppen' must be a string, not %s", static_cast<int>(k),
                     luaL_typename(L, -1));
        }
      }
      slots.groups_count = static_cast<int>(n);
      continue;
    }
    if (type == LUA_TNIL) continue;
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
      luaL_error(L, "field '%s' must be a string, not %s", name.data(), luaL_typename(L, -1));
    }
    lua_tolstring(L, -1, nullptr);  // a number becomes its text here
    slots.fields[static_cast<int>(f)] = lua_gettop(L);
  }
  for (const char* key : {"id", "version"}) {
    const int type = lua_getfield(L, t, key);
    int is_integer = 0;
    lua_tointegerx(L, -1, &is_integer);
    if (type != LUA_TNIL && !is_integer) luaL_error(L, "field '%s' must be an integer, not %s", key, luaL_typename(L, -1));
    (key[0] == 'i' ? slots.id : slots.version) = type == LUA_TNIL ? 0 : lua_gettop(L);
  }
}

std::string_view StackText(lua_State* L, int index) {
  std::size_t len = 0;
  const char* s = lua_tolstring(L, index, &len);
  return {s, len};
}

// Makes the address of the slots; false with the reason. Runs no Lua code.
bool ToAddress(lua_State* L, const RecordSlots& slots, Address& a, Reason& why) {
  for (Field f : addresses::AllFields()) {
    const int index = slots.fields[static_cast<int>(f)];
    if (index == 0) continue;
    std::string reason;
    if (!addresses::SetField(a, f, StackText(L, index), reason)) {
      reason = std::string(addresses::FieldName(f)) + ": " + reason;
      SetReason(why, reason.c_str());
      return false;
    }
  }
  for (int k = 0; k < slots.groups_count; ++k) a.gruppen.emplace_back(StackText(L, slots.groups_first + k));
  if (slots.id != 0) a.id = lua_tointeger(L, slots.id);
  if (slots.version != 0) a.version = lua_tointeger(L, slots.version);
  return true;
}

// ---------------------------------------------------------- records out

void SetText(lua_State* L, const char* key, const std::string& value) {
  lua_pushlstring(L, value.data(), value.size());
  lua_setfield(L, -2, key);
}

// Pushes the address as a table. May raise (memory): `a` belongs to a
// result userdata on the stack.
void PushRecord(lua_State* L, const Address& a) {
  lua_createtable(L, 0, addresses::kFieldCount + 4);
  lua_pushinteger(L, a.id);
  lua_setfield(L, -2, "id");
  lua_pushinteger(L, a.version);
  lua_setfield(L, -2, "version");
  for (Field f : addresses::AllFields()) {
    const char* name = addresses::FieldName(f).data();
    if (f == Field::kGeburtstag) {
      if (!a.geburtstag) continue;
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", a.geburtstag->year, a.geburtstag->month, a.geburtstag->day);
      lua_pushstring(L, date);
      lua_setfield(L, -2, name);
    } else if (f == Field::kGruppen) {
      lua_createtable(L, static_cast<int>(a.gruppen.size()), 0);
      for (std::size_t k = 0; k < a.gruppen.size(); ++k) {
        lua_pushlstring(L, a.gruppen[k].data(), a.gruppen[k].size());
        lua_rawseti(L, -2, static_cast<lua_Integer>(k + 1));
      }
      lua_setfield(L, -2, name);
    }
  }
  SetText(L, "Anrede", a.anrede);
  SetText(L, "Titel", a.titel);
  SetText(L, "Vorname", a.vorname);
  SetText(L, "Name", a.name);
  SetText(L, "Firma", a.firma);
  SetText(L, "Abteilung", a.abteilung);
  SetText(L, "Straße", a.strasse);
  SetText(L, "PLZ", a.plz);
  SetText(L, "Ort", a.ort);
  SetText(L, "Land", a.land);
  SetText(L, "Telefon", a.telefon);
  SetText(L, "Mobil", a.mobil);
  SetText(L, "Fax", a.fax);
  SetText(L, "E-Mail", a.email);
  SetText(L, "Notiz", a.notiz);
  SetText(L, "Erstellt", a.created);
  SetText(L, "Geändert", a.changed);
}

// A result userdata on the stack, with its box; false with the reason.
// Making it may run finalizers: a store found before may be closed after.
bool NewResult(lua_State* L, ResultUserdata*& u, Reason& why) {
  u = &NewHostUserdata<ResultUserdata>(L, kResultMeta);
  ScriptState& state = StateOf(L);
  return Run(why, [&] {
    auto box = std::make_unique<ResultBox>();
    u->box = box.release();
    state.live.Link(*u->box, LetGoOfResult);
    return true;
  });
}

// ---------------------------------------------------------- methods

// Addresses(path): the store of the file, made when it does not exist; nil
// and the reason when it cannot be opened.
int NewStore(lua_State* L) {
  StateOf(L);
  const std::string_view path = CheckText(L, 1);
  StoreUserdata* u = &NewHostUserdata<StoreUserdata>(L, kStoreMeta);
  ScriptState& state = StateOf(L);
  Reason why{};
  const bool ok = Run(why, [&] {
    auto box = std::make_unique<StoreBox>();
    if (!box->store.Open(std::string(path))) {
      SetReason(why, box->store.error().c_str());
      return false;
    }
    u->box = box.release();
    state.live.Link(*u->box, LetGoOfStore);
    return true;
  });
  if (!ok) return PushFailure(L, why, true);
  return 1;
}

// store:search([text [, {limit=, offset=, gruppe=, sort="name"|"ort"|"plz"}]]):
// an array of records.
int StoreSearch(lua_State* L) {
  StoreUserdata& u = ToStore(L);
  const std::string_view text = lua_isnoneornil(L, 2) ? std::string_view() : CheckText(L, 2);
  lua_Integer limit = -1, offset = 0;
  std::string_view gruppe;
  addresses::SortOrder sort = addresses::SortOrder::kName;
  if (!lua_isnoneornil(L, 3)) {
    luaL_checktype(L, 3, LUA_TTABLE);
    if (lua_getfield(L, 3, "limit") != LUA_TNIL) limit = luaL_checkinteger(L, -1);
    if (lua_getfield(L, 3, "offset") != LUA_TNIL) offset = luaL_checkinteger(L, -1);
    if (lua_getfield(L, 3, "gruppe") != LUA_TNIL) gruppe = CheckText(L, -1);
    if (lua_getfield(L, 3, "sort") != LUA_TNIL) {
      static const char* const kSorts[] = {"name", "ort", "plz", nullptr};
      sort = static_cast<addresses::SortOrder>(luaL_checkoption(L, -1, nullptr, kSorts));
    }
    if (limit < -1 || offset < 0) luaL_error(L, "limit and offset must not be negative");
  }
  ResultUserdata* result = nullptr;
  Reason why{};
  if (!NewResult(L, result, why)) return PushFailure(L, why, true);
  StoreBox& box = Live(L, u);
  const int holder = lua_gettop(L);
  const bool ok = Run(why, [&] {
    addresses::AddressQuery q;
    q.text.assign(text);
    q.gruppe.assign(gruppe);
    q.sort = sort;
    q.limit = limit;
    q.offset = offset;
    if (box.store.Search(q, result->box->found)) return true;
    SetReason(why, box.store.error().c_str());
    return false;
  });
  if (!ok) {
    DestroyResult(L, *result);
    return PushFailure(L, why, true);
  }
  const std::vector<Address>& found = result->box->found;
  lua_createtable(L, static_cast<int>(found.size()), 0);
  for (std::size_t k = 0; k < found.size(); ++k) {
    PushRecord(L, found[k]);
    lua_rawseti(L, -2, static_cast<lua_Integer>(k + 1));
  }
  DestroyResult(L, *static_cast<ResultUserdata*>(lua_touserdata(L, holder)));
  return 1;
}

// store:count([text [, {gruppe=}]]): how many addresses the search finds.
int StoreCount(lua_State* L) {
  StoreUserdata& u = ToStore(L);
  const std::string_view text = lua_isnoneornil(L, 2) ? std::string_view() : CheckText(L, 2);
  std::string_view gruppe;
  if (!lua_isnoneornil(L, 3)) {
    luaL_checktype(L, 3, LUA_TTABLE);
    if (lua_getfield(L, 3, "gruppe") != LUA_TNIL) gruppe = CheckText(L, -1);
  }
  Reason why{};
  StoreBox& box = Live(L, u);
  std::int64_t count = 0;
  const bool ok = Run(why, [&] {
    addresses::AddressQuery q;
    q.text.assign(text);
    q.gruppe.assign(gruppe);
    if (box.store.Count(q, count)) return true;
    SetReason(why, box.store.error().c_str());
    return false;
  });
  if (!ok) return PushFailure(L, why, true);
  lua_pushinteger(L, static_cast<lua_Integer>(count));
  return 1;
}

// store:get(id): the record, or nil and the reason.
int StoreGet(lua_State* L) {
  StoreUserdata& u = ToStore(L);
  const lua_Integer id = luaL_checkinteger(L, 2);
  ResultUserdata* result = nullptr;
  Reason why{};
  if (!NewResult(L, result, why)) return PushFailure(L, why, true);
  StoreBox& box = Live(L, u);
  const bool ok = Run(why, [&] {
    result->box->found.resize(1);
    if (box.store.Get(id, result->box->found[0])) return true;
    SetReason(why, box.store.error().c_str());
    return false;
  });
  if (!ok) {
    DestroyResult(L, *result);
    return PushFailure(L, why, true);
  }
  PushRecord(L, result->box->found[0]);
  DestroyResult(L, *result);
  return 1;
}

// Writes the id, version and stamps the store gave back into the table.
struct Stamps {
  lua_Integer id = 0, version = 0;
  std::array<char, 32> created{}, changed{};
};

void SetStamps(lua_State* L, int t, const Stamps& s, bool created) {
  lua_pushinteger(L, s.id);
  lua_setfield(L, t, "id");
  lua_pushinteger(L, s.version);
  lua_setfield(L, t, "version");
  if (created) {
    lua_pushstring(L, s.created.data());
    lua_setfield(L, t, "Erstellt");
  }
  lua_pushstring(L, s.changed.data());
  lua_setfield(L, t, "Geändert");
}

// store:add(record): the new id (also set in the record, with its version
// and stamps), or nil and the reason.
// store:change(record): true, or false and the reason ("changed by someone
// else since it was opened" when the stored version is not the record's).
template <bool kAdd>
int StoreWrite(lua_State* L) {
  StoreUserdata& u = ToStore(L);
  RecordSlots slots;
  ReadRecordTable(L, 2, slots);
  StoreBox& box = Live(L, u);
  Reason why{};
  Stamps stamps;
  const bool ok = Run(why, [&] {
    Address a;
    if (!ToAddress(L, slots, a, why)) return false;
    if (!kAdd && slots.id == 0) {
      SetReason(why, "the record has no id");
      return false;
    }
    if (!(kAdd ? box.store.Add(a) : box.store.Change(a))) {
      SetReason(why, box.store.error().c_str());
      return false;
    }
    stamps.id = a.id;
    stamps.version = a.version;
    std::snprintf(stamps.created.data(), stamps.created.size(), "%s", a.created.c_str());
    std::snprintf(stamps.changed.data(), stamps.changed.size(), "%s", a.changed.c_str());
    return true;
  });
  if (!ok) return PushFailure(L, why, kAdd);
  SetStamps(L, 2, stamps, kAdd);
  if (kAdd) lua_pushinteger(L, stamps.id);
  else lua_pushboolean(L, 1);
  return 1;
}

// store:check(record): true, or false and the reason the record cannot be
// stored or a form should not take it (a PLZ of other than five digits in
// Germany, an e-mail address of another shape), in German for the screen.
int StoreCheck(lua_State* L) {
  ToStore(L);
  RecordSlots slots;
  ReadRecordTable(L, 2, slots);
  Reason why{};
  const bool ok = Run(why, [&] {
    Address a;
    if (!ToAddress(L, slots, a, why)) return false;
    std::string problem = addresses::CheckAddress(a);
    if (problem.empty()) problem = addresses::CheckEntry(a);
    if (problem.empty()) return true;
    SetReason(why, problem.c_str());
    return false;
  });
  if (!ok) return PushFailure(L, why, false);
  lua_pushboolean(L, 1);
  return 1;
}

// store:delete(id): true, or false and the reason.
int StoreDelete(lua_State* L) {
  StoreUserdata& u = ToStore(L);
  const lua_Integer id = luaL_checkinteger(L, 2);
  StoreBox& box = Live(L, u);
  Reason why{};
  const bool ok = Run(why, [&] {
    if (box.store.Delete(id)) return true;
    SetReason(why, box.store.error().c_str());
    return false;
  });
  if (!ok) return PushFailure(L, why, false);
  lua_pushboolean(L, 1);
  return 1;
}

// store:groups(): the group names in use, sorted.
int StoreGroups(lua_State* L) {
  StoreUserdata& u = ToStore(L);
  ResultUserdata* result = nullptr;
  Reason why{};
  if (!NewResult(L, result, why)) return PushFailure(L, why, true);
  StoreBox& box = Live(L, u);
  const bool ok = Run(why, [&] {
    std::vector<std::string> groups;
    if (!box.store.Groups(groups)) {
      SetReason(why, box.store.error().c_str());
      return false;
    }
    for (std::string& g : groups) result->box->found.emplace_back().name = std::move(g);
    return true;
  });
  if (!ok) {
    DestroyResult(L, *result);
    return PushFailure(L, why, true);
  }
  const std::vector<Address>& found = result->box->found;
  lua_createtable(L, static_cast<int>(found.size()), 0);
  for (std::size_t k = 0; k < found.size(); ++k) {
    lua_pushlstring(L, found[k].name.data(), found[k].name.size());
    lua_rawseti(L, -2, static_cast<lua_Integer>(k + 1));
  }
  DestroyResult(L, *result);
  return 1;
}

// store:birthdays(month): the birthdays of the month, by day, as an array
// of {day =, year =, name =, id =}.
int StoreBirthdays(lua_State* L) {
  StoreUserdata& u = ToStore(L);
  const lua_Integer month = luaL_checkinteger(L, 2);
  if (month < 1 || month > 12) luaL_argerror(L, 2, "a month is 1 to 12");
  ResultUserdata* result = nullptr;
  Reason why{};
  if (!NewResult(L, result, why)) return PushFailure(L, why, true);
  StoreBox& box = Live(L, u);
  const int holder = lua_gettop(L);
  const bool ok = Run(why, [&] {
    std::vector<addresses::AddressStore::Birthday> found;
    if (!box.store.Birthdays(static_cast<int>(month), found)) {
      SetReason(why, box.store.error().c_str());
      return false;
    }
    for (auto& b : found) {
      Address& a = result->box->found.emplace_back();
      a.id = b.id;
      a.name = std::move(b.name);
      a.geburtstag = addresses::Date{b.year, static_cast<int>(month), b.day};
    }
    return true;
  });
  if (!ok) {
    DestroyResult(L, *result);
    return PushFailure(L, why, true);
  }
  const std::vector<Address>& found = result->box->found;
  lua_createtable(L, static_cast<int>(found.size()), 0);
  for (std::size_t k = 0; k < found.size(); ++k) {
    lua_createtable(L, 0, 4);
    lua_pushinteger(L, found[k].geburtstag->day);
    lua_setfield(L, -2, "day");
    lua_pushinteger(L, found[k].geburtstag->year);
    lua_setfield(L, -2, "year");
    lua_pushlstring(L, found[k].name.data(), found[k].name.size());
    lua_setfield(L, -2, "name");
    lua_pushinteger(L, static_cast<lua_Integer>(found[k].id));
    lua_setfield(L, -2, "id");
    lua_rawseti(L, -2, static_cast<lua_Integer>(k + 1));
  }
  DestroyResult(L, *static_cast<ResultUserdata*>(lua_touserdata(L, holder)));
  return 1;
}

// store:close(), and __close: closes the file; any later call raises.
int StoreClose(lua_State* L) {
  DestroyStore(L, ToStore(L));
  return 0;
}

int StoreCollect(lua_State* L) {
  if (auto* u = TestHostUserdata<StoreUserdata>(L, 1)) DestroyStore(L, *u);
  return 0;
}

int ResultCollect(lua_State* L) {
  if (auto* u = TestHostUserdata<ResultUserdata>(L, 1)) DestroyResult(L, *u);
  return 0;
}

int StoreToString(lua_State* L) {
  const StoreUserdata& u = ToStore(L);
  if (u.box == nullptr) lua_pushliteral(L, "Addresses (closed)");
  else lua_pushfstring(L, "Addresses: %s", u.box->store.path().c_str());
  return 1;
}

const luaL_Reg kMethods[] = {
    {"search", StoreSearch},       {"count", StoreCount},     {"check", StoreCheck},     {"birthdays", StoreBirthdays},     {"get", StoreGet},         {"add", StoreWrite<true>},
    {"change", StoreWrite<false>}, {"delete", StoreDelete},   {"groups", StoreGroups},
    {"close", StoreClose},         {nullptr, nullptr},
};

const luaL_Reg kMetamethods[] = {
    {"__gc", StoreCollect},
    {"__close", StoreClose},
    {"__tostring", StoreToString},
    {nullptr, nullptr},
};

}  // namespace

void AddAddressesType(lua_State* L, ScriptState& state) {
  luaL_newmetatable(L, kStoreMeta);
  lua_pushlightuserdata(L, &state);
  luaL_setfuncs(L, kMetamethods, 1);
  lua_pushstring(L, kStoreMeta);
  lua_setfield(L, -2, "__metatable");
  lua_newtable(L);
  lua_pushlightuserdata(L, &state);
  luaL_setfuncs(L, kMethods, 1);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  luaL_newmetatable(L, kResultMeta);
  lua_pushlightuserdata(L, &state);
  lua_pushcclosure(L, ResultCollect, 1);
  lua_setfield(L, -2, "__gc");
  lua_pushstring(L, kResultMeta);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
  lua_pushlightuserdata(L, &state);
  lua_pushcclosure(L, NewStore, 1);
  lua_setfield(L, -2, "Addresses");
}

}  // namespace bureau::app
