// Calls any native function by name through the Lua script host, as a
// hostile script would: numbers at the 16- and 32-bit edges, NaN and the
// infinities, texts holding bytes 0, 26 and 255, dates (the empty one too),
// nested tables, host arrays and boxes that hold themselves, by-reference
// values, finalizers that call natives while the collector runs after
// almost every allocation, and a host memory limit that may be tight.
// The script also holds the whole debug library (DBG), as a script under
// the stand-alone interpreter can when it saved it before `require
// "bureau"`: it dresses userdata in other types' metatables or none, calls
// metamethods on the wrong things and replaces the registry's metatables;
// and it loads precompiled chunks with a byte changed.
// Whatever the script does, the host may raise a Lua error but must not
// crash, leak or touch memory it does not own.
//
// The input is a program: each step takes one byte choosing what to do and
// as many further bytes as the step needs. It becomes one Lua chunk.
//
// Devices stay out of reach: the serial ports and the drives are paths that
// do not exist, the serial time-out is 0 ms, and the region file functions
// see only a file name in a private temporary folder. The tick clock moves
// on with every reading, so that no wait (window animations) takes time.
#include <lua.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/lua_host.h"
#include "host/function_table.h"
#include "host/host.h"
#include "host/runtime.h"
#include "natives/natives.h"
#include "platform/disk_bios.h"
#include "platform/serial_bios.h"
#include "platform/tick_clock.h"

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A private folder for the region files, removed when the process ends.
const std::filesystem::path& TempFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "bureau-hostile-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] { std::error_code ec; std::filesystem::remove_all(TempFolder(), ec); });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

std::string Quote(const std::string& bytes) {
  std::string q = "\"";
  for (unsigned char c : bytes) q += "\\" + std::to_string(c);
  return q + "\"";
}

const char* const kNumbers[] = {
    "0", "1", "-1", "2", "3", "7", "12", "60", "80", "255", "256",
    "32767", "32768", "-32768", "-32769", "65535", "65536",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967296",
    "math.maxinteger", "math.mininteger", "(0/0)", "(1/0)", "(-1/0)", "-0.0",
    "0.5", "-2.5", "1e308", "4.9e-324", "3.14159", "1e9",
};

const char* const kDates[] = {
    "date()", "date(\"\")", "date(2000, 2, 29)", "date(1900, 1, 1)", "date(2099, 12, 31)",
    "date(1582, 10, 15)", "date(1, 1, 1)", "date(9999, 12, 31)",
};

// Text pieces: the bytes that mean something to someone (0, 26, 255, the
// cursor mark and attribute bytes), letters and blanks.
const char* const kTexts[] = {
    "\"\"", "\"\\0\"", "\"\\26\"", "\"\\255\"", "\"a\\0b\\26c\\255\"", "\" \"", "\"Haus\"",
    "\"\\1\\2\\3\\4\"", "\"20001231\"", "\"A:\"", "\"Z\"", "\"\\13\\10\"", "\"-\"",
};

class ChunkWriter {
 public:
  explicit ChunkWriter(Reader& in, const std::vector<const bureau::host::NativeEntry*>& natives)
      : in_(in), natives_(natives) {}

  std::string Write() {
    out_ += "local V = {}\n";
    out_ += "collectgarbage('incremental', 1, 1000)\n";
    out_ += "local function G(i) return V[i] end\n";
    // A line array under an open editor, so that the editor's functions get
    // past their first checks.
    out_ += "local D = Array(51, string.rep('\\0', 90))\n";
    if (in_.Byte() & 1) out_ += "pcall(C_INIT, D, 0, 0, 24, 79, 50, 40, 0)\n";
    for (int steps = 0; !in_.empty() && steps < 48; ++steps) Step();
    return out_;
  }

 private:
  std::string Slot() { return std::to_string(1 + in_.Byte() % 8); }

  std::string Number() { return kNumbers[in_.Byte() % std::size(kNumbers)]; }

  std::string Text() {
    const std::uint8_t kind = in_.Byte();
    switch (kind % 6) {
      case 0: return "string.rep(" + std::string(kTexts[in_.Byte() % std::size(kTexts)]) + ", " +
                     std::to_string(in_.Byte() * 37) + ")";
      case 1: {
        std::string bytes;
        for (int n = in_.Byte() % 12; n > 0; --n) bytes += static_cast<char>(in_.Byte());
        return Quote(bytes);
      }
      default: return kTexts[kind % std::size(kTexts)];
    }
  }

  std::string Value(int depth) {
    const std::uint8_t kind = in_.Byte();
    switch (kind % 14) {
      case 0: case 1: case 2: return Number();
      case 3: case 4: return Text();
      case 5: return kDates[in_.Byte() % std::size(kDates)];
      case 6: return (kind & 0x80) ? "true" : "false";
      case 7: return "nil";
      case 8: return "G(" + Slot() + ")";
      case 9: return "ref(" + (depth < 3 ? Value(depth + 1) : "0") + ")";
      case 10: return "(pcall(Array, " + Number() + ") and Array(" + std::to_string(in_.Byte() % 40) + ", " +
                      (depth < 3 ? Value(depth + 1) : "nil") + "))";
      case 11: case 12: {
        if (depth >= 3) return "{}";
        std::string t = "{";
        for (int n = in_.Byte() % 5; n > 0; --n) t += Value(depth + 1) + ",";
        return t + "}";
      }
      default: return "D";
    }
  }

  // A call of the native with arguments; the devices get harmless ones.
  std::string Call() {
    const bureau::host::NativeEntry& entry = *natives_[in_.Byte() % natives_.size()];
    const std::string name = entry.name;
    std::string args;
    int count = in_.Byte() % 8;
    if (name.rfind("ASY", 0) == 0) {
      args = std::to_string(in_.Byte() % 4);
      if (count > 0) --count;
      if (count > 0) args += ",";
    } else if (name == "SCRWRITE" || name == "SCRREAD") {
      static const std::string kPaths[] = {(TempFolder() / "region").string(), TempFolder().string(), "",
                                           (TempFolder() / "no" / "such").string()};
      args = Quote(kPaths[in_.Byte() % 4]);
      if (count > 0) --count;
      if (count > 0) args += ",";
    } else if (name.rfind("C", 0) == 0 && (in_.Byte() & 1)) {
      args = "D";
      if (count > 0) args += ",";
    }
    for (int k = 0; k < count; ++k) args += (k ? "," : "") + Value(0);
    return name + "(" + args + ")";
  }

  void Step() {
    const std::uint8_t kind = in_.Byte();
    switch (kind % 12) {
      case 0: case 1: case 2: case 3:
        out_ += "do local ok, r = pcall(function() return " + Call() + " end) if ok then V[" + Slot() +
                "] = r end end\n";
        break;
      case 4:  // a by-reference argument kept for later steps
        out_ += "V[" + Slot() + "] = ref(" + Value(0) + ")\n";
        break;
      case 5:  // a value kept for later steps (may fail: Array of a bad size)
        out_ += "pcall(function() V[" + Slot() + "] = " + Value(0) + " end)\n";
        break;
      case 6:  // a finalizer that calls a native, with or without pcall
        if (kind & 0x80) out_ += "setmetatable({}, {__gc = function() " + Call() + " end})\n";
        else out_ += "setmetatable({}, {__gc = function() pcall(function() return " + Call() + " end) end})\n";
        break;
      case 7:  // a table, or a host array, that holds itself
        if (kind & 0x80) out_ += "pcall(function() local a = Array(3) a[1] = a a[2] = ref(a) V[" + Slot() + "] = a end)\n";
        else out_ += "do local t = {1, 'x'} t[3] = t V[" + Slot() + "] = t end\n";
        break;
      case 8:  // host array methods with odd positions
        out_ += "pcall(function() local a = G(" + Slot() + ") a:insert(" + Number() + ", " + Value(1) +
                ") a:remove(" + Number() + ") a:resize(" + Number() + ") end)\n";
        break;
      case 9:
        if ((kind & 0x60) == 0x60) Hostile();
        else out_ += (kind & 0x80) ? "collectgarbage()\n" : "collectgarbage('step', 0)\n";
        break;
      case 10:  // the host memory limit, tight or lifted
        if (kind & 0x80) out_ += "set_memory_limit(nil)\n";
        else out_ += "set_memory_limit(" + std::to_string(in_.Byte() * 256) + ")\n";
        break;
      default:  // a box's value replaced, the box passed on
        out_ += "pcall(function() local b = G(" + Slot() + ") b.value = " + Value(0) + " end)\n";
        break;
    }
  }

  // A userdata of some kind: the host's, a file handle, a kept value.
  std::string Userdata() {
    static const char* const kKinds[] = {"Array(2)", "ref(1)", "date(2000, 1, 1)", "io.stdout", "D",
                                         "(Document() or D)"};
    const std::uint8_t kind = in_.Byte();
    if (kind % 7 == 6) return "G(" + Slot() + ")";
    return kKinds[kind % 7];
  }

  // What the debug library lets a script do to the host's userdata, and a
  // damaged precompiled chunk.
  void Hostile() {
    static const char* const kMetamethods[] = {"__index", "__newindex", "__len", "__gc", "__eq",
                                               "__tostring", "__close", "__lt", "__le"};
    static const char* const kMetatables[] = {"bureau.array", "bureau.ref", "bureau.date", "bureau.document",
                                              "FILE*"};
    const std::uint8_t kind = in_.Byte();
    switch (kind % 5) {
      case 0:  // dressed in another type's metatable, and kept
        out_ += "pcall(function() local x = " + Userdata() + " DBG.setmetatable(x, DBG.getmetatable(" + Userdata() +
                ")) V[" + Slot() + "] = x end)\n";
        break;
      case 1:  // the metatable taken away: no finalizer runs
        out_ += "pcall(function() local x = " + Userdata() + " DBG.setmetatable(x, nil) V[" + Slot() + "] = x end)\n";
        break;
      case 2:  // a metamethod called on the wrong things
        out_ += "pcall(function() local m = DBG.getmetatable(" + Userdata() + ") m." +
                kMetamethods[in_.Byte() % std::size(kMetamethods)] + "(" + Userdata() + ", " + Value(1) + ", " +
                Value(1) + ") end)\n";
        break;
      case 3:  // a registry metatable replaced by another, or by a text
        out_ += "pcall(function() local r = DBG.getregistry() r['" +
                std::string(kMetatables[in_.Byte() % std::size(kMetatables)]) + "'] = " +
                ((kind & 0x80) ? "r['" + std::string(kMetatables[in_.Byte() % std::size(kMetatables)]) + "']"
                               : std::string("'x'")) +
                " end)\n";
        break;
      default:  // a precompiled chunk with one byte changed
        out_ += "do local s = string.dump(function(a, b) return a .. b, {a, n = #b} end) local k = " +
                std::to_string(in_.Byte()) + " % #s + 1 s = s:sub(1, k - 1) .. string.char(" +
                std::to_string(in_.Byte()) + ") .. s:sub(k + 1) pcall(function() return load(s)('x', 'y') end) end\n";
        break;
    }
  }

  Reader& in_;
  const std::vector<const bureau::host::NativeEntry*>& natives_;
  std::string out_;
};

// Lua's own memory, capped so that a runaway script fails with a Lua memory
// error instead of exhausting the process.
struct LuaMemory {
  lua_Alloc base;
  void* base_ud;
  std::size_t in_use = 0;
};
constexpr std::size_t kLuaMemoryCap = std::size_t{64} << 20;

void* CappedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
  auto& m = *static_cast<LuaMemory*>(ud);
  const std::size_t old = ptr != nullptr ? osize : 0;
  if (nsize > old && m.in_use + (nsize - old) > kLuaMemoryCap) return nullptr;
  void* p = m.base(m.base_ud, ptr, osize, nsize);
  if (p != nullptr || nsize == 0) m.in_use = (m.in_use > old ? m.in_use - old : 0) + nsize;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bureau::platform::SimulatedTickClock clock(0, 1);  // waits (window animations) end at once
  bureau::host::Runtime rt(bureau::natives::AllNatives());
  bureau::platform::Machine& machine = rt.machine();
  bureau::platform::SetTickClock(machine, &clock);
  const std::string nowhere = (TempFolder() / "no-device").string();
  bureau::platform::SetSerialTimeout(machine, std::chrono::milliseconds(0));
  for (int port = 0; port < 4; ++port) bureau::platform::SetSerialDevicePath(machine, port, nowhere);
  for (int drive = 0; drive < 26; ++drive) bureau::platform::SetDrivePath(machine, drive, nowhere);

  std::vector<const bureau::host::NativeEntry*> natives(rt.functions().entries().begin(),
                                                        rt.functions().entries().end());
  if (natives.empty()) return 0;
  Reader in(data, size);
  const std::string chunk = ChunkWriter(in, natives).Write();
  // BUREAU_SHOW_CHUNK=1 shows the script of an input, for looking into a crash.
  static const bool show = std::getenv("BUREAU_SHOW_CHUNK") != nullptr;
  if (show) std::fprintf(stderr, "%s\n", chunk.c_str());

  lua_State* L = bureau::app::NewScriptState(&rt);
  if (L == nullptr) return 0;
  // The whole debug library, which the script host keeps from its own
  // scripts, as a script saved it before loading the Lua module.
  luaL_requiref(L, "DBG", luaopen_debug, 1);
  lua_pop(L, 1);
  LuaMemory memory;
  memory.base = lua_getallocf(L, &memory.base_ud);
  memory.in_use = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024;
  lua_setallocf(L, CappedAlloc, &memory);
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=hostile") == LUA_OK) lua_pcall(L, 0, 0, 0);
  lua_close(L);
  return 0;
}
