// The access-password number and a text scrambler.
#ifndef BUREAU_DEVICES_PASSWORD_H_
#define BUREAU_DEVICES_PASSWORD_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/function_table.h"

namespace bureau::devices {

// Returns the password number of a text: the sum over the characters up to
// the first zero byte of position (from 1) times the byte taken as a signed
// 8-bit value (umlauts count negative), each product cut to 16 bits; the sum
// wraps at 32 bits. Not unique, and case-sensitive.
std::int32_t PasswordNumber(std::string_view text);

// The scrambler's fixed start value and modulus.
inline constexpr int kScrambleStart = 17;
inline constexpr int kScrambleModulus = 251;

// Returns the text combined by exclusive or with the key bytes, taken in turn
// (the key ends at its first zero byte; an empty key contributes nothing),
// and with a running value that depends only on the key and the text's
// length. Applying it twice with the same key gives the text back. This is a
// scrambler that hides a text from a casual look, not encryption: anyone with
// the result and a little patience recovers the text.
std::string ScrambleText(std::string_view text, std::string_view key);

// Script entry points.
void NativePwNumm(host::Runtime& rt);   // password number of a text
void NativeXorText(host::Runtime& rt);  // text scrambled with a key

}  // namespace bureau::devices

#endif  // BUREAU_DEVICES_PASSWORD_H_
