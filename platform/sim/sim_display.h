#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/display_devices.h"
#include "platform/display_settings.h"
#include "platform/sim/sim_windows.h"

namespace vexa::sim {

struct ModeChange {
  std::string deviceName;
  DevMode mode;
  uint32_t flags = 0;
  int32_t result = 0;
};

struct SimDisplayDevice {
  DisplayDeviceInfo info;
  DevMode registrySettings;  // what ENUM_REGISTRY_SETTINGS reads
  bool attached = false;     // has a desktop area
  uint32_t width = 0;
  uint32_t height = 0;
};

// The display adapters of the simulated PC and the primary screen's mode (one
// mode, whichever settings are asked for).
// Every mode change a device is given is recorded. The ports and PaintSize
// may be called from several threads (the program's and the mirror driver's);
// the rest sets the PC up or reads it afterwards.
class SimDisplay final : public DisplayDevices, public DisplaySettings {
 public:
  SimDisplay();

  bool DisplayDevice(uint32_t index, DisplayDeviceInfo& device) override;
  bool ReadSettings(const char* deviceName, SettingsSource source, DevMode& mode) override;
  int32_t ChangeSettings(const char* deviceName, const DevMode& mode, uint32_t flags) override;
  int32_t SystemMetric(int index) override;

  // The primary adapter "\\.\DISPLAY1" is always the first device.
  void AddDevice(const SimDisplayDevice& device) { devices_.push_back(device); }
  void RemoveDevice(const std::string& deviceString);
  SimDisplayDevice* Find(const std::string& deviceString);
  // The size the display device's desktop area has while it is attached, else the primary screen's.
  std::pair<uint32_t, uint32_t> PaintSize(const std::string& deviceString);
  DevMode& PrimaryMode() { return primary_; }
  const std::vector<ModeChange>& Changes() const { return changes_; }

  // Faults and answers: the primary's current settings can't be read; the
  // results the next mode changes return (successful when the queue is empty).
  void FailCurrentSettings(bool fail) { failCurrentSettings_ = fail; }
  void QueueChangeResult(int32_t result) { changeResults_.push_back(result); }
  // Every change of the primary's mode fails with this result (0: none does).
  void FailPrimaryChanges(int32_t result) { failPrimaryChanges_ = result; }
  // A change of the primary's mode is announced to these windows with
  // WM_DISPLAYCHANGE (depth; width and height), and the change returns when
  // every window has handled it.
  void AnnounceChangesTo(SimWindows& windows) { announceTo_ = &windows; }

 private:
  void ChangePrimary(const DevMode& mode);

  std::mutex mutex_;
  std::vector<SimDisplayDevice> devices_;
  DevMode primary_;
  std::vector<ModeChange> changes_;
  std::deque<int32_t> changeResults_;
  bool failCurrentSettings_ = false;
  SimWindows* announceTo_ = nullptr;
  int32_t failPrimaryChanges_ = kDispChangeSuccessful;
};

// The mirror and virtual displays the package's drivers provide, with the
// registry key paths Windows gives their devices.
SimDisplayDevice MirrorDisplayDevice();
SimDisplayDevice VirtualDisplayDevice();

}  // namespace vexa::sim
