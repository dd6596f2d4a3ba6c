/*
 * Models the simulated PC's display adapters and the primary screen's mode. The constructor puts
 * the primary adapter first, and the two factories build the driver devices that callers add
 * later. ReadSettings and ChangeSettings act on primary_ when given no device name and on a
 * matching entry of devices_ otherwise. ChangeSettings also records every call and takes its
 * result from the configured faults. A primary change that alters the mode is broadcast to the
 * registered windows.
 */
#include "platform/sim/sim_display.h"

#include <algorithm>

namespace vexa::sim {
namespace {

constexpr uint32_t kAttachedToDesktop = 0x1;
constexpr uint32_t kPrimaryDevice = 0x4;
constexpr uint32_t kMirroringDriver = 0x8;

// Every mode built here names width, height, depth, frequency and position, so ChangePrimary
// applies all four values it checks.
DevMode Mode(uint32_t width, uint32_t height, uint32_t bits, uint32_t frequency) {
  DevMode mode;
  mode.size = kDevModeSize;
  mode.fields = kDmBitsPerPel | kDmPelsWidth | kDmPelsHeight | kDmDisplayFrequency | kDmPosition;
  mode.pelsWidth = width;
  mode.pelsHeight = height;
  mode.bitsPerPel = bits;
  mode.displayFrequency = frequency;
  return mode;
}

}  // namespace

SimDisplayDevice MirrorDisplayDevice() {
  SimDisplayDevice device;
  device.info = {"\\\\.\\DISPLAYV1", "Vexa Display Mirror", kMirroringDriver,
                 "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\auxdispproduct\\Device0"};
  device.registrySettings = Mode(0, 0, 32, 0);
  return device;
}

SimDisplayDevice VirtualDisplayDevice() {
  SimDisplayDevice device;
  device.info = {"\\\\.\\DISPLAY2", "Vexa Display", 0,
                 "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{5B9D4C4E-AE06-4F8B-9A3B-"
                 "3C7A1F2E8D10}\\0000"};
  device.registrySettings = Mode(800, 480, 32, 60);
  // At x = 1920 the 800 x 480 area starts where the 1920-wide primary screen ends, to its right.
  device.registrySettings.positionX = 1920;
  return device;
}

SimDisplay::SimDisplay() : primary_(Mode(1920, 1080, 32, 60)) {
  SimDisplayDevice primary;
  primary.info = {"\\\\.\\DISPLAY1", "Standard VGA Graphics Adapter", kAttachedToDesktop | kPrimaryDevice,
                  "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{0}\\0000"};
  primary.registrySettings = primary_;
  primary.attached = true;
  devices_.push_back(primary);
}

bool SimDisplay::DisplayDevice(uint32_t index, DisplayDeviceInfo& device) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= devices_.size()) return false;
  device = devices_[index].info;
  return true;
}

bool SimDisplay::ReadSettings(const char* deviceName, SettingsSource source, DevMode& mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (deviceName == nullptr) {
    if (failCurrentSettings_) return false;
    mode = primary_;
    return true;
  }
  const auto device = std::find_if(devices_.begin(), devices_.end(),
                                   [&](const SimDisplayDevice& d) { return d.info.deviceName == deviceName; });
  if (device == devices_.end()) return false;
  if (source == SettingsSource::Registry) {
    mode = device->registrySettings;
  } else {
    // Current settings come from the live size; a detached device reports depth 0, and frequency
    // is always 0. An attached 800 x 480 device reads 800 x 480 x 32.
    mode = Mode(device->width, device->height, device->attached ? 32 : 0, 0);
  }
  return true;
}

int32_t SimDisplay::ChangeSettings(const char* deviceName, const DevMode& mode, uint32_t flags) {
  std::unique_lock<std::mutex> lock(mutex_);
  int32_t result = kDispChangeSuccessful;
  // A primary fault takes priority and leaves the queued results untouched. Otherwise any call,
  // primary or not, consumes the queue's front.
  if (deviceName == nullptr && failPrimaryChanges_ != kDispChangeSuccessful) {
    result = failPrimaryChanges_;
  } else if (!changeResults_.empty()) {
    result = changeResults_.front();
    changeResults_.pop_front();
  }
  // Every call is recorded with its result, failures included; a null name is stored as an empty
  // string.
  changes_.push_back({deviceName != nullptr ? deviceName : "", mode, flags, result});
  if (deviceName == nullptr) {
    const DevMode before = primary_;
    if (result == kDispChangeSuccessful) ChangePrimary(mode);
    // Announced only when the mode really changed, so a failed change, or one repeating the
    // current values, broadcasts nothing.
    if (announceTo_ != nullptr && !(primary_ == before)) {
      // Height goes in the high 16 bits and width in the low 16: 1920 x 1080 packs to 0x04380780.
      const auto size = static_cast<intptr_t>((primary_.pelsHeight & 0xFFFF) << 16 | (primary_.pelsWidth & 0xFFFF));
      const uint32_t bits = primary_.bitsPerPel;
      // The windows may read the settings while they handle the change.
      lock.unlock();
      announceTo_->Broadcast(kWmDisplayChange, bits, size);
    }
    return result;
  }
  SimDisplayDevice* device = nullptr;
  for (SimDisplayDevice& d : devices_) {
    // There is no break, so when two devices share a name the last one is changed.
    if (d.info.deviceName == deviceName) device = &d;
  }
  if (device == nullptr || result != kDispChangeSuccessful) return result;
  if (flags & kCdsUpdateRegistry) device->registrySettings = mode;
  // A zero width or height detaches the device; any nonzero pair attaches it.
  device->attached = mode.pelsWidth != 0 && mode.pelsHeight != 0;
  device->width = mode.pelsWidth;
  device->height = mode.pelsHeight;
  return result;
}

// Only the members the mode's fields name change, as Windows takes them.
void SimDisplay::ChangePrimary(const DevMode& mode) {
  if (mode.fields & kDmPelsWidth) primary_.pelsWidth = mode.pelsWidth;
  if (mode.fields & kDmPelsHeight) primary_.pelsHeight = mode.pelsHeight;
  if (mode.fields & kDmBitsPerPel) primary_.bitsPerPel = mode.bitsPerPel;
  if (mode.fields & kDmDisplayFrequency) primary_.displayFrequency = mode.displayFrequency;
}

int32_t SimDisplay::SystemMetric(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index == kSmCxScreen) return static_cast<int32_t>(primary_.pelsWidth);
  if (index == kSmCyScreen) return static_cast<int32_t>(primary_.pelsHeight);
  return 0;
}

void SimDisplay::RemoveDevice(const std::string& deviceString) {
  std::erase_if(devices_, [&](const SimDisplayDevice& d) { return d.info.deviceString == deviceString; });
}

std::pair<uint32_t, uint32_t> SimDisplay::PaintSize(const std::string& deviceString) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const SimDisplayDevice& d : devices_) {
    if (d.info.deviceString == deviceString && d.attached) return {d.width, d.height};
  }
  // Unknown or detached devices fall back to the primary screen's size.
  return {primary_.pelsWidth, primary_.pelsHeight};
}

SimDisplayDevice* SimDisplay::Find(const std::string& deviceString) {
  for (SimDisplayDevice& d : devices_) {
    if (d.info.deviceString == deviceString) return &d;
  }
  // The pointer is into devices_, so AddDevice or RemoveDevice can invalidate it.
  return nullptr;
}

}  // namespace vexa::sim
