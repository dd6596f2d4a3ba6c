#pragma once

#include <cstdint>
#include <string>

namespace vexa {

// The members of a DISPLAY_DEVICEA record the core reads.
struct DisplayDeviceInfo {
  std::string deviceName;    // "\\.\DISPLAY1"
  std::string deviceString;  // the adapter's name, e.g. "Vexa Display Mirror"
  uint32_t stateFlags = 0;
  std::string deviceKey;  // the device's registry key path
};

class DisplayDevices {
 public:
  virtual ~DisplayDevices() = default;
  // EnumDisplayDevicesA(no device name, index, flags 0); false past the last device.
  virtual bool DisplayDevice(uint32_t index, DisplayDeviceInfo& device) = 0;
};

}  // namespace vexa
