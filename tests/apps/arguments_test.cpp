// Command-line words to values, values to printed results, batch word splits.
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include "support/native_call.h"

namespace bureau::app {
namespace {

using host::Value;

// Each word is parsed and printed back with its type letter, which tells the number 5 (N:5) from
// the text 5 (C:5). The prefix s: forces text, and d: alone gives an empty date. A word that only
// resembles a number or date, such as 5a or 2008-5-1 without its zeros, stays text.
TEST(Arguments, WordsBecomeTypedValues) {
  struct Case {
    const char* word;
    const char* typed;  // the value printed back with its type
  } cases[] = {
      {"5", "N:5"},
      {"-1", "N:-1"},
      {"5.9", "N:5.9"},
      {"-0.5", "N:-0.5"},
      {".5", "N:0.5"},
      {"99999999999999999999", "N:1e+20"},
      {".T.", "L:.T."},
      {".f.", "L:.F."},
      {"2008-05-01", "D:2008-05-01"},
      {"1500-02-29", "D:1500-02-29"},  // Julian leap day: the text is kept
      {"d:", "D:"},
      {"s:5", "C:5"},
      {"s:", "C:"},
      {"nil", "NIL"},
      {"hello", "C:hello"},
      {"5a", "C:5a"},
      {"-", "C:-"},
      {"Mariä", "C:Mariä"},
      {"2008-5-1", "C:2008-5-1"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto v = ParseArgument(c.word, error);
    ASSERT_TRUE(v.has_value()) << c.word << ": " << error;
    EXPECT_EQ(FormatValue(*v, true), c.typed) << c.word;
  }
}

// The command line brings UTF-8, where ß takes two bytes; the value holds the single byte E1.
// Printing converts the other way, from 84 to ä.
TEST(Arguments, TextsAreCodePage437) {
  std::string error;
  const auto v = ParseArgument("Buß", error);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->text(), "Bu\xE1");
  EXPECT_EQ(FormatValue(Value::Text("Mari\x84"), false), "Mariä");
}

TEST(Arguments, MalformedWordsAreRefusedWithAReason) {
  // A word with the full date shape but month 13, month 0 or day 32 is an error and does not fall
  // back to text. The last two are broken UTF-8: bytes that never occur in it, and a lead byte
  // with nothing after it.
  for (const char* word : {"2008-13-01", "2008-02-32", "2008-00-10", "s:\xFF\xFE", "\xC3"}) {
    std::string error;
    EXPECT_FALSE(ParseArgument(word, error).has_value()) << word;
    EXPECT_FALSE(error.empty()) << word;
  }
}

// Reals print with no more digits than they need, so 3.0 becomes 3. Day 2451545 is the Julian day
// number of 2000-01-01. An array slot that was never set prints as NIL, while an empty value
// without its type prints as nothing.
TEST(Arguments, FormatsEveryKind) {
  EXPECT_EQ(FormatValue(Value::Integer(5), false), "5");
  EXPECT_EQ(FormatValue(Value::Real(0.1), true), "N:0.1");
  EXPECT_EQ(FormatValue(Value::Real(3.0), true), "N:3");
  EXPECT_EQ(FormatValue(Value::Real(3.141592653589793), true), "N:3.141592653589793");
  EXPECT_EQ(FormatValue(Value(), false), "");
  EXPECT_EQ(FormatValue(Value::OfDate(host::Date::FromDay(2451545)), true), "D:2000-01-01");
  EXPECT_EQ(FormatValue(Value::OfDate(host::Date()), true), "D:");
  Value a = Value::NewArray(2);
  a.array()->items[0] = Value::Integer(1);
  EXPECT_EQ(FormatValue(a, true), "A:{N:1, NIL}");
}

// Quotes group characters but do not end a word, so s:'5 6' is the one word s:5 6. A quoted empty
// string still counts as a word, whereas an empty line succeeds with none.
TEST(Arguments, SplitsBatchLinesLikeAShell) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"JDTOD 2451545", {"JDTOD", "2451545"}},
      {"  F   a  ", {"F", "a"}},
      {"F 'a b' \"c d\"", {"F", "a b", "c d"}},
      {"F \"say \\\"hi\\\"\"", {"F", "say \"hi\""}},
      {"F a\\ b", {"F", "a b"}},
      {"F ''", {"F", ""}},
      {"F s:'5 6'", {"F", "s:5 6"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    std::string error;
    ASSERT_TRUE(SplitWords(c.line, words, error)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
  std::vector<std::string> words;
  std::string error;
  // A quote still open at the end of the line fails the split, for either kind of quote.
  EXPECT_FALSE(SplitWords("F 'open", words, error));
  EXPECT_FALSE(SplitWords("F \"open", words, error));
}

}  // namespace
}  // namespace bureau::app
