// The one table of native functions. Each room adds its rows in its own
// section; the C++ functions live in the room's files.
#include "host/function_table.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "calendar/day_numbers.h"
#include "calendar/holidays.h"
#include "calendar/week_numbers.h"
#include "devices/password.h"
#include "numeric/numeric.h"

namespace bureau::host {
namespace {

const std::vector<NativeEntry> kNatives = {
    // ---- editor: context, drawing and cursor, typing

    // ---- editor: marking, blocks, formats, layout, search

    // ---- editor: document file, plain text, printing

    // ---- screen: window stack, region files

    // ---- calendar: day numbers, holidays, week numbers
    {"JUL_DATUM", calendar::NativeJulDatum},
    {"JDTOD", calendar::NativeJdtod},
    {"ISSCHALT", calendar::NativeIsSchalt},
    {"LDOFM", calendar::NativeLdofm},
    {"FDOFM", calendar::NativeFdofm},
    {"IS_FTAG", calendar::NativeIsFtag},
    {"OSTER_DATU", calendar::NativeOsterDatum},  // OSTER_DATUM: names keep ten characters
    {"WOCHNR", calendar::NativeWochNr},

    // ---- numeric
    {"PI", numeric::NativePi},
    {"FAKLT", numeric::NativeFaklt},
    {"GRAD_RAD", numeric::NativeGradRad},
    {"RAD_GRAD", numeric::NativeRadGrad},
    {"SINUS", numeric::NativeSinus},
    {"KOSINUS", numeric::NativeKosinus},
    {"TANGENS", numeric::NativeTangens},
    {"KOTANGENS", numeric::NativeKotangens},
    {"ARCSIN", numeric::NativeArcSin},
    {"ARCCOS", numeric::NativeArcCos},
    {"ARCTAN", numeric::NativeArcTan},

    // ---- devices: serial port, drive, password
    {"PWNUMM", devices::NativePwNumm},
    {"XORTEXT", devices::NativeXorText},
};

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

using Index = std::unordered_map<std::string, const NativeEntry*>;

Index& NameIndex() {
  static Index index = [] {
    Index built;
    for (const NativeEntry& e : kNatives) built.emplace(UpperName(e.name), &e);
    return built;
  }();
  return index;
}

}  // namespace

std::span<const NativeEntry> AllNatives() { return kNatives; }

const NativeEntry* FindNative(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return nullptr;
  const auto& index = NameIndex();
  const auto it = index.find(UpperName(name));
  return it != index.end() ? it->second : nullptr;
}

void AddExtraNatives(std::span<const NativeEntry> extra) {
  for (const NativeEntry& e : extra) NameIndex().emplace(UpperName(e.name), &e);
}

}  // namespace bureau::host
