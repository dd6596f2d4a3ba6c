/*
 * One class serves both display ports: enumerating display devices, reading or changing their
 * modes, and system metrics, all through the Windows API.
 */
#pragma once

#include "platform/display_devices.h"
#include "platform/display_settings.h"

namespace vexa::win32 {

class Win32Display final : public DisplayDevices, public DisplaySettings {
 public:
  bool DisplayDevice(uint32_t index, DisplayDeviceInfo& device) override;
  bool ReadSettings(const char* deviceName, SettingsSource source, DevMode& mode) override;
  int32_t ChangeSettings(const char* deviceName, const DevMode& mode, uint32_t flags) override;
  int32_t SystemMetric(int index) override;
};

}  // namespace vexa::win32
