#include "bureau/lua_host.h"

#include <ostream>

namespace bureau::app {

int RunScript(const std::string& path, const std::vector<std::string>&, std::ostream& err) {
  err << "bureau: cannot run " << path << ": the script host is not built yet\n";
  return 1;
}

}  // namespace bureau::app
