// The command line is outside input: any arguments give options or a named
// mistake, and a region that parses always has positive sides.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto region = vexa::linux_app::ParseRegion(text)) {
    if (region->width < 1 || region->height < 1 || region->x < 0 || region->y < 0) std::abort();
  }
  std::vector<std::string> arguments;
  size_t start = 0;
  for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    arguments.push_back(text.substr(start, end - start));
  }
  arguments.push_back(text.substr(start));
  std::string error;
  const auto options = vexa::linux_app::ParseOptions(arguments, error);
  if (!options && error.empty()) std::abort();
  if (options && (options->fps < 1 || options->fps > vexa::linux_app::kMaxFps)) std::abort();
  return 0;
}
