/*
 * Carries the display port's records to and from the Windows DEVMODEA and DISPLAY_DEVICEA
 * structures. Devices are enumerated by index, settings are read from the current or the registry
 * mode, and changes go through ChangeDisplaySettingsExA. Only the fields DevMode holds are copied;
 * every other byte of a record is zeroed.
 */
#include "platform/win32/win32_display.h"

#include <windows.h>

namespace vexa::win32 {
namespace {

// These checks hold the program's record size to the system's, so a size taken from DevMode
// matches the structure that is passed.
static_assert(sizeof(DEVMODEA) == kDevModeSize);
static_assert(sizeof(DISPLAY_DEVICEA) == 424);

DEVMODEA ToWindows(const DevMode& mode) {
  DEVMODEA record;
  ZeroMemory(&record, sizeof(record));
  // dmSize comes from the mode, not from sizeof, so a mode read earlier keeps the size the system
  // reported for it.
  record.dmSize = mode.size;
  // The record has no room for driver data after it.
  record.dmDriverExtra = 0;
  record.dmFields = mode.fields;
  record.dmPosition.x = mode.positionX;
  record.dmPosition.y = mode.positionY;
  record.dmBitsPerPel = mode.bitsPerPel;
  record.dmPelsWidth = mode.pelsWidth;
  record.dmPelsHeight = mode.pelsHeight;
  record.dmDisplayFlags = mode.displayFlags;
  record.dmDisplayFrequency = mode.displayFrequency;
  return record;
}

DevMode FromWindows(const DEVMODEA& record) {
  DevMode mode;
  mode.size = record.dmSize;
  mode.fields = record.dmFields;
  mode.positionX = record.dmPosition.x;
  mode.positionY = record.dmPosition.y;
  mode.bitsPerPel = record.dmBitsPerPel;
  mode.pelsWidth = record.dmPelsWidth;
  mode.pelsHeight = record.dmPelsHeight;
  mode.displayFlags = record.dmDisplayFlags;
  mode.displayFrequency = record.dmDisplayFrequency;
  return mode;
}

}  // namespace

bool Win32Display::DisplayDevice(uint32_t index, DisplayDeviceInfo& device) {
  DISPLAY_DEVICEA record;
  ZeroMemory(&record, sizeof(record));
  record.cb = sizeof(record);
  // EnumDisplayDevicesA fails past the last device, which ends an enumeration by rising index.
  if (!::EnumDisplayDevicesA(nullptr, index, &record, 0)) return false;
  device.deviceName = record.DeviceName;
  device.deviceString = record.DeviceString;
  device.stateFlags = record.StateFlags;
  device.deviceKey = record.DeviceKey;
  return true;
}

bool Win32Display::ReadSettings(const char* deviceName, SettingsSource source, DevMode& mode) {
  DEVMODEA record;
  ZeroMemory(&record, sizeof(record));
  record.dmSize = sizeof(record);
  // Current is the mode in use now; otherwise the mode stored in the registry is read.
  const DWORD which = source == SettingsSource::Current ? ENUM_CURRENT_SETTINGS : ENUM_REGISTRY_SETTINGS;
  if (!::EnumDisplaySettingsA(deviceName, which, &record)) return false;
  mode = FromWindows(record);
  return true;
}

int32_t Win32Display::ChangeSettings(const char* deviceName, const DevMode& mode, uint32_t flags) {
  DEVMODEA record = ToWindows(mode);
  // The system's DISP_CHANGE result is returned unchanged.
  return ::ChangeDisplaySettingsExA(deviceName, &record, nullptr, flags, nullptr);
}

int32_t Win32Display::SystemMetric(int index) { return ::GetSystemMetrics(index); }

}  // namespace vexa::win32
