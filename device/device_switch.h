#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "device/device_command.h"
#include "device/platform_probes.h"
#include "device/device_disks.h"
#include "device/vendor_scsi.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/message_box.h"
#include "platform/usb_device.h"

namespace vexa {

inline constexpr char kBulkHardwareId[] = "USB\\VID_1DE1&PID_5501";
inline constexpr char kQuotedBulkHardwareId[] = "\"USB\\VID_1DE1&PID_5501\"";
inline constexpr char kDevconTool64[] = "devcon_amd64.exe";
inline constexpr char kDevconTool32[] = "devcon_i386.exe";

// Device state byte: bit 7 the bulk device, bits 0-6 the letter of its disk.
inline constexpr uint8_t kBulkDevicePresent = 0x80;

// The mode this process last switched the device to (0 mass storage, 1
// mini-monitor), shared by every switch object; 0 at start.
using DeviceMode = std::atomic<int>;

struct DeviceSwitchPorts {
  Drives& drives;
  DeviceFiles& deviceFiles;
  DeviceCommandPipes& commandPipes;
  Clock& clock;
  Console& console;
  MessageBoxes& messageBoxes;
};

// The tool that lists and installs devices, by the bitness of Windows.
const char* DevconTool(bool windows64);

// Finding the device in either personality and switching between them.
class CDeviceSwitch {
 public:
  // debugLog: the settings' debug switch (the finder's output is logged).
  CDeviceSwitch(const DeviceSwitchPorts& ports, PlatformProbes& probes, DeviceMode& currentMode, bool debugLog)
      : ports_(ports), probes_(probes), currentMode_(currentMode), debugLog_(debugLog) {}
  virtual ~CDeviceSwitch() = default;

  // 1 when the device was switched to mode (0 or 1) now.
  int SetDeviceMode(int mode);
  // The mode this process last switched the device to.
  int CurrentMode() const { return currentMode_.load(); }
  uint8_t GetDeviceState();
  char GetDriveLetter();
  int FindDeviceDrive(const char* id, char* letter);
  int IsDeviceDrive(char letter, const char* id);
  int QueryDriveId(OsHandle drive, DriveIdAnswer& answer);
  // 1 when drive is the invalid handle (nothing sent), else 0.
  int SendScsiCommand(OsHandle drive, uint8_t* data, int length, const ScsiCdb& cdb);
  int SwitchToMiniMonitor();
  int Trans2Minimonitor();
  int FindBulkDevice();
  int ParseFindOutput(const std::string& text);

 private:
  OsHandle OpenDrive(char letter);

  DeviceSwitchPorts ports_;
  PlatformProbes& probes_;
  DeviceMode& currentMode_;
  bool debugLog_;
};

}  // namespace vexa
