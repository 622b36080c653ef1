// The exit codes of the `bureau` program, for every command and the
// programs it runs.
#ifndef BUREAU_APP_EXIT_CODES_H_
#define BUREAU_APP_EXIT_CODES_H_

namespace bureau::app {

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitScriptError = 1;
// Standard output could not take what was written to it.
inline constexpr int kExitOutputFailed = 1;
// `call --batch`: a line printed E:, the batch went on to its end.
inline constexpr int kExitBatchLineFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitRuntimeError = 3;

}  // namespace bureau::app

#endif  // BUREAU_APP_EXIT_CODES_H_
