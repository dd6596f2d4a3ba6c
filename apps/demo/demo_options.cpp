/*
 * Turns the demo command line into DemoOptions. ParseOptions walks argv and treats --still as the
 * only flag without a value. Every other name goes to Apply together with the argument that
 * follows it, and Apply checks the value with ParseInt, ParseSize or a fixed list of words. The
 * first unknown name, missing value or rejected value prints that name with the usage text and
 * returns nothing. A repeated option overwrites the earlier one.
 */
#include "demo_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/usb_transport.h"

namespace vexa::demo {
namespace {

constexpr char kUsage[] =
    "usage: vexa_demo [--seconds N] [--device WxH] [--chip 0|1|2] [--format jpeg|yuv]\n"
    "                 [--desktop PATH.png] [--out DIR] [--still] [--faults random]\n"
    "                 [--device-mode mass-storage|mini-monitor|absent] [--drivers installed|missing]\n";

bool ParseInt(const char* text, int32_t low, int32_t high, int32_t& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  // This rejects empty text, trailing characters such as "12x", and anything outside [low, high].
  // The check is made on the long before narrowing, so values beyond int32_t are rejected too.
  if (end == text || *end != '\0' || parsed < low || parsed > high) return false;
  value = static_cast<int32_t>(parsed);
  return true;
}

// The device's raw YCbCr layouts cover pixel pairs, so its firmware accepts
// even sides only.
bool ParseSize(const char* text, int32_t& width, int32_t& height) {
  // The text is split at the first 'x': "800x480" gives "800" and "480". "800x480x2" fails,
  // because "480x2" has trailing text.
  const char* x = std::strchr(text, 'x');
  if (x == nullptr) return false;
  // The width part is copied because ParseInt needs a terminated string.
  const std::string w(text, x);
  return ParseInt(w.c_str(), 16, kMaxDeviceSide, width) && ParseInt(x + 1, 16, kMaxDeviceSide, height) &&
         width % 2 == 0 && height % 2 == 0;
}

bool Apply(DemoOptions& options, const char* name, const char* value) {
  // The run lasts between 1 and 3600 seconds.
  if (std::strcmp(name, "--seconds") == 0) return ParseInt(value, 1, 3600, options.seconds);
  if (std::strcmp(name, "--device") == 0) return ParseSize(value, options.deviceWidth, options.deviceHeight);
  if (std::strcmp(name, "--chip") == 0) return ParseInt(value, 0, 2, options.chipClass);
  if (std::strcmp(name, "--desktop") == 0) {
    options.desktop = value;
    return true;
  }
  if (std::strcmp(name, "--out") == 0) {
    options.outDir = value;
    return true;
  }
  if (std::strcmp(name, "--faults") == 0) {
    // Only "random" is accepted; any other value sets the flag false and fails the parse.
    options.randomFaults = std::strcmp(value, "random") == 0;
    return options.randomFaults;
  }
  if (std::strcmp(name, "--device-mode") == 0) {
    for (const auto& [text, start] : {std::pair{"mass-storage", DeviceStart::MassStorage},
                                      std::pair{"mini-monitor", DeviceStart::MiniMonitor},
                                      std::pair{"absent", DeviceStart::Absent}}) {
      if (std::strcmp(value, text) != 0) continue;
      options.deviceStart = start;
      return true;
    }
    return false;
  }
  if (std::strcmp(name, "--drivers") == 0) {
    // The flag is set before the value is checked, but a bad value fails the whole parse, so the
    // options are then thrown away.
    options.driversMissing = std::strcmp(value, "missing") == 0;
    return options.driversMissing || std::strcmp(value, "installed") == 0;
  }
  if (std::strcmp(name, "--format") == 0) {
    // "jpeg" sets true and "yuv" false; any other word fails.
    options.jpeg = std::strcmp(value, "jpeg") == 0;
    return options.jpeg || std::strcmp(value, "yuv") == 0;
  }
  return false;
}

}  // namespace

std::optional<DemoOptions> ParseOptions(int argc, char** argv) {
  DemoOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--still") == 0) {
      options.still = true;
      continue;
    }
    // A name in the last position, with no value after it, counts as a bad option.
    if (i + 1 >= argc || !Apply(options, argv[i], argv[i + 1])) {
      std::fprintf(stderr, "bad option: %s\n%s", argv[i], kUsage);
      return std::nullopt;
    }
    // This skips the value that Apply just consumed.
    ++i;
  }
  return options;
}

}  // namespace vexa::demo
