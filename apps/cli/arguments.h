// Turning command-line words into host values, and host values into text.
#ifndef BUREAU_APP_ARGUMENTS_H_
#define BUREAU_APP_ARGUMENTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/value.h"

namespace bureau::app {

// The value a command-line word stands for:
//   5, -1, 5.9     a number (integer or decimal literal)
//   .T. / .F.      a logical (either case)
//   YYYY-MM-DD     a date; month 1-12 and day 1-31 are checked, and the text
//                  is kept, so that Julian dates such as 1500-02-29 pass
//   DD.MM.YYYY     the same date as German users write it
//   d:             the empty date
//   s:TEXT         the text TEXT, whatever it looks like
//   nil            NIL
//   anything else  a text
// Texts arrive as UTF-8 and become code page 437. On a malformed word the
// result is nullopt and `error` says what is wrong.
std::optional<host::Value> ParseArgument(std::string_view word, std::string& error);

// How a result is printed. Typed: N:<number> (integers without decimals,
// doubles in their shortest round-trip form), L:.T. / L:.F., D:YYYY-MM-DD
// (D: for the empty date), C:<text> (code page 437 as UTF-8), NIL, and
// A:{...} for an array. Untyped: the same without the prefix (NIL and the
// empty date print as nothing).
std::string FormatValue(const host::Value& value, bool typed);

// Splits a batch line into words with shell-like quoting: blanks separate
// words; '...' keeps everything literally; "..." keeps everything but lets
// \" and \\ stand for " and \; outside quotes a backslash keeps the next
// character. Returns false, with `error` set, on an unclosed quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error);

}  // namespace bureau::app

#endif  // BUREAU_APP_ARGUMENTS_H_
