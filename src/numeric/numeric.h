// Numeric functions: pi, the factorial, and a family of angle and
// trigonometric functions that compute by series of their own.
#ifndef BUREAU_NUMERIC_NUMERIC_H_
#define BUREAU_NUMERIC_NUMERIC_H_

#include "host/function_table.h"

namespace bureau::numeric {

inline constexpr double kPi = 3.141592653589793;
// The result for an argument outside a function's range (|x| > 1 in the
// arc-sine, a cosine or tangent of exactly 0 as divisor).
inline constexpr double kOutOfRange = 1.0e99;

// Returns n! built from the largest factor down, rounded to a double after
// every step (so the last bits of large factorials follow this order). 1.0
// for every n below 2; from 171 on the product leaves the double range and
// the result is +infinity.
double Factorial(int n);

double DegreesToRadians(double x);  // x * pi / 180, multiplication first
double RadiansToDegrees(double x);  // x * 180 / pi

// Returns the sine by its power series (at most 22 terms, stopping once a
// term is within 1e-15). Arguments beyond +-2 pi are first reduced by the
// floating remainder of 2 pi, so the series always converges. NaN and the
// infinities give NaN.
double Sine(double x);
// Returns the cosine as Sine(pi/2 - x) after the same reduction of x.
double Cosine(double x);
// Returns Sine / Cosine; kOutOfRange when the cosine is exactly 0.0.
double Tangent(double x);
// Returns 1 / Tangent(x); kOutOfRange when the tangent is exactly 0.0 (at 0
// and at the multiples of pi whose sine series ends in 0.0).
double Cotangent(double x);
// Returns Cosine / Sine, kOutOfRange for a sine of exactly 0.0. Not bound to a
// script name.
double CosineOverSine(double x);
// Returns the arc-sine; kOutOfRange for |x| > 1, NaN for NaN.
double ArcSine(double x);
// Returns pi/2 - ArcSine(x); for |x| > 1 that is pi/2 - kOutOfRange, which
// is -kOutOfRange.
double ArcCosine(double x);
// Returns the arc-tangent; +-pi/2 for the infinities (and wherever x * x
// overflows), NaN for NaN.
double ArcTangent(double x);

// Script entry points.
void NativePi(host::Runtime& rt);
void NativeFaklt(host::Runtime& rt);
void NativeGradRad(host::Runtime& rt);
void NativeRadGrad(host::Runtime& rt);
void NativeSinus(host::Runtime& rt);
void NativeKosinus(host::Runtime& rt);
void NativeTangens(host::Runtime& rt);
void NativeKotangens(host::Runtime& rt);
void NativeArcSin(host::Runtime& rt);
void NativeArcCos(host::Runtime& rt);
void NativeArcTan(host::Runtime& rt);

}  // namespace bureau::numeric

#endif  // BUREAU_NUMERIC_NUMERIC_H_
