// `bureau serienbrief`: a form letter, a template filled for every chosen
// record, into document files, one PDF or one printer stream.
#ifndef BUREAU_APP_LETTER_COMMANDS_H_
#define BUREAU_APP_LETTER_COMMANDS_H_

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "host/runtime.h"

namespace bureau::app {

extern const char* const kSerienbriefHelp;

// Returns the exit code: 0 success, 1 bad input (an unknown field, a bad
// data file, no record chosen) or a failed write, 2 usage error. The
// template and the records are checked whole before anything is written.
int RunSerienbrief(host::Runtime& rt, const std::vector<std::string>& args, Streams& io);

}  // namespace bureau::app

#endif  // BUREAU_APP_LETTER_COMMANDS_H_
