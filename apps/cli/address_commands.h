// The command line's side of the address store: `bureau adressen` with
// --import, --export and --list, which work without a terminal.
#ifndef BUREAU_APP_ADDRESS_COMMANDS_H_
#define BUREAU_APP_ADDRESS_COMMANDS_H_

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "host/runtime.h"

namespace bureau::app {

extern const char* const kAdressenHelp;

// The address file: --db, else $BUREAU_DB, else
// $XDG_DATA_HOME/bureau/bureau.db, else ~/.local/share/bureau/bureau.db.
// Empty when no home is known.
std::string DefaultAddressFile();

// Returns the exit code: 0 success, 1 bad input or a store that failed,
// 2 usage error.
int RunAdressen(host::Runtime& rt, const std::vector<std::string>& args, Streams& io);

}  // namespace bureau::app

#endif  // BUREAU_APP_ADDRESS_COMMANDS_H_
