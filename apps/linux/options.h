#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/x11_screen.h"

namespace vexa::linux_app {

inline constexpr int32_t kDefaultFps = 30;
inline constexpr int32_t kMaxFps = 120;

struct Options {
  bool help = false;
  bool list = false;
  bool printFps = false;
  bool jpeg = true;     // --format jpeg (default) or yuv
  bool wait = false;    // wait for the device at start instead of failing
  bool verbose = false;
  int32_t fps = kDefaultFps;
  ScreenRegion region;  // empty: the whole screen
};

// "WxH+X+Y" in decimal; nothing for any other text, a zero or oversized side
// or an offset past what X can address.
std::optional<ScreenRegion> ParseRegion(const std::string& text);

// The command line after the program's name; on a mistake nothing, with the
// reason in error.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error);

// The --help text.
std::string Usage();

}  // namespace vexa::linux_app
