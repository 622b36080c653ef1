// PWNUMM and XORTEXT.
#include "devices/password.h"

#include <random>
#include <string>

#include "support/native_call.h"

namespace bureau::devices {
namespace {

using namespace std::string_literals;
using testing::CallFn;
using testing::Text;

TEST(PwNumm, PositionWeightedSignedSum) {
  const struct { std::string text; std::int64_t number; } cases[] = {
      {"abc", 590},
      {"cba", 586},
      {"", 0},
      {"\x84", -124},          // umlauts count negative
      {"ab\0c"s, 1 * 97 + 2 * 98},  // ends at the first zero byte
      {std::string(259, '\x7f'), 4210554},  // 259 x 127 = 32893 is cut to 16 bits
      {std::string(300, '\x80'), -2895616},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::AsInt(CallFn("PWNUMM", {Text(c.text)})), c.number);
}

TEST(PwNumm, WrongParameterListsGiveFalse) {
  EXPECT_TRUE(testing::IsFalse(CallFn("PWNUMM", {5})));
  EXPECT_TRUE(testing::IsFalse(CallFn("PWNUMM")));
  EXPECT_TRUE(testing::IsFalse(CallFn("PWNUMM", {"a", "b"})));
}

// The running value and key cycle worked through by hand for a short text.
TEST(XorText, FixedExample) {
  EXPECT_EQ(CallFn("XORTEXT", {"Geheim", "Schl\x81ssel"}).text(), "\x15\xfa\xf8\xfc\x1b\xec");
  EXPECT_EQ(CallFn("XORTEXT", {"AAAA", ""}).text(), "OJHI");  // an empty key adds nothing
}

// Scrambling twice with the same key gives the text back, for any bytes.
TEST(XorText, IsItsOwnInverse) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string text(random() % 40, '\0'), key(random() % 12, '\0');
    for (char& c : text) c = static_cast<char>(random());
    for (char& c : key) c = static_cast<char>(random());
    const host::Value once = CallFn("XORTEXT", {Text(text), Text(key)});
    ASSERT_EQ(once.text().size(), text.size());
    ASSERT_EQ(CallFn("XORTEXT", {once, Text(key)}).text(), text);
  }
}

TEST(XorText, KeyBytesAreTakenInTurn) {
  // Two keys with the same first byte scramble differently.
  EXPECT_NE(ScrambleText("aaaaaaaa", "xy"), ScrambleText("aaaaaaaa", "xz"));
  // The key ends at its first zero byte.
  EXPECT_EQ(ScrambleText("aaaaaaaa", "xy\0zz"s), ScrambleText("aaaaaaaa", "xy"));
}

TEST(XorText, WrongParametersAndShortMemory) {
  EXPECT_TRUE(testing::IsFalse(CallFn("XORTEXT", {"text"})));
  EXPECT_TRUE(testing::IsFalse(CallFn("XORTEXT", {"text", 5})));
  host::HostSetMemoryLimit(testing::TestRuntime(), 0);
  try {
    CallFn("XORTEXT", {"text", "key"});
    ADD_FAILURE() << "no memory error";
  } catch (const host::HostRuntimeError& e) {
    EXPECT_EQ(e.code(), host::kErrorMemory);
  }
  host::HostSetMemoryLimit(testing::TestRuntime(), std::nullopt);
  EXPECT_EQ(host::HostBlocksInUse(testing::TestRuntime()), 0u);
}

}  // namespace
}  // namespace bureau::devices
