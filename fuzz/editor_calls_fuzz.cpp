// Drives the editor's native functions with arbitrary parameters, as a
// careless script might: nonsense line numbers, columns, widths, codes and
// texts. Whatever is passed, no function may read or write outside a buffer,
// loop forever or crash.
//
// The input is a program: each step takes one byte choosing a function and
// as many further bytes as its parameters need.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/call_frame.h"
#include "host/caller.h"
#include "natives/natives.h"
#include "host/function_table.h"
#include "host/host.h"
#include "host/value.h"

namespace {

using bureau::host::Value;

// Parameter patterns: A the line array by reference, i a 16-bit number,
// s a small number (-3 .. 12, the range most codes live in), t a short text,
// r a text buffer by reference.
struct Step {
  const char* name;
  const char* params;
};

constexpr Step kSteps[] = {
    {"C_INSERT", "sA"},     {"C_INSERT", "iA"},    {"C_OVERSTRI", "sA"},  {"C_MOVE_CUR", "As"},
    {"C_MOVE_CUR", "Ai"},   {"C_SET_CURS", "Aii"}, {"C_FIND_CUR", "A"},   {"C_SHOW_TEX", "A"},
    {"C_CHECK_CU", ""},     {"C_HIDE_CUR", "A"},   {"C_SET_TAB", "Asi"},  {"C_GET_KEY", "Ai"},
    {"C_GET_BOPA", "Ai"},   {"C_GET_EOPA", "Ai"},  {"C_GET_LO_C", "Ai"},  {"C_GET_LO_A", "Ai"},
    {"C_SET_OUTV", "i"},    {"C_SET_OUTB", "i"},   {"C_SET_TEXT", "s"},   {"SET_T_WIDT", "i"},
    {"C_SET_FORM", "Aiii"}, {"C_SET_BLOC", "i"},   {"CW_INS_MOD", ""},    {"C_GET_GLOB", "s"},
    {"C_FORM_L_S", "A"},    {"C_FORM_L_F", "A"},   {"C_FORM_L_N", "Ai"},  {"C_FORM_L_L", "Ai"},
    {"C_FORM_TEX", "Ai"},   {"C_FORM_LOT", "Aii"}, {"C_NEW_ATTR", "Aiiii"}, {"C_NEW_FORF", "A"},
    {"C_NEW_FORN", "Asi"},  {"C_OLD_FORM", "Ai"},  {"C_MARK", "As"},      {"C_MARK", "Ai"},
    {"C_SHOW_MAR", "A"},    {"CW_MARK_PO", "rrrr"}, {"C_FIND_TEX", "Atss"}, {"C_COPY_BLO", "Ar"},
    {"C_MOVE_B_F", "Arii"}, {"C_MOVE_B_N", "Ari"}, {"C_DELETE", "A"},     {"C_COPY_INS", "t"},
    {"C_COPY_EXC", "Ati"},  {"C_GET_LOVA", "t"},   {"C_GET_LOVC", "t"},   {"C_SAVE_CW", "Ari"},
    {"C_SAVE_ASC", "Ari"},  {"C_LOAD_CW", "Ati"},  {"C_LOAD_ASC", "Ati"}, {"C_LOAD_INI", "A"},
    {"CW_PRN_STA", "Aii"},  {"C_PRN_COPY", "Ar"},  {"C_SET_COLO", "iiiiii"},
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int Int16() { return static_cast<std::int16_t>(Byte() | Byte() << 8); }
  int Small() { return Byte() % 16 - 3; }
  std::string Text() {
    const std::size_t len = Byte() % 24;
    std::string t;
    for (std::size_t k = 0; k < len; ++k) t += static_cast<char>(Byte());
    return t;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void Call(bureau::host::Runtime& rt, const char* name, bureau::host::CallFrame& frame) {
  try {
    bureau::host::CallByName(rt, name, frame);  // nothing when not in this build
  } catch (const bureau::host::HostRuntimeError&) {
    // A run-time error (memory) is a legal outcome.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const int width = 1 + in.Byte() % 254;
  const int capacity = 40;
  const std::string blank(static_cast<std::size_t>((width + 5) * 2), '\0');
  Value lines = Value::NewArray(capacity + 1);
  for (Value& v : lines.array()->items) v = Value::Text(blank);
  Value refs[4];

  bureau::host::Runtime rt(bureau::natives::AllNatives());
  bureau::host::Caller natives(rt);
  natives.Call("C_INIT", &lines, 2, 5, 20, 70, capacity, width, 1);

  bureau::host::CallFrame frame;

  for (int steps = 0; !in.empty() && steps < 400; ++steps) {
    const Step& step = kSteps[in.Byte() % (sizeof kSteps / sizeof kSteps[0])];
    frame.Clear();
    int ref = 0;
    for (const char* p = step.params; *p != '\0'; ++p) {
      switch (*p) {
        case 'A': frame.AddReference(&lines); break;
        case 'i': frame.AddValue(Value::Integer(in.Int16())); break;
        case 's': frame.AddValue(Value::Integer(in.Small())); break;
        case 't': frame.AddValue(Value::Text(in.Text())); break;
        case 'r':
          refs[ref] = Value::Text(std::string(in.Byte() % 2 ? 4097 : in.Byte(), ' '));
          frame.AddReference(&refs[ref]);
          ref = (ref + 1) % 4;
          break;
      }
    }
    Call(rt, step.name, frame);
  }
  natives.Call("C_CLOSE");
  return 0;
}
