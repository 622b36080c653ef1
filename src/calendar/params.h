// Parameter-list checks shared by the calendar's script entry points.
#ifndef BUREAU_CALENDAR_PARAMS_H_
#define BUREAU_CALENDAR_PARAMS_H_

#include <initializer_list>
#include <string_view>

#include "host/host.h"

namespace bureau::calendar {

// Returns whether exactly these parameters were passed, each carrying the
// given type bit (a value passed by reference counts as its value's type).
inline bool HasParams(std::initializer_list<int> types) {
  if (host::HostParamInfo(0) != static_cast<int>(types.size())) return false;
  int n = 1;
  for (int type : types) {
    if ((host::HostParamInfo(n++) & type) == 0) return false;
  }
  return true;
}

// The 8 characters of the date in parameter n (8 blanks for the empty date).
inline std::string_view DateParam(int n) { return std::string_view(host::HostParamDate(n), 8); }

}  // namespace bureau::calendar

#endif  // BUREAU_CALENDAR_PARAMS_H_
