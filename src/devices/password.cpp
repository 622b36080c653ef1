// The access-password number and the text scrambler.
#include "devices/password.h"

#include <cstring>

#include "host/checked_params.h"

namespace bureau::devices {
namespace {

// The text up to its first zero byte.
std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }


}  // namespace

// Position makes the order count: "AB" gives 1 * 65 + 2 * 66 = 197, "BA" gives 1 * 66 + 2 * 65 =
// 196.
std::int32_t PasswordNumber(std::string_view text) {
  std::uint32_t sum = 0;  // wraps as a 32-bit register does
  std::int64_t position = 1;
  for (char c : UpToZero(text)) {
    const std::int64_t product = position++ * static_cast<signed char>(c);
    // The cut comes before the addition: byte 127 at position 260 gives 33020, which is added as
    // -32516. Summing unsigned keeps the wrap at 32 bits well defined.
    sum += static_cast<std::uint32_t>(static_cast<std::int16_t>(product));
  }
  return static_cast<std::int32_t>(sum);
}

std::string ScrambleText(std::string_view text, std::string_view key) {
  key = UpToZero(key);
  const std::int64_t n = static_cast<std::int64_t>(text.size());
  std::int64_t s = kScrambleStart;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // The key "A" gives (17 + 0 + 65) % 251 = 82, so the loop over the text starts from 83.
    s = (s + static_cast<std::int64_t>(i) + static_cast<signed char>(key[i])) % kScrambleModulus;
  }
  s += 1;
  std::string out(text.size(), '\0');
  for (std::int64_t i = 0; i < n; ++i) {
    // Advances from i and n alone, never from a text byte, so a second pass repeats the same
    // values. With key "A" and one character, s becomes (83 + 0 - 1 - 1) % 251 + 1 = 82. In a long
    // text s can turn negative; the mask below then takes its low byte.
    s = (s + i - n - 1) % kScrambleModulus + 1;
    // The test for an empty key also keeps the remainder from dividing by zero.
    const char key_byte = key.empty() ? '\0' : key[static_cast<std::size_t>(i) % key.size()];
    out[i] = static_cast<char>(text[i] ^ key_byte ^ static_cast<char>(s & 0xFF));
  }
  return out;
}

void NativePwNumm(host::Runtime& rt) {
  if (!host::HasParamsOf(rt, 1, host::kParamText)) {
    host::HostReturnLogical(rt, 0);
    return;
  }
  host::HostReturnLong(rt, PasswordNumber(host::TextParam(rt, 1)));
}

void NativeXorText(host::Runtime& rt) {
  if (!host::HasParamsOf(rt, 2, host::kParamText)) {
    host::HostReturnLogical(rt, 0);
    return;
  }
  const std::string_view text = host::TextParam(rt, 1);
  const std::string scrambled = ScrambleText(text, host::TextParam(rt, 2));
  // The result is built in a host block, freed when the call ends.
  host::HostBuffer buffer = host::HostAllocBuffer(rt, text.size() + 1);
  // Copied by length, because the exclusive or can produce zero bytes inside the result.
  std::memcpy(buffer.get(), scrambled.data(), scrambled.size());
  buffer[text.size()] = 0;
  host::HostReturnText(rt, buffer.get(), text.size());
}

}  // namespace bureau::devices
