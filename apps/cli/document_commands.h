// The command-line commands around a document: `bureau convert` between
// the document format and plain text, `bureau print` to the printer stream.
#ifndef BUREAU_APP_DOCUMENT_COMMANDS_H_
#define BUREAU_APP_DOCUMENT_COMMANDS_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "host/runtime.h"

namespace bureau::app {

extern const char* const kConvertHelp;
extern const char* const kPrintHelp;

// Each returns the exit code: 0 success, 1 bad input or a failed read or
// write, 2 usage error, 3 run-time error. Inputs must be regular files (or
// '-', standard input). An output file is written under a temporary name
// and takes its place only when everything succeeded, so an existing file
// is never overwritten on bad input; a device, FIFO or standard output is
// written to in place.
int RunConvert(host::Runtime& rt, const std::vector<std::string>& args, Streams& io);
int RunPrint(host::Runtime& rt, const std::vector<std::string>& args, Streams& io);

}  // namespace bureau::app

#endif  // BUREAU_APP_DOCUMENT_COMMANDS_H_
