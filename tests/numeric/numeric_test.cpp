// PI, FAKLT and the trigonometric family.
#include "numeric/numeric.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "support/native_call.h"

namespace bureau::numeric {
namespace {

using testing::CallFn;
using testing::Text;

double AsDouble(const host::Value& v) {
  if (!v.IsNumber()) {
    ADD_FAILURE() << "result is not a number";
    return 0;
  }
  return v.number().AsReal();
}

constexpr double kArcTolerance = 2e-11;

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(Pi, IsTheDoubleNearestPiWhateverIsPassed) {
  EXPECT_EQ(Bits(AsDouble(CallFn("PI"))), 0x400921FB54442D18u);
  EXPECT_EQ(Bits(AsDouble(CallFn("PI", {1, 2}))), 0x400921FB54442D18u);
}

TEST(Faklt, SmallValuesAndTruncation) {
  const struct { testing::Arg n; double result; } cases[] = {
      {0, 1.0}, {1, 1.0}, {-5, 1.0}, {5, 120.0}, {5.9, 120.0},
      {20, 2432902008176640000.0}, {22, 1124000727777607680000.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsDouble(CallFn("FAKLT", {c.n})), c.result) << testing::FormatForTrace(c.n.value);
  }
}

// Above 22! the products round; multiplying from the largest factor down
// gives these bit patterns, which the other order would not (25! would end
// in ...21, 170! in ...35).
TEST(Faklt, LastBitsFollowTheDescendingProduct) {
  EXPECT_EQ(Bits(Factorial(25)), 0x4529a940c33f6120u);
  EXPECT_EQ(Bits(Factorial(30)), 0x46aa27ec6e1f2d0eu);
  EXPECT_EQ(Bits(Factorial(100)), 0x60bb30964ec395deu);
  EXPECT_EQ(Bits(AsDouble(CallFn("FAKLT", {170}))), 0x7fa4ab786441863du);
}

TEST(Faklt, BeyondTheDoubleRangeIsInfinity) {
  EXPECT_TRUE(std::isinf(Factorial(171)));
  EXPECT_TRUE(std::isinf(AsDouble(CallFn("FAKLT", {32767}))));
}

TEST(Faklt, WrongParameterListsGiveFalse) {
  EXPECT_TRUE(testing::IsFalse(CallFn("FAKLT")));
  EXPECT_TRUE(testing::IsFalse(CallFn("FAKLT", {Text("5")})));
  EXPECT_TRUE(testing::IsFalse(CallFn("FAKLT", {5, 5})));
}

// The series agree with the mathematics library across many periods, also
// far below -2 pi where the arguments are reduced like those above 2 pi.
TEST(Trigonometry, SeriesAgreeWithTheLibraryAcrossPeriods) {
  for (double x = -200.0; x <= 200.0; x += 0.0137) {
    // The reduction by 2 pi costs a few ulps of the argument's size.
    const double tolerance = 1e-13 * (1.0 + std::fabs(x));
    ASSERT_NEAR(Sine(x), std::sin(x), tolerance) << x;
    ASSERT_NEAR(Cosine(x), std::cos(x), tolerance) << x;
    if (std::fabs(std::cos(x)) > 1e-3) {
      ASSERT_NEAR(Tangent(x), std::tan(x), tolerance * 1e6) << x;
    }
  }
  // The arc series stop at the ninth power: about eleven correct digits.
  for (double x = -1.0; x <= 1.0; x += 0.001) {
    ASSERT_NEAR(ArcSine(x), std::asin(x), kArcTolerance) << x;
    ASSERT_NEAR(ArcCosine(x), std::acos(x), kArcTolerance) << x;
  }
  for (double x = -50.0; x <= 50.0; x += 0.01) {
    ASSERT_NEAR(ArcTangent(x), std::atan(x), kArcTolerance) << x;
  }
}

TEST(Trigonometry, EdgesGiveTheOutOfRangeValueOrNaN) {
  EXPECT_EQ(Tangent(kPi / 2), kOutOfRange);  // the cosine series gives exactly 0
  EXPECT_EQ(Cotangent(0.0), kOutOfRange);    // tangent 0: no finite 1 / 0
  EXPECT_EQ(CosineOverSine(0.0), kOutOfRange);
  EXPECT_EQ(ArcSine(1.5), kOutOfRange);
  EXPECT_EQ(ArcCosine(-1.5), kPi / 2 - kOutOfRange);  // pi/2 - arcsine, so -1.0e99
  EXPECT_EQ(ArcCosine(1.5), -kOutOfRange);
  EXPECT_NEAR(ArcSine(1.0), kPi / 2, kArcTolerance);
  EXPECT_NEAR(ArcTangent(1e300), kPi / 2, kArcTolerance);
  EXPECT_NEAR(ArcTangent(-INFINITY), -kPi / 2, kArcTolerance);
  EXPECT_TRUE(std::isnan(ArcSine(NAN)));
  EXPECT_TRUE(std::isnan(ArcTangent(NAN)));
  EXPECT_TRUE(std::isnan(Sine(INFINITY)));
}

// Up to where x * x leaves the double range the arc-tangent halves its
// argument as for any other x: 1e152 / (1 + sqrt(1 + 1e304)) is exactly 1.
TEST(Trigonometry, LargeArcTangentArgumentsAreHalvedUntilTheSquareOverflows) {
  EXPECT_EQ(ArcTangent(1e152), 2.0 * ArcTangent(1.0));
  EXPECT_EQ(ArcTangent(-1e152), -2.0 * ArcTangent(1.0));
  EXPECT_EQ(ArcTangent(1e200), kPi / 2);  // the square overflows: pi/2 - arctan(1e-200)
}

TEST(Trigonometry, ScriptFunctions) {
  EXPECT_EQ(AsDouble(CallFn("GRAD_RAD", {180})), kPi);
  EXPECT_EQ(AsDouble(CallFn("RAD_GRAD", {kPi})), 180.0);
  EXPECT_NEAR(AsDouble(CallFn("SINUS", {kPi / 6})), 0.5, 1e-15);
  EXPECT_NEAR(AsDouble(CallFn("KOSINUS", {kPi / 3})), 0.5, 1e-15);
  EXPECT_NEAR(AsDouble(CallFn("TANGENS", {kPi / 4})), 1.0, 1e-15);
  EXPECT_EQ(AsDouble(CallFn("KOTANGENS", {0})), kOutOfRange);
  EXPECT_NEAR(AsDouble(CallFn("ARCSIN", {0.5})), kPi / 6, kArcTolerance);
  EXPECT_NEAR(AsDouble(CallFn("ARCCOS", {0.5})), kPi / 3, kArcTolerance);
  EXPECT_NEAR(AsDouble(CallFn("ARCTAN", {1})), kPi / 4, kArcTolerance);
  for (const char* name : {"GRAD_RAD", "RAD_GRAD", "SINUS", "KOSINUS", "TANGENS", "KOTANGENS",
                           "ARCSIN", "ARCCOS", "ARCTAN"}) {
    EXPECT_TRUE(testing::IsFalse(CallFn(name))) << name;
    EXPECT_TRUE(testing::IsFalse(CallFn(name, {Text("1")}))) << name;
    EXPECT_TRUE(testing::IsFalse(CallFn(name, {1, 1}))) << name;
  }
}

}  // namespace
}  // namespace bureau::numeric
