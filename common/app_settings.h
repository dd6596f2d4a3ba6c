#pragma once

#include <cstdint>

namespace vexa {

// The settings record of "vexadisplay.ini"; when settingsValid is 0 the
// device's own answer fills in size and chip.
struct AppSettings {
  int32_t chipIndex = 0;  // 0 CH_01, 1 CH_03, 2 CH_05
  int32_t outputNotYuv = 0;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t debugEnabled = 0;
  uint32_t outPicSum = 0;  // dumps of each kind per run
  int32_t settingsValid = 0;

  bool operator==(const AppSettings&) const = default;
};

}  // namespace vexa
