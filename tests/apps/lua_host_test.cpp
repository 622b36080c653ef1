// Tests of the Lua script host: scripts run in-process through RunScript and
// check themselves with assert; a failing assert ends the script with exit
// code 1 and its message on the error stream.
#include "support/test_runtime.h"
#include "cli/lua_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/context.h"
#include "host/call_frame.h"
#include "host/function_table.h"
#include "host/host.h"
#include "platform/text_screen.h"

namespace bureau::app {
namespace {

// LT_STORE(array, i, n): element i of the array now holds n.
void NativeStore(host::Runtime& rt) {
  // The value comes from parameter 3, then the target is named by parameter number 1 and the index
  // from parameter 2. The logical handed back is false when the array has no such element.
  host::HostReturnLogical(rt, host::HostStoreInt(rt, host::HostParamLong(rt, 3), 1, host::HostParamInt(rt, 2)));
}
// LT_SETTEXT(target, text): parameter 1 now holds the text.
void NativeSetText(host::Runtime& rt) { host::HostStoreText(rt, host::HostParamText(rt, 2), host::HostParamTextLength(rt, 2), 1); }
// LT_INFO(v): the type bits of parameter 1.
void NativeInfo(host::Runtime& rt) { host::HostReturnLong(rt, host::HostParamInfo(rt, 1)); }
// LT_ECHO(v): gives back a text, number, logical or date; NIL otherwise.
void NativeEcho(host::Runtime& rt) {
  // The info is a set of bits, so each type is tested with a mask: a text passed in a ref gives
  // 0x201, not 1. If no branch matches, no result is set and the script gets nil.
  const int info = host::HostParamInfo(rt, 1);
  if (info & host::kParamText) host::HostReturnText(rt, host::HostParamText(rt, 1), host::HostParamTextLength(rt, 1));
  else if (info & host::kParamNumber) host::HostReturnDouble(rt, host::HostParamDouble(rt, 1));
  else if (info & host::kParamLogical) host::HostReturnLogical(rt, host::HostParamLogical(rt, 1));
  else if (info & host::kParamDate) host::HostReturnDate(rt, host::HostParamDate(rt, 1));
}
// LT_JULIAN(): 29 February 1500, a day only the Julian calendar has.
void NativeJulian(host::Runtime& rt) { host::HostReturnDate(rt, "15000229"); }
// LT_ALLOC(n): takes a block of n bytes for the call; 1.
void NativeAlloc(host::Runtime& rt) {
  auto block = host::HostAllocBuffer(rt, static_cast<std::size_t>(host::HostParamLong(rt, 1)));
  host::HostReturnInt(rt, 1);
}

// Arrays that LT_WATCH was given, held weakly.
std::vector<std::weak_ptr<host::Array>>& Watched() {
  // The list outlives the single test and script, so a test that counts must clear it first.
  static std::vector<std::weak_ptr<host::Array>> watched;
  return watched;
}
// LT_WATCH(a): watches the array in parameter 1 without holding it.
void NativeWatch(host::Runtime& rt) {
  // The array is taken from the call frame itself because the weak pointer needs the shared owner,
  // not a value read out of it. A missing parameter or another type is ignored.
  const host::Value* v = rt.frame()->Param(1);
  if (v != nullptr && v->IsArray()) Watched().push_back(v->array());
}
// LT_ALIVE(): how many of the watched arrays are still alive.
void NativeAlive(host::Runtime& rt) {
  long alive = 0;
  for (const auto& w : Watched()) alive += w.expired() ? 0 : 1;
  host::HostReturnLong(rt, static_cast<std::int32_t>(alive));
}

const host::NativeEntry kTestNatives[] = {
    {"LT_STORE", NativeStore}, {"LT_SETTEXT", NativeSetText}, {"LT_INFO", NativeInfo},
    {"LT_ECHO", NativeEcho},   {"LT_JULIAN", NativeJulian},   {"LT_ALLOC", NativeAlloc},
    {"LT_WATCH", NativeWatch}, {"LT_ALIVE", NativeAlive},
};

struct ScriptResult {
  int code;
  std::string err;
};

// Runs each script from its own temporary file on the one shared test runtime, so the screen and
// the editor carry over from test to test, while the Lua state ends with each run. Inside bureau
// the plain name testing means bureau::testing, which is why gtest's class is written with a
// leading ::.
class LuaHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The static makes the registration happen once per process, even if gtest sets the suite up
    // again for a repeated run.
    static const bool added = (testing::AddTestNatives(kTestNatives), true);
    (void)added;
  }

  void TearDown() override {
    for (const std::string& p : paths_) std::remove(p.c_str());
  }

  // Writes the script to a temporary file and runs it with the arguments.
  ScriptResult Run(const std::string& source, const std::vector<std::string>& args = {}) {
    // mkstemps fills in the six X and keeps the last 4 characters, the length of ".lua". The
    // suffix matters: tests look for it in error messages and in arg[0].
    char path[] = "/tmp/lua_host_testXXXXXX.lua";
    const int fd = mkstemps(path, 4);
    EXPECT_GE(fd, 0);
    close(fd);
    paths_.push_back(path);
    // The descriptor only reserved the name. This temporary stream is flushed and closed at the
    // end of the statement, before RunScript opens the file.
    std::ofstream(path) << source;
    std::ostringstream err;
    const int code = RunScript(bureau::testing::TestRuntime(), path, args, err);
    return {code, err.str()};
  }

  void ExpectPasses(const std::string& source) {
    const ScriptResult r = Run(source);
    EXPECT_EQ(r.code, 0) << r.err;
  }

  std::vector<std::string> paths_;
};

TEST_F(LuaHost, NativesAreGlobalsAndFieldsOfBureau) {
  ExpectPasses(R"(
    assert(type(LT_INFO) == "function" and bureau.LT_INFO == LT_INFO)
    assert(bureau.LT_JULIAN == LT_JULIAN)
  )");
}

// Scripts written for the Lua module run here too: require gives the
// library table of this state, and never loads a module (an empty cpath
// would make that fail).
TEST_F(LuaHost, RequireGivesTheLibraryTable) {
  // The required table also carries the helpers such as date and screen_text, while the global
  // bureau does not, hence the nil at the end.
  ExpectPasses(R"(
    package.cpath = ""
    local b = require "bureau"
    assert(b.LT_INFO == LT_INFO and b.date == date and b.screen_text == screen_text)
    assert(require "bureau.globals" == b and b.install_globals() == b)
    assert(bureau.LT_INFO == LT_INFO and bureau.date == nil)
  )");
}

TEST_F(LuaHost, ValuesMapBothWays) {
  // The type bits are 1 for text, 2 for numbers whether whole or not, 4 for logicals, 8 for dates
  // and 0x100 for arrays; nil and a missing argument both give 0. LT_ECHO returns numbers as
  // doubles, which passes for 5 because Lua compares 5 and 5.0 as equal.
  ExpectPasses(R"(
    assert(LT_ECHO("a\0\132b") == "a\0\132b")   -- raw bytes, NUL included
    assert(LT_ECHO(5) == 5 and LT_ECHO(2.5) == 2.5)
    assert(LT_ECHO(true) == true and LT_ECHO(false) == false)
    assert(LT_ECHO(nil) == nil)
    assert(LT_ECHO(date(2008, 5, 1)) == date("2008-05-01"))
    assert(LT_INFO("x") == 1 and LT_INFO(7) == 2 and LT_INFO(1.5) == 2)
    assert(LT_INFO(true) == 4 and LT_INFO(date()) == 8 and LT_INFO(nil) == 0 and LT_INFO() == 0)
    assert(LT_INFO(Array(2)) == 0x100 and LT_INFO({1}) == 0x100)
  )");
}

TEST_F(LuaHost, HostArrayIsPassedItselfNotACopy) {
  // A host array is a reference in Lua: b = a copies nothing, so a store through b shows in a.
  // Elements count from 1, and the length stays as created.
  ExpectPasses(R"(
    local a = Array(3)
    assert(a[1] == nil and Array(2, "x")[2] == "x")
    assert(LT_STORE(a, 2, 42) == true)
    assert(a[2] == 42 and a[1] == nil and #a == 3)
    local b = a
    LT_STORE(b, 3, 7)
    assert(a[3] == 7 and a == b)
    assert(LT_STORE(a, 4, 1) == false)   -- no element 4: nothing stored
  )");
}

TEST_F(LuaHost, TableIsCopiedInAndWrittenBack) {
  // Unlike a host array, a table goes in as a copy whose elements are written back after the call.
  // An inner table comes back as a table, not as a host array.
  ExpectPasses(R"(
    local t = {1, "two", 3}
    LT_STORE(t, 3, 9)
    assert(t[1] == 1 and t[2] == "two" and t[3] == 9)
    local nested = {{1, 2}, 5}
    LT_STORE(nested, 2, 8)
    assert(type(nested[1]) == "table" and nested[1][2] == 2 and nested[2] == 8)
  )");
}

TEST_F(LuaHost, BoxPassesByReference) {
  // The bit 0x200 marks a parameter passed by reference and is added to the type: 0x201 is a text
  // in a ref, 0x202 a number. Only the field value can be assigned.
  ExpectPasses(R"(
    assert(ref().value == nil and ref(Array(2)).value[2] == nil)
    local r = ref("abc")
    assert(LT_INFO(r) == 0x201)
    LT_SETTEXT(r, "xyz")
    assert(r.value == "xyz")
    r.value = 5
    assert(LT_INFO(r) == 0x202)
    local s = "abc"
    LT_SETTEXT(s, "xyz")          -- by value: the call's own copy changes
    assert(s == "abc")
    assert(not pcall(function() r.other = 1 end))
  )");
}

TEST_F(LuaHost, Dates) {
  // The empty date is a value of its own: year, month and day are 0, its text is eight blanks, its
  // day number 0, and it sorts before the others. A string must be empty or have the full form
  // with hyphens and two-digit month and day; anything else tried here raises an error.
  ExpectPasses(R"(
    local d = date(2008, 5, 1)
    local y, m, dd = d:ymd()
    assert(y == 2008 and m == 5 and dd == 1)
    assert(d:text() == "20080501" and tostring(d) == "2008-05-01")
    assert(date(2000, 1, 1):jdn() == 2451545)
    assert(date(2000, 1, 2):jdn() - date(1999, 12, 31):jdn() == 2)

    local e = date()
    y, m, dd = e:ymd()
    assert(y == 0 and m == 0 and dd == 0)
    assert(e:text() == "        " and e:jdn() == 0 and tostring(e) == "")
    assert(date("") == e)

    assert(d == date("2008-05-01") and d ~= date(2008, 5, 2))
    assert(d < date(2008, 5, 2) and d <= d and not (date(2009, 1, 1) < d))
    assert(e < d)                          -- the empty date comes first

    local j = LT_JULIAN()
    assert(tostring(j) == "1500-02-29" and j:text() == "15000229")
    y, m, dd = j:ymd()
    assert(y == 1500 and m == 2 and dd == 29)
    assert(j == date("1500-02-29"))
    assert(j:jdn() == date(1500, 3, 1):jdn())  -- the day count runs on past February

    for _, bad in ipairs{{2008, 13, 1}, {2008, 0, 1}, {2008, 1, 32}, {-1, 1, 1}} do
      assert(not pcall(date, table.unpack(bad)))
    end
    assert(not pcall(date, "2008-5-1"))
    assert(not pcall(date, "20080501"))
  )");
}

TEST_F(LuaHost, ScreenFunctions) {
  // The runtime is shared, so whatever an earlier test left on the screen has to go first.
  platform::TextScreen& screen = testing::TestRuntime().screen();
  screen.Clear();
  // The arguments are row, column, character and attribute. The script sees the attributes in
  // Lua's decimal escapes: 0x1e is \30 and 0x70 is \112.
  screen.Put(0, 0, 'H', 0x1e);
  screen.Put(0, 1, 0x84, 0x07);  // a code page 437 umlaut
  screen.Put(24, 79, 'Z', 0x70);
  // The whole text is 25 rows of 80 with a line break between rows, 25 * 81 - 1 = 2024 bytes, so
  // byte 81 is the first break. screen_cells gives two bytes a cell and cuts the count at the
  // screen's end, even for math.maxinteger. A start outside the screen gives an empty string
  // there, but a bad row in screen_text is an error.
  ExpectPasses(R"(
    assert(screen_text(0):sub(1, 3) == "H\132 " and #screen_text(0) == 80)
    assert(#screen_text() == 25 * 81 - 1)
    assert(screen_text():sub(81, 81) == "\n")
    assert(screen_cells(0, 0, 2) == "H\30\132\7")
    assert(screen_cells(0, 79, 2) == " \7 \7")    -- runs on into the next row
    assert(screen_cells(24, 79, 5) == "Z\112")     -- cut at the screen's end
    assert(screen_cells(25, 0, 1) == "" and screen_cells(0, 80, 1) == "")
    assert(screen_cells(-1, 0, 1) == "" and screen_cells(0, 0, 0) == "")
    assert(#screen_cells(0, 0, math.maxinteger) == 25 * 80 * 2)
    assert(not pcall(screen_text, 25) and not pcall(screen_text, -1))
    screen_clear()
    assert(screen_text(0) == string.rep(" ", 80))
    assert(screen_cells(24, 79, 1) == " \7")
  )");
}

TEST_F(LuaHost, MemoryShortageRaisesRunTimeError) {
  // The count is taken before the script and compared after it, so a block left over from a call
  // that failed would show.
  const std::size_t blocks = host::HostBlocksInUse(bureau::testing::TestRuntime());
  // The limit of 100 lies below the 1000 bytes asked for. The failed call must also leave its
  // table and ref arguments as they were, although a call that succeeds writes them back.
  ExpectPasses(R"(
    assert(LT_ALLOC(1000) == 1)
    set_memory_limit(100)
    local ok, message = pcall(LT_ALLOC, 1000)
    assert(not ok)
    assert(message:find("5304", 1, true) and message:find("LT_ALLOC", 1, true), message)
    local t, r = {1, 2}, ref("x")
    assert(not pcall(LT_ALLOC, 1000, t, r))
    assert(t[1] == 1 and #t == 2 and r.value == "x")
    set_memory_limit(nil)
    assert(LT_ALLOC(1000) == 1)                         -- the frame is usable again
  )");
  EXPECT_EQ(host::HostBlocksInUse(bureau::testing::TestRuntime()), blocks);
  // Called from the script itself, the error names the script's line.
  const ScriptResult r = Run("set_memory_limit(0)\nLT_ALLOC(1)\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(".lua:2: LT_ALLOC: run-time error 5304"), std::string::npos) << r.err;
  // The limit ends with the script.
  EXPECT_NE(host::HostAllocBuffer(bureau::testing::TestRuntime(), 16), nullptr);
}

TEST_F(LuaHost, ArgumentsTheHostCannotTakeRaiseErrors) {
  // A table is copied into a host array level by level, so one that contains itself would never
  // come to an end; the depth limit turns that into an error. A function has no host form, and the
  // message counts arguments from 1.
  ExpectPasses(R"(
    local ok, message = pcall(LT_INFO, 1, print)
    assert(not ok and message:find("bad argument #2 to 'LT_INFO'", 1, true), message)
    local t = {}
    t[1] = t
    ok, message = pcall(LT_INFO, t)
    assert(not ok and message:find("nested too deeply"), message)
    assert(not pcall(LT_INFO, io.stdout))   -- a userdata of another kind
  )");
}

TEST_F(LuaHost, ScriptErrorReportsFileAndLineAndExitsWithOne) {
  const ScriptResult r = Run("local x = 1\n\nerror('broken here')\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(".lua:3: broken here"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("stack traceback"), std::string::npos) << r.err;

  // This script fails while it is loaded, before a line of it runs, and ends with the same code as
  // an error raised by a running one.
  const ScriptResult syntax = Run("local = 1\n");
  EXPECT_EQ(syntax.code, 1);
  EXPECT_NE(syntax.err.find(".lua:1:"), std::string::npos) << syntax.err;

  // A table carries no message to print, so the host reports the type of the error object instead.
  const ScriptResult table_error = Run("error({})\n");
  EXPECT_EQ(table_error.code, 1);
  EXPECT_NE(table_error.err.find("error object is a table value"), std::string::npos) << table_error.err;
}

TEST_F(LuaHost, UnreadableScriptFails) {
  std::ostringstream err;
  EXPECT_NE(RunScript(bureau::testing::TestRuntime(), "/nonexistent/dir/none.lua", {}, err), 0);
  EXPECT_NE(err.str().find("cannot open /nonexistent/dir/none.lua"), std::string::npos) << err.str();
}

TEST_F(LuaHost, ExitCodesAndArguments) {
  // os.exit has to come back as RunScript's result, since Lua's own would end the test process. A
  // value returned by the script does not count as an exit code.
  struct Case {
    const char* source;
    int code;
  } cases[] = {
      {"os.exit(3)", 3}, {"os.exit(false)", 1}, {"os.exit(true)", 0}, {"os.exit()", 0}, {"return 5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.source).code, c.code) << c.source;

  // The arguments arrive twice, in arg from index 1 and as the script's varargs; arg[0] is the
  // script's path.
  const ScriptResult r = Run(R"(
    assert(arg[0]:find("%.lua$") and arg[1] == "x" and arg[2] == "two words" and arg[3] == nil)
    local a, b = ...
    assert(select("#", ...) == 2 and a == "x" and b == "two words")
    assert(string and table and math and io and os and coroutine and utf8)
  )", {"x", "two words"});
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(LuaHost, ArraysHoldingEachOtherAreFreedWhenUnreachable) {
  Watched().clear();
  // Arrays are held by shared pointers, so a cycle never drops to zero owners by itself and Lua's
  // collector has to find it. Seven arrays are watched. The first collection leaves two, the one
  // reached through keep[1] and the one in boxed; clearing both references lets the second
  // collection free them.
  ExpectPasses(R"(
    do local a = Array(3, "x"); a[1] = a; LT_WATCH(a) end              -- itself
    do local a, b = Array(1), Array(1); a[1] = b; b[1] = a; LT_WATCH(a); LT_WATCH(b) end
    do local a = Array(1); a[1] = {a}; LT_WATCH(a); LT_WATCH(a[1]) end   -- through a table's copy
    keep = Array(1)
    do local r = Array(2); r[1] = r; keep[1] = r; LT_WATCH(r) end      -- still reached
    boxed = ref(Array(1)); boxed.value[1] = boxed.value; LT_WATCH(boxed.value)
    collectgarbage()
    assert(LT_ALIVE() == 2, LT_ALIVE())
    keep[1] = nil                        -- the collector hears nothing of this
    boxed = nil
    collectgarbage()
    assert(LT_ALIVE() == 0, LT_ALIVE())
  )");
  // Without collectgarbage the collector keeps up on its own.
  Watched().clear();
  // Each pass drops an array of 100 elements that holds itself. Fewer than 10000 alive out of
  // 20000 means that more than half were freed while the loop ran.
  ExpectPasses(R"(
    for i = 1, 20000 do
      local a = Array(100, "x")
      a[1] = a
      LT_WATCH(a)
    end
    assert(LT_ALIVE() < 10000, LT_ALIVE())
  )");
  // Closing the state frees the rest.
  EXPECT_EQ(std::count_if(Watched().begin(), Watched().end(), [](const auto& w) { return !w.expired(); }), 0);
}

// A document left open and one made by a finalizer while the state closes
// (which gets no finalizer of its own) go with the state: the runtime's one
// editor context is free again.
TEST_F(LuaHost, DocumentsCloseWithTheState) {
  host::Runtime& rt = bureau::testing::TestRuntime();
  ExpectPasses("assert(Document()):close()");
  // This reads the counter's whole value, so it equals one document's share only if nothing opened
  // a document on this runtime earlier.
  const std::uint64_t one = editor::Editor(rt).generations;  // the contexts one document opens
  // Lua runs finalizers at closing time in the reverse order of their marking. The table is marked
  // before kept exists, so kept is closed first and the editor is free when the finalizer asks for
  // late.
  ExpectPasses(R"(
    setmetatable({}, {__gc = function () late = Document() end})  -- finalized after `kept`
    kept = assert(Document())
    assert(kept:type("offen"))
  )");
  // The counter runs on across scripts: the first script's document plus kept and late make three.
  EXPECT_EQ(editor::Editor(rt).generations, 3 * one) << "both documents opened";
  EXPECT_EQ(editor::CurrentEditor(rt), nullptr);
  // Under a limit of 0 opening a document does not raise an error but returns nil and a message.
  // The check after the script makes sure that the failed attempt leaves no current editor behind.
  ExpectPasses(R"(
    local doc = assert(Document())
    assert(doc:line(1) == "\4")
    doc:close()
    set_memory_limit(0)
    local none, why = Document()
    assert(none == nil and why == "not enough memory for the editor", why)
  )");
  EXPECT_EQ(editor::CurrentEditor(rt), nullptr);
}

TEST_F(LuaHost, NativesWorkInsideCoroutines) {
  // Each coroutine has its own Lua stack, so a native must take its arguments from the caller's
  // stack and not the main one. The first resume stores 5 and yields, the second stores 6, and
  // both show in the array outside.
  ExpectPasses(R"(
    local co = coroutine.wrap(function(a) LT_STORE(a, 1, 5); coroutine.yield(); LT_STORE(a, 2, 6) end)
    local a = Array(2)
    co(a); co()
    assert(a[1] == 5 and a[2] == 6)
  )");
}

}  // namespace
}  // namespace bureau::app
