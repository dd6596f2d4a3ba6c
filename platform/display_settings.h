#pragma once

#include <cstdint>

namespace vexa {

// The DEVMODEA members the core uses, with the Windows values of the flags.
struct DevMode {
  uint16_t size = 0;         // dmSize
  uint32_t fields = 0;       // dmFields
  int32_t positionX = 0;     // dmPosition
  int32_t positionY = 0;
  uint32_t bitsPerPel = 0;
  uint32_t pelsWidth = 0;
  uint32_t pelsHeight = 0;
  uint32_t displayFlags = 0;
  uint32_t displayFrequency = 0;

  bool operator==(const DevMode&) const = default;
};

inline constexpr uint16_t kDevModeSize = 156;  // sizeof(DEVMODEA)

inline constexpr uint32_t kDmPosition = 0x00000020;
inline constexpr uint32_t kDmBitsPerPel = 0x00040000;
inline constexpr uint32_t kDmPelsWidth = 0x00080000;
inline constexpr uint32_t kDmPelsHeight = 0x00100000;
inline constexpr uint32_t kDmDisplayFlags = 0x00200000;
inline constexpr uint32_t kDmDisplayFrequency = 0x00400000;

enum class SettingsSource { Current, Registry };  // ENUM_CURRENT_SETTINGS, ENUM_REGISTRY_SETTINGS

inline constexpr uint32_t kCdsUpdateRegistry = 0x00000001;

inline constexpr int32_t kDispChangeSuccessful = 0;

inline constexpr int kSmCxScreen = 0;
inline constexpr int kSmCyScreen = 1;

class DisplaySettings {
 public:
  virtual ~DisplaySettings() = default;
  // EnumDisplaySettingsA; deviceName null means the primary display.
  virtual bool ReadSettings(const char* deviceName, SettingsSource source, DevMode& mode) = 0;
  // ChangeDisplaySettingsExA(deviceName, mode, no window, flags, no parameter).
  virtual int32_t ChangeSettings(const char* deviceName, const DevMode& mode, uint32_t flags) = 0;
  // GetSystemMetrics.
  virtual int32_t SystemMetric(int index) = 0;
};

}  // namespace vexa
