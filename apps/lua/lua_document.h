// The Lua face of a document::Document: `Document{...}` makes one, and its
// methods run the editing cycle, the files and the undo history from a
// script (see docs/scripting.md, "Documents").
//
// The document lives on the heap, pointed to by a userdata whose __gc and
// __close destroy it; the userdata is linked into the ScriptState's live
// list, so that a document is destroyed when the Lua state closes even if
// no finalizer of its own runs. One runtime has one editor context, so one
// document at a time per runtime: making a second while one is open fails.
#ifndef BUREAU_APP_LUA_DOCUMENT_H_
#define BUREAU_APP_LUA_DOCUMENT_H_

struct lua_State;

namespace bureau::app {

struct ScriptState;

// Registers the document type and puts its maker `Document` into the
// library table at the top of the stack.
void AddDocumentType(lua_State* L, ScriptState& state);

}  // namespace bureau::app

#endif  // BUREAU_APP_LUA_DOCUMENT_H_
