// Allocations per native call, from C++ (through a reused call frame) and
// from Lua (the native's Lua function called on values the script holds).
// A counting operator new counts what the C++ side allocates (`allocs`); a
// counting Lua allocator what Lua allocates for the call (`lua_allocs`: a
// date userdata handed back, for one). Built as a program of its own, so
// that the counting operator new slows no other benchmark.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "bench_support.h"
#include "cli/lua_host.h"
#include "lua/lua_values.h"
#include "editor/context.h"
#include "host/call_frame.h"
#include "support/counting_new.h"

namespace {

std::size_t lua_allocations = 0;

}  // namespace

namespace {

using bureau::host::Value;

constexpr int kWidth = 60;
constexpr int kLines = 24;

// Lua's allocator, counting the blocks it hands out.
struct CountingAlloc {
  lua_Alloc inner;
  void* inner_data;
};

void* CountLuaAlloc(void* ud, void* p, std::size_t old_size, std::size_t new_size) {
  auto* c = static_cast<CountingAlloc*>(ud);
  if (new_size > 0 && (p == nullptr || new_size > old_size)) ++lua_allocations;
  return c->inner(c->inner_data, p, old_size, new_size);
}

// A document of kLines lines of text, and the editor open on it over the
// whole screen.
Value OpenDocument() {
  Value doc = Value::NewArray(kLines + 1);
  const std::size_t size = (kWidth + 5) * 2;
  for (int i = 0; i <= kLines; ++i) {
    std::string bytes(size, '\0');
    if (i < kLines) {
      const std::string text = "Sehr geehrte Damen und Herren, anbei die Unterlagen.";
      const int n = static_cast<int>(text.size()) + 1;
      bytes[0] = bytes[1] = static_cast<char>(n);
      bytes[3] = 1;
      for (int k = 1; k <= n; ++k) bytes[6 + 2 * k] = k < n ? text[k - 1] : (i == kLines - 1 ? 4 : ' ');
    }
    doc.array()->items[i] = Value::Text(std::move(bytes));
  }
  bureau::bench::OpenEditor(doc, kLines - 1, kLines, kWidth, kLines);
  return doc;
}

// What one benchmark calls: the native, the values before the document, and
// whether the document comes last.
struct CallCase {
  const char* name;
  std::vector<Value> values;
  bool with_document = false;
};

CallCase CaseOf(const std::string& name) {
  if (name == "JUL_DATUM") return {"JUL_DATUM", {Value::Integer(1), Value::Integer(5), Value::Integer(2008)}};
  if (name == "JDTOD") return {"JDTOD", {Value::Integer(2454588)}};
  if (name == "IS_FTAG") return {"IS_FTAG", {Value::OfDate(bureau::host::Date::FromText("20080501"))}};
  if (name == "C_INSERT") return {"C_INSERT", {Value::Integer('x')}, true};
  if (name == "C_SHOW_TEX") return {"C_SHOW_TEX", {}, true};
  return {"PI", {}};
}

// Puts the line C_INSERT types into back, and the cursor and redraw range.
void Reset(Value& doc, const std::string& line) {
  doc.array()->items[4].text() = line;
  bureau::editor::EditorContext& ctx = *bureau::editor::CurrentEditor(bureau::bench::BenchRuntime());
  ctx.cursor_line = 5;
  ctx.cursor_col = 10;
  ctx.redraw_from = 1;
  ctx.redraw_to = kLines;
}

void Report(benchmark::State& state, std::size_t cpp, std::size_t lua) {
  const double calls = static_cast<double>(state.iterations());
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(cpp) / calls);
  state.counters["lua_allocs"] = benchmark::Counter(static_cast<double>(lua) / calls);
}

void FromCpp(benchmark::State& state, const std::string& name) {
  bureau::host::Runtime& rt = bureau::bench::BenchRuntime();
  Value doc = OpenDocument();
  const std::string line = doc.array()->items[4].text();
  const CallCase c = CaseOf(name);
  const bureau::host::NativeFunction function = rt.functions().Find(c.name)->function;
  bureau::host::CallFrame frame;
  std::size_t counted = 0;
  for (auto _ : state) {
    Reset(doc, line);
    counted += bureau::testing::AllocationsOf([&] {
      frame.Clear();
      for (const Value& v : c.values) frame.AddValue(v);
      if (c.with_document) frame.AddReference(&doc);
      benchmark::DoNotOptimize(bureau::host::CallNative(rt, function, frame));
    });
  }
  Report(state, counted, 0);
  bureau::bench::Natives().Call("C_CLOSE");
}

void FromLua(benchmark::State& state, const std::string& name) {
  bureau::host::Runtime& rt = bureau::bench::BenchRuntime();
  Value doc = OpenDocument();
  const std::string line = doc.array()->items[4].text();
  const CallCase c = CaseOf(name);
  lua_State* L = bureau::app::NewScriptState(&rt);
  CountingAlloc counting;
  counting.inner = lua_getallocf(L, &counting.inner_data);
  lua_setallocf(L, CountLuaAlloc, &counting);
  // The values live in a Lua table, made once: a call passes what the script
  // already holds.
  lua_createtable(L, static_cast<int>(c.values.size()) + 1, 0);
  int count = 0;
  for (const Value& v : c.values) {
    bureau::app::PushHostValue(L, v);
    lua_rawseti(L, -2, ++count);
  }
  if (c.with_document) {
    bureau::app::PushHostValue(L, doc);
    lua_rawseti(L, -2, ++count);
  }
  const int args = lua_gettop(L);
  std::size_t counted = 0, counted_lua = 0;
  for (auto _ : state) {
    Reset(doc, line);
    lua_getglobal(L, c.name);
    for (int k = 1; k <= count; ++k) lua_rawgeti(L, args, k);
    const std::size_t before_lua = lua_allocations;
    int status = LUA_OK;
    counted += bureau::testing::AllocationsOf([&] { status = lua_pcall(L, count, 1, 0); });
    if (status != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    counted_lua += lua_allocations - before_lua;
    lua_pop(L, 1);
  }
  Report(state, counted, counted_lua);
  lua_close(L);
  bureau::bench::Natives().Call("C_CLOSE");
}

void RegisterAll() {
  for (const char* name : {"PI", "JUL_DATUM", "JDTOD", "IS_FTAG", "C_INSERT", "C_SHOW_TEX"}) {
    benchmark::RegisterBenchmark((std::string("BM_Allocations/") + name + "/cpp").c_str(),
                                 [n = std::string(name)](benchmark::State& s) { FromCpp(s, n); });
    benchmark::RegisterBenchmark((std::string("BM_Allocations/") + name + "/lua").c_str(),
                                 [n = std::string(name)](benchmark::State& s) { FromLua(s, n); });
  }
}

const int kRegistered = (RegisterAll(), 0);

}  // namespace
