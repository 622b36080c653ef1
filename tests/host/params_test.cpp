// The parameter readers, stores and results of the host layer, exercised
// through small test-only native functions as a script would call them.
#include <array>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/checked_params.h"
#include "support/native_call.h"

namespace bureau::host {
namespace {

using testing::Arg;
using testing::CallFn;

// Returns "count:bits1,bits2,..." for its own parameters.
void TestInfo(host::Runtime& rt) {
  // Index 0 asks for the number of parameters, 1 and up for the type bits of that parameter.
  std::string out = std::to_string(HostParamInfo(rt, 0)) + ":";
  for (int n = 1; n <= HostParamInfo(rt, 0); ++n) out += std::to_string(HostParamInfo(rt, n)) + ",";
  HostReturnText(rt, out.data(), out.size());
}
void TestInt(host::Runtime& rt) { HostReturnLong(rt, HostParamInt(rt, 1)); }
void TestLong(host::Runtime& rt) { HostReturnLong(rt, HostParamLong(rt, 1)); }
void TestDouble(host::Runtime& rt) { HostReturnDouble(rt, HostParamDouble(rt, 1)); }
void TestLogical(host::Runtime& rt) { HostReturnLong(rt, HostParamLogical(rt, 1)); }
void TestDate(host::Runtime& rt) { HostReturnText(rt, HostParamDate(rt, 1), 8); }
// Upper-cases the text of parameter 1 (element parameter 2 when given) in place.
void TestUpper(host::Runtime& rt) {
  // An absent parameter reads as 0, and element 0 means the parameter itself, so one native serves
  // plain texts and array elements alike.
  const int i = HostParamInt(rt, 2);
  // This points at the text itself, so writing through it is the change. It is null when there is
  // no text to change, such as for a number or an element past the end, and the loop then does
  // nothing.
  char* p = HostParamText(rt, 1, i);
  const std::size_t len = HostParamTextLength(rt, 1, i);
  for (std::size_t k = 0; p != nullptr && k < len; ++k) p[k] = static_cast<char>(std::toupper(p[k]));
  HostReturnLogical(rt, p != nullptr);
}
// Stores the text "stored" into parameter 1 (element parameter 3 when given)
// and the number 42 into parameter 2.
void TestStore(host::Runtime& rt) {
  // The stores are separate statements, so the second is tried even when the first fails. A store
  // into a parameter passed by value still counts as made; a missing parameter or element gives
  // false.
  const bool a = HostStoreText(rt, "stored", 6, 1, HostParamInt(rt, 3));
  const bool b = HostStoreInt(rt, 42, 2);
  HostReturnLogical(rt, a && b);
}
// Resizes parameter 1 (element parameter 3 when given) to parameter 2 bytes
// and writes 'z' into its first byte; returns the length it got, -1 for none.
void TestResize(host::Runtime& rt) {
  const std::span<char> bytes = HostResizeText(rt, static_cast<std::size_t>(HostParamInt(rt, 2)), 1, HostParamInt(rt, 3));
  if (!bytes.empty()) bytes[0] = 'z';
  // A text resized to 0 bytes and a refused resize both give an empty span. Only the refused one
  // has a null data pointer, so that decides between 0 and -1.
  HostReturnLong(rt, bytes.data() != nullptr ? static_cast<std::int32_t>(bytes.size()) : -1);
}
void TestReturnDate(host::Runtime& rt) { HostReturnDate(rt, HostParamText(rt, 1)); }
void TestReturnSoundDate(host::Runtime& rt) { HostReturnSoundDate(rt, HostParamText(rt, 1)); }
void TestNothing(host::Runtime& /*rt*/) {}
// "same" when the one-look-up readers give what HasParams and the single
// readers give, else what each gave.
void TestCombinedReaders(host::Runtime& rt) {
  std::string out;
  std::array<std::int16_t, 3> ints{};
  // The values are compared only when the call was accepted. Differences are gathered in out
  // rather than ending at the first, so that one failing call names all of them.
  const bool three = IntParams(rt, ints);
  if (three != HasParams(rt, {kParamNumber, kParamNumber, kParamNumber})) out += "IntParams accepts differently; ";
  for (int n = 1; three && n <= 3; ++n) {
    if (ints[static_cast<std::size_t>(n - 1)] != HostParamInt(rt, n)) out += "IntParams reads " + std::to_string(n) + "; ";
  }
  std::int32_t day = 0;
  const bool one = LongParam(rt, day);
  if (one != HasParams(rt, {kParamNumber})) out += "LongParam accepts differently; ";
  if (one && day != HostParamLong(rt, 1)) out += "LongParam reads differently; ";
  if (out.empty()) out = "same";
  HostReturnText(rt, out.data(), out.size());
}
// Stores a text longer than a kept buffer into parameter 1.
void TestStoreLong(host::Runtime& rt) {
  // A string's capacity is at least its length, so twice the limit is sure to leave the slot with
  // more than a frame may keep.
  const std::string text(CallFrame::kKeptTextBytes * 2, 'x');
  HostStoreText(rt, text.data(), text.size(), 1);
}

// Names must differ within their first ten characters, since the look-up goes no further.
// T_NOTHING has nine and T_NOTHING0 exactly ten, which gives the look-up test a name on each side
// of that limit.
const NativeEntry kTestNatives[] = {
    {"T_INFO", TestInfo},       {"T_INT", TestInt},     {"T_LONG", TestLong},
    {"T_DOUBLE", TestDouble},   {"T_LOGICAL", TestLogical}, {"T_DATE", TestDate},
    {"T_UPPER", TestUpper},     {"T_STORE", TestStore}, {"T_RETDATE", TestReturnDate},
    {"T_NOTHING", TestNothing}, {"T_NOTHING0", TestNothing}, {"T_RETSOUND", TestReturnSoundDate},
    {"T_COMBINED", TestCombinedReaders}, {"T_STORELONG", TestStoreLong},
    {"T_RESIZE", TestResize},
};

// The natives are registered once, before the first test of the suite. Tests that use the result
// of Find without a null check rely on this.
class HostParams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::AddTestNatives(kTestNatives); }
};

TEST_F(HostParams, InfoGivesCountAndTypeBits) {
  Value by_ref = Value::Integer(1);
  const Value r = CallFn("T_INFO", {Arg("x"), Arg(5), Arg(true), testing::DateText("20000101"),
                                    Value::NewArray(2), testing::Nil(), Arg::Ref(by_ref)});
  // The bits are 1 for a text, 2 for a number, 4 for a logical, 8 for a date, 256 for an array and
  // 0 for nil. A reference adds 512 to the type it refers to, so the last number gives 2 + 512 =
  // 514.
  EXPECT_EQ(r.text(), "7:1,2,4,8,256,0,514,");
  EXPECT_EQ(CallFn("T_INFO").text(), "0:");
}

TEST_F(HostParams, NamesAreFoundInAnyCase) {
  EXPECT_NE(testing::TestRuntime().functions().Find("t_info"), nullptr);
  // The extra X falls within the first ten characters, so it counts: a longer name does not match
  // merely because it begins with a known one.
  EXPECT_EQ(testing::TestRuntime().functions().Find("T_INFOX"), nullptr);
  // Only the first ten characters count.
  EXPECT_EQ(testing::TestRuntime().functions().Find("t_nothing0xyz"), testing::TestRuntime().functions().Find("T_NOTHING0"));
  EXPECT_NE(testing::TestRuntime().functions().Find("T_NOTHING0XYZ"), nullptr);
  EXPECT_EQ(testing::TestRuntime().functions().Find("T_NOTHINX"), nullptr);
  // A native that sets no result returns nil.
  EXPECT_TRUE(CallFn("T_NOTHING").IsNil());
}

TEST_F(HostParams, NumbersReadAsTheirWidths) {
  // as_int is the 16-bit reading and as_long the 32-bit one. Fractions are cut towards zero, and
  // integers too wide keep their low bits: 70000 reads as 70000 - 65536 = 4464 in 16 bits, and
  // 4294967297, which is 2^32 + 1, as 1 in both. The real 1e300, NaN, texts, logicals and nil read
  // as 0. A date gives its day number to the long reader but 0 to the int reader.
  struct Case {
    Value in;
    std::int64_t as_int, as_long;
  } cases[] = {
      {Value::Integer(5), 5, 5},
      {Value::Real(5.9), 5, 5},
      {Value::Real(-5.9), -5, -5},
      {Value::Integer(70000), 70000 - 65536, 70000},
      {Value::Integer(-32768), -32768, -32768},
      {Value::Integer(32768), -32768, 32768},
      {Value::Integer(4294967297LL), 1, 1},
      {Value::Real(1e300), 0, 0},
      {Value::Real(std::nan("")), 0, 0},
      {Value::Text("5"), 0, 0},
      {Value::Logical(true), 0, 0},
      {Value(), 0, 0},
      {Value::OfDate(Date::FromText("20000101")), 0, 2451545},
      {Value::OfDate(Date()), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::FormatForTrace(c.in));
    EXPECT_EQ(testing::AsInt(CallFn("T_INT", {c.in})), c.as_int);
    EXPECT_EQ(testing::AsInt(CallFn("T_LONG", {c.in})), c.as_long);
  }
  EXPECT_EQ(testing::AsInt(CallFn("T_INT")), 0);  // absent
  EXPECT_EQ(CallFn("T_DOUBLE", {Arg(2.5)}).number().AsReal(), 2.5);
  // Types are not converted into each other: a text of digits is no number here, nor is the number
  // 1 a true logical further down.
  EXPECT_EQ(CallFn("T_DOUBLE", {Arg("2.5")}).number().AsReal(), 0.0);
  EXPECT_EQ(testing::AsInt(CallFn("T_LOGICAL", {Arg(true)})), 1);
  EXPECT_EQ(testing::AsInt(CallFn("T_LOGICAL", {Arg(1)})), 0);
}

TEST_F(HostParams, DatesReadAsEightCharacters) {
  EXPECT_EQ(CallFn("T_DATE", {testing::DateText("20080501")}).text(), "20080501");
  EXPECT_EQ(CallFn("T_DATE", {Value::OfDate(Date::FromDay(2451545))}).text(), "20000101");
  // An empty date and a value that is no date read alike, as eight blanks, so the caller still
  // gets its full eight characters.
  EXPECT_EQ(CallFn("T_DATE", {Value::OfDate(Date())}).text(), "        ");
  EXPECT_EQ(CallFn("T_DATE", {Arg(5)}).text(), "        ");
}

TEST_F(HostParams, ReturnedDateKeepsItsText) {
  // 29 February 1500 exists in the Julian calendar only: the text survives.
  const Value julian = CallFn("T_RETDATE", {Arg("15000229")});
  EXPECT_EQ(testing::AsDateText(julian), "15000229");
  // The day number is that of 1 March, the day after 28 February in the Gregorian calendar. Text
  // and number thus no longer name the same day as written, and the text could not be rebuilt from
  // the number.
  EXPECT_EQ(julian.date().DayNumber(), HostDayNumber(1500, 3, 1));
  const Value y2k = CallFn("T_RETDATE", {Arg("20000101")});
  EXPECT_EQ(y2k.date().DayNumber(), 2451545);
  // Blanks, zeros, a month 13 and a text that is too short: each gives an empty date with day
  // number 0 instead of an error.
  for (const char* no_date : {"        ", "00000000", "20081301", "2008"}) {
    const Value empty = CallFn("T_RETDATE", {Arg(no_date)});
    EXPECT_TRUE(empty.date().IsEmpty()) << no_date;
    EXPECT_EQ(empty.date().DayNumber(), 0) << no_date;
  }
  // Passing a returned date back in gives the same text.
  EXPECT_EQ(CallFn("T_DATE", {julian}).text(), "15000229");
}

// The unchecked setter for a sound date text gives the date the checked one
// makes, whatever the reused result held before it.
TEST_F(HostParams, SoundDateResultEqualsCheckedOne) {
  Runtime& rt = testing::TestRuntime();
  const NativeFunction sound = rt.functions().Find("T_RETSOUND")->function;
  const NativeFunction echo = rt.functions().Find("T_LONG")->function;
  // The values a reused result may hold: a date made from a day number, one made from a text, a
  // text, a number and nil. A field that the setter forgot to write would keep something of these.
  const Value earlier[] = {Value::OfDate(Date::FromDay(2451545)), Value::OfDate(Date::FromText("15000229")),
                           Value::Text("20000101"), Value::Integer(7), Value()};
  for (const char* text : {"15000229", "20000101", "99991231", "00010101"}) {
    for (const Value& before : earlier) {
      CallFrame frame;
      frame.ResultToSet() = before;
      frame.AddValue(Value::Text(text));
      const Value& got = CallNativeInPlace(rt, sound, frame);
      const Date want = CallFn("T_RETDATE", {Arg(text)}).date();
      ASSERT_TRUE(got.IsDate()) << text;
      // The stored fields are compared as well as DayNumber(), so that a leftover in one of them
      // shows even where the day number comes out alike.
      EXPECT_EQ(got.date().text, want.text) << text;
      EXPECT_EQ(got.date().has_text, want.has_text) << text;
      EXPECT_EQ(got.date().day, want.day) << text;
      EXPECT_EQ(got.date().DayNumber(), want.DayNumber()) << text;
      frame.Clear();
      // The result goes back in as a parameter, to show that a native reads the same day number
      // from it as the date itself gives.
      frame.AddValue(got);
      EXPECT_EQ(testing::AsInt(CallNativeInPlace(rt, echo, frame)), want.DayNumber()) << text;
    }
  }
}

// IntParams and LongParam read the call once; they must accept and read
// exactly what HasParams and the single readers do.
TEST_F(HostParams, OneLookUpReadersMatchTheSingleReaders) {
  Value by_ref = Value::Integer(70000);
  // The calls cover no parameters, fractions, NaN, references, wrong types, a nil in the middle
  // and one parameter too many. 4e9 is beyond a signed 32-bit number, and 70000 and 70001 are
  // beyond 16 bits, so both ways of reading must also agree on what they make of numbers that do
  // not fit.
  const std::vector<std::vector<Arg>> calls = {
      {},
      {Arg(2451545)},
      {Arg(-1.9)},
      {Arg(4e9)},
      {Arg(std::nan(""))},
      {Arg::Ref(by_ref)},
      {Arg("2451545")},
      {testing::DateText("20000101")},
      {Arg(1), Arg(2), Arg(2000)},
      {Arg(31.7), Arg(-12), Arg(70001)},
      {Arg(1), Arg::Ref(by_ref), Arg(1e300)},
      {Arg(1), Arg(2), Arg("2000")},
      {Arg(1), testing::Nil(), Arg(2000)},
      {Arg(1), Arg(2), Arg(3), Arg(4)},
  };
  Runtime& rt = testing::TestRuntime();
  const NativeFunction combined = rt.functions().Find("T_COMBINED")->function;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    CallFrame frame;
    for (const Arg& a : calls[k]) {
      // An Arg holds either a pointer to the caller's value or a value of its own; a null ref
      // marks the second kind.
      if (a.ref != nullptr) frame.AddReference(a.ref);
      else frame.AddValue(a.value);
    }
    EXPECT_EQ(CallNativeInPlace(rt, combined, frame).text(), "same") << "call " << k;
  }
}

// A reused frame lets go of arrays and of texts too large to keep, however
// its parameters were added and whatever the native stored into them.
TEST_F(HostParams, ClearLetsGoOfWhatTheParametersHeld) {
  Runtime& rt = testing::TestRuntime();
  const NativeFunction store_long = rt.functions().Find("T_STORELONG")->function;
  const NativeFunction nothing = rt.functions().Find("T_NOTHING")->function;
  // This variable holds one reference itself, so a use_count of 1 after Clear means that the frame
  // has let go of its own.
  const Value array = Value::NewArray(1);
  CallFrame frame;
  // The lambda looks at what a slot still holds when it is handed out. It takes a slot each time,
  // so it needs a Clear before it to get the first one, and the next step starts with a Clear
  // again. Capacity is checked rather than length, since a shortened text can still own a large
  // buffer.
  const auto first_slot_is_lean = [&frame] {
    const Value& slot = frame.AddSlot();
    return !slot.IsArray() && !(slot.IsText() && slot.text().capacity() > CallFrame::kKeptTextBytes);
  };
  for (int round = 0; round < 2; ++round) {  // the second round reuses the slots
    frame.Clear();
    // The parameter goes in as an integer, but the native leaves a long text in its slot. Clear
    // therefore cannot judge what to release by how a parameter was added.
    frame.AddInteger(1);
    CallNativeInPlace(rt, store_long, frame);
    frame.Clear();
    EXPECT_TRUE(first_slot_is_lean()) << "a long text stored into an integer's slot";

    frame.Clear();
    frame.AddValue(array);
    frame.AddInteger(2);
    CallNativeInPlace(rt, nothing, frame);
    frame.Clear();
    EXPECT_EQ(array.array().use_count(), 1) << "an array passed by value";
    // An integer now takes the slot that held the array in the call before.
    frame.AddInteger(3);
    CallNativeInPlace(rt, nothing, frame);
    frame.Clear();
    EXPECT_TRUE(first_slot_is_lean()) << "after a call of integers only";
  }
}

TEST_F(HostParams, StoresReachReferencesNotCopies) {
  Value text = Value::Text("old");
  Value number = Value::Integer(1);
  EXPECT_TRUE(CallFn("T_STORE", {Arg::Ref(text), Arg::Ref(number)}).logical());
  EXPECT_EQ(text.text(), "stored");
  EXPECT_EQ(testing::AsInt(number), 42);

  Value kept = Value::Text("old");
  // The store lands in the copy that the call made of kept, so the caller's text must stay as it
  // was.
  CallFn("T_STORE", {kept, Arg(1)});
  EXPECT_EQ(kept.text(), "old");
  EXPECT_TRUE(testing::IsFalse(CallFn("T_STORE", {Arg("x")})));  // no parameter 2
}

TEST_F(HostParams, ResizedTextsKeepTheirStartAndFillWithNul) {
  // Each value is passed by reference, resized to length bytes and then given a 'z' in front:
  // "abcdef" cut to 3 is "abc" and ends as "zbc", while "ab" grown to 5 gains three NULs. A number
  // turns into a text and leaves nothing of itself behind. Length 0 has no first byte, so no 'z'
  // is written.
  struct Case {
    Value before;
    int length;
    std::string after;
  } cases[] = {
      {Value::Text("abcdef"), 3, "zbc"},
      {Value::Text("ab"), 5, std::string("zb\0\0\0", 5)},
      {Value::Text("abc"), 3, "zbc"},
      {Value::Integer(7), 2, std::string("z\0", 2)},
      {Value(), 0, ""},
  };
  for (Case& c : cases) {
    EXPECT_EQ(testing::AsInt(CallFn("T_RESIZE", {Arg::Ref(c.before), Arg(c.length)})), c.length);
    ASSERT_TRUE(c.before.IsText());
    EXPECT_EQ(c.before.text(), c.after);
  }
  Value lines = Value::NewArray(2);
  EXPECT_EQ(testing::AsInt(CallFn("T_RESIZE", {lines, Arg(4), Arg(2)})), 4);
  // Natives count elements from 1 and items counts from 0, so element 2 is items[1].
  EXPECT_EQ(lines.array()->items[1].text(), std::string("z\0\0\0", 4));
  EXPECT_EQ(testing::AsInt(CallFn("T_RESIZE", {lines, Arg(4), Arg(3)})), -1) << "no element 3";
  // The refused resize must not have made the array longer to reach element 3.
  EXPECT_EQ(lines.array()->items.size(), 2u);
}

TEST_F(HostParams, ArrayElementsChangeForTheCaller) {
  Value lines = Value::NewArray(3);
  lines.array()->items[1] = Value::Text("second");
  // Arrays are shared even when passed by value.
  EXPECT_TRUE(CallFn("T_STORE", {lines, Arg(0), Arg(3)}).logical());
  // Only the element matters here: the plain 0 passed as parameter 2 merely gives T_STORE a place
  // for its number.
  EXPECT_EQ(lines.array()->items[2].text(), "stored");
  EXPECT_TRUE(CallFn("T_UPPER", {lines, Arg(2)}).logical());
  EXPECT_EQ(lines.array()->items[1].text(), "SECOND");
  // Element 4 does not exist: nothing is stored, nothing is read.
  EXPECT_TRUE(testing::IsFalse(CallFn("T_STORE", {lines, Arg(0), Arg(4)})));
  EXPECT_TRUE(testing::IsFalse(CallFn("T_UPPER", {lines, Arg(4)})));
  EXPECT_EQ(lines.array()->items.size(), 3u);
}

TEST_F(HostParams, InPlaceChangesReachOnlyReferences) {
  // The NUL in the middle shows that the length ends the loop and not a terminator: the 'b' behind
  // it must change too.
  Value text = Value::Text(std::string("a\0b", 3));
  EXPECT_TRUE(CallFn("T_UPPER", {Arg::Ref(text)}).logical());
  EXPECT_EQ(text.text(), std::string("A\0B", 3));
  Value copy = Value::Text("abc");
  CallFn("T_UPPER", {copy});
  EXPECT_EQ(copy.text(), "abc");
  EXPECT_TRUE(testing::IsFalse(CallFn("T_UPPER", {Arg(5)})));
}

}  // namespace
}  // namespace bureau::host
