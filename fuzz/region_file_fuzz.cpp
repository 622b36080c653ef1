// Feeds arbitrary bytes to the screen region file reader: whatever the file
// holds, it must never read past its bytes or write outside the screen.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/runtime.h"
#include "screen/region_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/bureau_region_fuzz_" + std::to_string(::getpid()) + ".scr";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  bureau::host::Runtime rt;
  // Files that do not start with "P" are text for standard output; only
  // region files are read here.
  if (size > 0 && data[0] == 'P') bureau::screen::ReadRegionFile(rt, path.c_str());
  std::remove(path.c_str());
  return 0;
}
