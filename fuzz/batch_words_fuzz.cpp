// Feeds arbitrary lines to the batch word splitter and the argument parser.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  std::string error;
  if (!bureau::app::SplitWords(line, words, error)) return 0;
  for (const std::string& w : words) {
    const auto value = bureau::app::ParseArgument(w, error);
    if (value) bureau::app::FormatValue(*value, true);
  }
  return 0;
}
