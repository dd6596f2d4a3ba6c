/*
 * Attaches the driver-backed display device to the desktop, or detaches it. The code finds the
 * adapter by its device string and marks the device's hardware-profile registry key as attached.
 * It then applies a display mode to the adapter, first in the registry and then dynamically. The
 * capture mode (Extension or mirroring) decides which device string, service key and mode fields
 * are used. The results of the mode changes are logged by name but do not decide the return value.
 */
#include "device/display_control.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "common/capture_modes.h"
#include "platform/text_format.h"

namespace vexa {
namespace {

// Extension also sets position, flags and refresh rate, while mirroring sets only depth and size.
constexpr uint32_t kExtensionFields =
    kDmPosition | kDmBitsPerPel | kDmPelsWidth | kDmPelsHeight | kDmDisplayFlags | kDmDisplayFrequency;
constexpr uint32_t kMirrorFields = kDmBitsPerPel | kDmPelsWidth | kDmPelsHeight;

const char* ServiceName(bool extension, bool windows64) {
  // The Extension device goes with the key whose name ends in "mirr".
  if (extension) return "auxdispproductmirr";
  return windows64 ? "auxdispproductmirr64" : "auxdispproduct";
}

}  // namespace

// Takes the upper-cased key from "\DEVICE" onward, so a key ending in "\Device0" gives "DEVICE0";
// a key without "\DEVICE" also falls back to "DEVICE0".
std::string DeviceSubkeyName(const std::string& deviceKey) {
  std::string upper = deviceKey;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  const size_t found = upper.find("\\DEVICE");
  return found == std::string::npos ? "DEVICE0" : upper.substr(found + 1);
}

// Gives the display-change result codes their names for the log; an unknown code is shown as eight
// hex digits followed by a newline.
std::string DisplayChangeResultName(int32_t result) {
  switch (result) {
    case 0:
      return "Change Successful";
    case 1:
      return "Must Restart";
    case -1:
      return "Failed";
    case -2:
      return "Bad Mode";
    case -3:
      return "Not Updated";
    case -4:
      return "Bad Flags";
    case -5:
      return "Bad Parameters";
    default:
      return FormatText("Unknown code: %08x\n", static_cast<unsigned>(result));
  }
}

// Serves as a precondition: when the current primary settings can't be read, nothing else is
// attempted.
bool DisplayControl::PrimarySettingsReadable() {
  DevMode current;
  current.size = kDevModeSize;
  return ports_.settings.ReadSettings(nullptr, SettingsSource::Current, current);
}

bool DisplayControl::FindDevice(const char* deviceString, bool log, DisplayDeviceInfo& device) {
  // Enumerates adapters from index 0 until the call fails and compares device strings exactly;
  // device is reset before each call, so no earlier adapter's fields carry over.
  for (uint32_t index = 0;; ++index) {
    device = DisplayDeviceInfo{};
    if (!ports_.devices.DisplayDevice(index, device)) return false;
    if (log) ports_.console.Write(FormatText("devicestring--%s\n", device.deviceString.c_str()));
    if (device.deviceString == deviceString) return true;
  }
}

int DisplayControl::IsDisplayDevicePresent(const char* deviceString) {
  DisplayDeviceInfo device;
  return PrimarySettingsReadable() && FindDevice(deviceString, false, device) ? 1 : 0;
}

int DisplayControl::AttachDisplayDevice(int attach, int width, int height) {
  const bool extension = displayMode_.load() == Extension;
  if (!PrimarySettingsReadable()) {
    ports_.messageBoxes.ShowMessage("Can't get display settings", "", kMbOk);
    return 0;
  }
  DisplayDeviceInfo device;
  if (!FindDevice(extension ? kVirtualDisplayString : kMirrorDisplayString, true, device)) {
    ports_.messageBoxes.ShowMessage("No AuxDisp driver found", "", kMbOk);
    return 0;
  }
  const std::string subkeyName = DeviceSubkeyName(device.deviceKey);

  const std::string servicePath = std::string(kHardwareProfileServices) + ServiceName(extension, windows64_);
  std::unique_ptr<RegistryKey> serviceKey = ports_.registry.CreateLocalMachineKey(servicePath.c_str());
  if (serviceKey == nullptr) {
    ports_.console.Write("Can't access registry.\n");
    return 0;
  }
  std::unique_ptr<RegistryKey> deviceKey = serviceKey->CreateSubKey(subkeyName.c_str());
  if (deviceKey == nullptr) {
    ports_.console.Write("Can't access DEVICE# hardware profiles key.\n");
    return 0;
  }
  // The driver only follows a mode change while the flag says attached, so it
  // is set for a detach too and cleared afterwards.
  if (!deviceKey->SetDword(kAttachToDesktop, 1)) {
    ports_.console.Write(FormatText("Can't set Attach.ToDesktop to 0x%x\n", 1u));
    return 0;
  }

  DevMode mode;
  mode.size = kDevModeSize;
  // Starts from the device's mode as stored in the registry, or from a zeroed mode when none can
  // be read.
  if (!ports_.settings.ReadSettings(device.deviceName.c_str(), SettingsSource::Registry, mode)) {
    mode = DevMode{};
  }
  if (attach != 0) {
    mode.pelsWidth = static_cast<uint32_t>(width);
    mode.pelsHeight = static_cast<uint32_t>(height);
    mode.bitsPerPel = 32;
  } else {
    // A detach sends a zeroed mode, so width, height and depth are all 0.
    mode = DevMode{};
  }
  // size and fields are set after the branches because either branch may have replaced the whole
  // record.
  mode.size = kDevModeSize;
  mode.fields = extension ? kExtensionFields : kMirrorFields;

  ports_.console.Write(FormatText("--%s\n", attach != 0 ? "Install" : "Uninstall"));
  // The mode is stored in the registry first and then applied with flags 0 so it takes effect now;
  // neither result changes the return value.
  const int32_t stored = ports_.settings.ChangeSettings(device.deviceName.c_str(), mode, kCdsUpdateRegistry);
  ports_.console.Write(
      FormatText("Update Register on device mode: %s\n", DisplayChangeResultName(stored).c_str()));
  const int32_t dynamic = ports_.settings.ChangeSettings(device.deviceName.c_str(), mode, 0);
  ports_.console.Write(
      FormatText("Raw dynamic mode change on device mode: %s\n", DisplayChangeResultName(dynamic).c_str()));

  // Only a detach clears the flag, and only after both mode changes have run with it set.
  if (attach == 0 && !deviceKey->SetDword(kAttachToDesktop, 0)) {
    ports_.console.Write("Can't set Attach.ToDesktop to 0x0\n");
    return 0;
  }
  return 1;
}

}  // namespace vexa
