/*
 * Joins the rooms' tables on the first call and hands out a view of the result.
 */
#include "natives/natives.h"

#include <vector>

#include "calendar/natives.h"
#include "devices/natives.h"
#include "editor/natives.h"
#include "numeric/natives.h"
#include "screen/natives.h"

namespace bureau::natives {

std::span<const host::NativeEntry> AllNatives() {
  // A static local is initialised once, even with several threads; the vector is not changed
  // afterwards, so the returned span keeps pointing at valid entries.
  static const std::vector<host::NativeEntry> all = [] {
    std::vector<host::NativeEntry> joined;
    for (auto room : {editor::EditorNatives(), screen::ScreenNatives(), calendar::CalendarNatives(),
                      numeric::NumericNatives(), devices::DevicesNatives()}) {
      joined.insert(joined.end(), room.begin(), room.end());
    }
    return joined;
  }();
  return all;
}

}  // namespace bureau::natives
