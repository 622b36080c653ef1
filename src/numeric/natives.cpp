/*
 * Ties script names to the numeric entry points in a constant table, so the span handed out stays
 * valid for the whole run.
 */
#include "numeric/natives.h"

#include "numeric/numeric.h"

namespace bureau::numeric {
namespace {

// KOTANGENS goes through Cotangent, not CosineOverSine.
constexpr host::NativeEntry kNatives[] = {
    {"PI", NativePi},
    {"FAKLT", NativeFaklt},
    {"GRAD_RAD", NativeGradRad},
    {"RAD_GRAD", NativeRadGrad},
    {"SINUS", NativeSinus},
    {"KOSINUS", NativeKosinus},
    {"TANGENS", NativeTangens},
    {"KOTANGENS", NativeKotangens},
    {"ARCSIN", NativeArcSin},
    {"ARCCOS", NativeArcCos},
    {"ARCTAN", NativeArcTan},
};

}  // namespace

std::span<const host::NativeEntry> NumericNatives() { return kNatives; }

}  // namespace bureau::numeric
