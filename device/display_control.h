#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/display_devices.h"
#include "platform/display_settings.h"
#include "platform/message_box.h"
#include "platform/registry.h"

namespace vexa {

inline constexpr char kMirrorDisplayString[] = "Vexa Display Mirror";
inline constexpr char kVirtualDisplayString[] = "Vexa Display";
inline constexpr char kHardwareProfileServices[] =
    "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\Services\\";
inline constexpr char kAttachToDesktop[] = "Attach.ToDesktop";

struct DisplayPorts {
  DisplayDevices& devices;
  DisplaySettings& settings;
  Registry& registry;
  Console& console;
  MessageBoxes& messageBoxes;
};

// Attaching the mirror (or virtual) display to the desktop and detaching it.
class DisplayControl {
 public:
  // displayMode is the capture engine's current mode, read at every call;
  // windows64 tells whether Windows itself is 64-bit.
  DisplayControl(const DisplayPorts& ports, const std::atomic<int32_t>& displayMode, bool windows64)
      : ports_(ports), displayMode_(displayMode), windows64_(windows64) {}

  // attach nonzero: join the desktop at width x height, 32 bits per pixel;
  // 0: leave it. 1 when the registry steps succeeded.
  int AttachDisplayDevice(int attach, int width, int height);
  int IsDisplayDevicePresent(const char* deviceString);

 private:
  bool PrimarySettingsReadable();
  bool FindDevice(const char* deviceString, bool log, DisplayDeviceInfo& device);

  DisplayPorts ports_;
  const std::atomic<int32_t>& displayMode_;
  bool windows64_;
};

// The subkey of a display device below its service key: what follows the
// first "\DEVICE" of its upper-cased registry key path, else "DEVICE0".
std::string DeviceSubkeyName(const std::string& deviceKey);

// "Change Successful", "Bad Mode", ... or "Unknown code: %08x\n".
std::string DisplayChangeResultName(int32_t result);

}  // namespace vexa
