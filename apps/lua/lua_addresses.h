// The Lua face of the address store: `Addresses(path)` opens an address
// file, and its methods search, get, add, change and delete addresses,
// each a table with the fields' German names (see docs/addresses.md).
//
// The store lives on the heap, pointed to by a userdata whose __gc and
// __close close it; the userdata is linked into the ScriptState's live
// list, so that the store is closed when the Lua state closes even if no
// finalizer of its own runs. Addresses on their way to Lua belong to a
// userdata of their own while they are pushed, so that a Lua error on the
// way leaves nothing behind.
#ifndef BUREAU_APP_LUA_ADDRESSES_H_
#define BUREAU_APP_LUA_ADDRESSES_H_

struct lua_State;

namespace bureau::app {

struct ScriptState;

// Registers the store type and puts its maker `Addresses` into the library
// table at the top of the stack.
void AddAddressesType(lua_State* L, ScriptState& state);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_ADDRESSES_H_
