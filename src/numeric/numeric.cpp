// Numeric functions. The trigonometric family sums its own series instead of
// calling the mathematics library, so results match the application's own
// figures to the last bits the series give.
#include "numeric/numeric.h"

#include <cmath>

#include "host/checked_params.h"

namespace bureau::numeric {
namespace {

constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kTolerance = 1.0e-15;
constexpr double kSmallSquare = 0.01;  // below it the short series are exact enough
constexpr int kSineTerms = 21;

// Brings x into (-2 pi, 2 pi), where 22 terms of the sine series converge.
double ReduceAngle(double x) { return x > kTwoPi || x < -kTwoPi ? std::fmod(x, kTwoPi) : x; }

// The sine series of an already reduced argument.
double SineSeries(double x) {
  double sum = x, term = x;
  for (int i = 1; i <= kSineTerms; ++i) {
    term = term * (-x * x) / ((2.0 * i) * (2.0 * i + 1.0));
    sum += term;
    if (std::fabs(term) <= kTolerance) break;
  }
  return sum;
}

// The shape of every one-argument function: x in, a double out, the logical
// false for any other parameter list.
void ReturnOf(host::Runtime& rt, double (*f)(double)) {
  if (!host::HasParams(rt, {host::kParamNumber})) {
    host::HostReturnLogical(rt, 0);
    return;
  }
  host::HostReturnDouble(rt, f(host::HostParamDouble(rt, 1)));
}

}  // namespace

double Factorial(int n) {
  double r = 1.0;
  // From the largest factor down; the order decides the rounding above 22!.
  for (int i = n; i >= 2 && !std::isinf(r); --i) r = static_cast<double>(i) * r;
  return r;
}

double DegreesToRadians(double x) { return x * kPi / 180.0; }
double RadiansToDegrees(double x) { return x * 180.0 / kPi; }

double Sine(double x) { return SineSeries(ReduceAngle(x)); }

double Cosine(double x) { return SineSeries(ReduceAngle(kHalfPi - ReduceAngle(x))); }

double Tangent(double x) {
  const double cosine = Cosine(x);
  if (cosine == 0.0) return kOutOfRange;
  return Sine(x) / cosine;
}

double Cotangent(double x) {
  const double tangent = Tangent(x);
  if (tangent == 0.0) return kOutOfRange;  // 1 / 0 has no finite value
  return 1.0 / tangent;
}

double CosineOverSine(double x) {
  const double sine = Sine(x);
  if (sine == 0.0) return kOutOfRange;
  return Cosine(x) / sine;
}

double ArcSine(double x) {
  if (std::isnan(x)) return x;  // the halving below would never end
  if (std::fabs(x) > 1.0) return kOutOfRange;
  // arcsin x = 2 arcsin(x / (sqrt(1 + x) + sqrt(1 - x))), until x is small.
  double factor = 1.0;
  while (x * x >= kSmallSquare) {
    x = x / (std::sqrt(1.0 + x) + std::sqrt(1.0 - x));
    factor *= 2.0;
  }
  const double x2 = x * x, x3 = x2 * x, x5 = x3 * x2, x7 = x5 * x2, x9 = x7 * x2;
  return factor * (105.0 * x9 / 3456.0 + x7 / 22.4 + 0.075 * x5 + x3 / 6.0 + x);
}

double ArcCosine(double x) { return kHalfPi - ArcSine(x); }

double ArcTangent(double x) {
  if (std::isnan(x)) return x;
  // Where x * x overflows the halving would end at 0 (or, for the
  // infinities, never): use arctan x = +-pi/2 - arctan(1/x) there only.
  if (std::isinf(x * x)) return (x > 0 ? kHalfPi : -kHalfPi) - ArcTangent(1.0 / x);
  // arctan x = 2 arctan(x / (1 + sqrt(1 + x^2))), until x is small.
  double factor = 1.0;
  while (x * x >= kSmallSquare) {
    x = x / (1.0 + std::sqrt(1.0 + x * x));
    factor *= 2.0;
  }
  const double x2 = x * x, x3 = x2 * x, x5 = x3 * x2, x7 = x5 * x2, x9 = x7 * x2;
  return factor * (x9 / 9.0 - x7 / 7.0 + x5 / 5.0 - x3 / 3.0 + x);
}

// ------------------------------------------------------------ script entries

void NativePi(host::Runtime& rt) { host::HostReturnDouble(rt, kPi); }  // parameters are ignored

void NativeFaklt(host::Runtime& rt) {
  if (!host::HasParams(rt, {host::kParamNumber})) {
    host::HostReturnLogical(rt, 0);
    return;
  }
  host::HostReturnDouble(rt, Factorial(host::HostParamInt(rt, 1)));
}

void NativeGradRad(host::Runtime& rt) { ReturnOf(rt, DegreesToRadians); }
void NativeRadGrad(host::Runtime& rt) { ReturnOf(rt, RadiansToDegrees); }
void NativeSinus(host::Runtime& rt) { ReturnOf(rt, Sine); }
void NativeKosinus(host::Runtime& rt) { ReturnOf(rt, Cosine); }
void NativeTangens(host::Runtime& rt) { ReturnOf(rt, Tangent); }
void NativeKotangens(host::Runtime& rt) { ReturnOf(rt, Cotangent); }
void NativeArcSin(host::Runtime& rt) { ReturnOf(rt, ArcSine); }
void NativeArcCos(host::Runtime& rt) { ReturnOf(rt, ArcCosine); }
void NativeArcTan(host::Runtime& rt) { ReturnOf(rt, ArcTangent); }

}  // namespace bureau::numeric
