#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexa::demo {

// How the device is plugged in when the program starts.
enum class DeviceStart { MassStorage, MiniMonitor, Absent };

struct DemoOptions {
  int32_t seconds = 10;
  int32_t deviceWidth = 800;
  int32_t deviceHeight = 480;
  int32_t chipClass = 0;  // 0 CH_01, 1 CH_03, 2 CH_05
  bool jpeg = true;       // false: raw YCbCr, its layout chosen by chip and width
  std::string desktop;    // PNG of the desktop; empty: the live X screen or the shared desktop image
  std::string outDir = "demo-out";
  bool still = false;     // the desktop without its moving element
  bool randomFaults = false;  // inject device faults and recover as a user would
  DeviceStart deviceStart = DeviceStart::MassStorage;
  bool driversMissing = false;  // the program installs the bulk and mirror drivers itself
};

// The options from the command line; nothing (after printing why) when they
// don't parse.
std::optional<DemoOptions> ParseOptions(int argc, char** argv);

}  // namespace vexa::demo
