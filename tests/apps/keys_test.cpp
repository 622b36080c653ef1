// The key notation: recorded streams, names, keyboard codes, and what the
// terminal library reports.
#include "terminal/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bureau::app {
namespace {

// Checks the key notation from both ends: recorded text parsed into Key values, and what a
// terminal reports turned into the same keys. The tests meet in a key's text, which is a code page
// 437 character or a name in angle brackets, and in its numeric code. Texts drops the codes so
// that a whole parsed stream compares with a plain list of strings; the codes have tests of their
// own.
std::vector<std::string> Texts(const std::vector<Key>& keys) {
  std::vector<std::string> out;
  for (const Key& k : keys) out.push_back(k.text);
  return out;
}

TEST(KeyStream, ParsesTextNamesAndEscapes) {
  struct Case {
    std::string stream;
    std::vector<std::string> keys;
  };
  // A doubled '<' types one '<', while a '>' outside a name is an ordinary character, so a<<b>
  // makes four keys. Text comes in as UTF-8 and is kept as code page 437: the two bytes of an a
  // umlaut become 0x84. Names match in any case and come back in one spelling.
  const Case cases[] = {
      {"Hallo<Enter><Ctrl-B>", {"H", "a", "l", "l", "o", "<Enter>", "<Ctrl-B>"}},
      {"a<<b>", {"a", "<", "b", ">"}},
      {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\x84", {"\x84", "\x94", "\x81", "\xe1", "\x8e"}},
      {"<ctrl-b><f10><PGDN><shift-up>", {"<Ctrl-B>", "<F10>", "<PgDn>", "<Shift-Up>"}},
      {"a\r\nb\n", {"a", "b"}},  // line breaks only spread a stream over lines
      {"\t<Tab>", {"<Tab>", "<Tab>"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<Key> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyStream(c.stream, keys, error)) << c.stream << ": " << error;
    EXPECT_EQ(Texts(keys), c.keys) << c.stream;
  }
}

TEST(KeyStream, RefusesWhatNoKeyTypes) {
  struct Case {
    std::string stream, error;
  };
  const Case cases[] = {
      {"ab<Foo>", "line 1: unknown key <Foo>"},
      {"x\n<Enter", "line 2: '<' without its '>'"},
      {"a<b<Enter>", "'<' without its '>'"},
      {"\xe2\x82\xac", "code page 437 lacks"},  // the euro sign
      {"\x01", "control character"},
      {"\xff", "not UTF-8"},
  };
  for (const Case& c : cases) {
    std::vector<Key> keys;
    std::string error;
    EXPECT_FALSE(ParseKeyStream(c.stream, keys, error)) << c.stream;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.stream << " gave: " << error;
  }
}

TEST(KeyCodes, AreThoseOfTheOldKeyboard) {
  struct Case {
    std::string key;
    int code;
  };
  // Shift-Up shares 328 with Up, so the code alone cannot tell them apart; only the text does. An
  // unknown name gives 0.
  const Case cases[] = {{"a", 97},         {"\x84", 132},        {"<Enter>", 13},      {"<Esc>", 27},
                        {"<Tab>", 9},      {"<Backspace>", 8},   {"<Ctrl-A>", 1},      {"<Ctrl-Z>", 26},
                        {"<F1>", 315},     {"<F10>", 324},       {"<Up>", 328},        {"<Down>", 336},
                        {"<Left>", 331},   {"<Right>", 333},     {"<Home>", 327},      {"<End>", 335},
                        {"<PgUp>", 329},   {"<PgDn>", 337},      {"<Ins>", 338},       {"<Del>", 339},
                        {"<Alt-X>", 301},  {"<Alt-A>", 286},     {"<Shift-Up>", 328},  {"<Ctrl-Left>", 371},
                        {"<Shift-F1>", 340}, {"<Nothing>", 0}};
  for (const Case& c : cases) EXPECT_EQ(KeyCode(c.key), c.code) << c.key;
}

TEST(KeyCodes, EveryNameParsesToItselfWithItsCode) {
  std::vector<std::string> names = {"Enter", "Esc", "Tab", "Backspace", "Shift-Tab", "F11", "F12"};
  for (const char* base : {"Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del"}) {
    for (const char* mod : {"", "Shift-", "Ctrl-", "Alt-"}) names.push_back(std::string(mod) + base);
  }
  for (int k = 1; k <= 10; ++k) {
    for (const char* mod : {"", "Shift-", "Ctrl-", "Alt-"}) names.push_back(mod + ("F" + std::to_string(k)));
  }
  for (char c = 'A'; c <= 'Z'; ++c) {
    names.push_back(std::string("Ctrl-") + c);
    names.push_back(std::string("Alt-") + c);
  }
  // The names are already in the spelling the parser gives back, so the text must return
  // unchanged.
  for (const std::string& name : names) {
    std::vector<Key> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyStream("<" + name + ">", keys, error)) << name;
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].text, "<" + name + ">");
    EXPECT_EQ(keys[0].code, KeyCode(keys[0].text)) << name;
    // KeyCode answers 0 for an unknown name, so a 0 here would mean a key that parses but has no
    // code.
    EXPECT_NE(keys[0].code, 0) << name;
  }
}

TEST(TerminalKeys, DecodeToTheNotation) {
  struct Case {
    std::string name, key;
  };
  // Function key numbers past 12 are the shifted ones: 14 is 12 + 2, hence Shift-F2. In names like
  // kLFT5 the last digit is the modifier: 2 for Shift, 3 for Alt, 5 for Ctrl. The 6 of kUP6 gives
  // no key, nor does a number that cannot be read.
  const Case cases[] = {{"KEY_UP", "<Up>"},        {"KEY_NPAGE", "<PgDn>"},      {"KEY_IC", "<Ins>"},
                        {"KEY_DC", "<Del>"},       {"KEY_BACKSPACE", "<Backspace>"}, {"KEY_F(1)", "<F1>"},
                        {"KEY_F(10)", "<F10>"},    {"KEY_F(14)", "<Shift-F2>"}, {"KEY_SR", "<Shift-Up>"},
                        {"KEY_SLEFT", "<Shift-Left>"}, {"kLFT5", "<Ctrl-Left>"}, {"kHOM5", "<Ctrl-Home>"},
                        {"kUP3", "<Alt-Up>"},      {"kDN2", "<Shift-Down>"},    {"KEY_BTAB", "<Shift-Tab>"},
                        {"KEY_MOUSE", ""},         {"kUP6", ""},                {"KEY_F(x)", ""}};
  for (const Case& c : cases) {
    const std::optional<Key> key = KeyFromTerminalName(c.name);
    EXPECT_EQ(key ? key->text : "", c.key) << c.name;
  }
}

TEST(TerminalKeys, CharactersBecomeCodePage437OrNames) {
  struct Case {
    char32_t c;
    std::string key;
  };
  // Codes 10 and 13 both become Enter and 27 becomes Esc, before the rule that makes 2 into Ctrl-B
  // applies. An empty key stands for no result.
  const Case cases[] = {{U'a', "a"},        {U'\u00e4', "\x84"}, {U'\u00df', "\xe1"},     {U'\u2591', "\xb0"},
                        {13, "<Enter>"},    {10, "<Enter>"},     {127, "<Backspace>"},   {27, "<Esc>"},
                        {2, "<Ctrl-B>"},    {U'\u20ac', ""},     {0, ""},                 {31, ""}};
  for (const Case& c : cases) {
    const std::optional<Key> key = KeyFromCodePoint(c.c);
    EXPECT_EQ(key ? key->text : "", c.key) << static_cast<unsigned>(c.c);
  }
  // The name carries the capital letter whichever case was typed; a digit gives no key.
  EXPECT_EQ(AltKey(U'x')->text, "<Alt-X>");
  EXPECT_EQ(AltKey(U'Q')->code, 256 + 16);
  EXPECT_FALSE(AltKey(U'1'));
}

}  // namespace
}  // namespace bureau::app
