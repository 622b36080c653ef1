// An outside program that uses the installed library: two runtimes, native
// functions called by name on each, an editor opened in the first only.
// Prints one line per step for the install test to compare.
#include <cstdio>
#include <optional>
#include <string>

#include "host/caller.h"
#include "host/runtime.h"
#include "host/value.h"
#include "natives/natives.h"

namespace {

using bureau::host::Value;

// The number a native gave back; "none" for no function of that name, "-"
// for a result that is no number.
std::string Show(const std::optional<Value>& v) {
  if (!v) return "none";
  if (!v->IsNumber()) return "-";
  const auto& n = v->number();
  return n.is_integer ? std::to_string(n.integer) : std::to_string(n.real);
}

}  // namespace

int main() {
  bureau::host::Runtime first(bureau::natives::AllNatives());
  bureau::host::Runtime second(bureau::natives::AllNatives());
  bureau::host::Caller one(first), two(second);

  std::printf("JUL_DATUM %s %s\n", Show(one.Call("JUL_DATUM", 1, 1, 2000)).c_str(),
              Show(two.Call("JUL_DATUM", 2, 1, 2000)).c_str());

  // A document of 10 lines at text width 40: every line stored with
  // (40 + 5) x 2 bytes, blank ones all zero.
  const int width = 40, capacity = 10;
  Value doc = Value::NewArray(capacity + 1);
  for (Value& line : doc.array()->items) line = Value::Text(std::string((width + 5) * 2, '\0'));
  std::printf("C_INIT %s\n", Show(one.Call("C_INIT", doc, 2, 5, 10, 46, capacity, width, 1)).c_str());

  // The text width: 40 where the editor is open, -1 (no editor) in the other.
  std::printf("C_GET_GLOB %s %s\n", Show(one.Call("C_GET_GLOB", 5)).c_str(), Show(two.Call("C_GET_GLOB", 5)).c_str());
  std::printf("NO_SUCH %s\n", Show(one.Call("NO_SUCH")).c_str());
  return 0;
}
