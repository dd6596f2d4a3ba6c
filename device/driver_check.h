#pragma once

#include <thread>

#include "device/device_switch.h"
#include "device/display_control.h"
#include "device/driver_batch.h"
#include "device/platform_probes.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/reboot_prompt.h"
#include "platform/registry.h"
#include "platform/shutdown.h"

namespace vexa {

inline constexpr char kBulkDriverKey[] = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1DE1&PID_5501";
inline constexpr char kBulkInstanceName[] = "00000000000000000000000000000000";
inline constexpr char kDebugLogFile[] = "result.txt";

struct DriverCheckPorts {
  Registry& registry;
  RegistryLookup& registryLookup;
  ConsoleRedirect& consoleRedirect;
  Console& console;
  DebugOutput& debug;
  MessageBoxes& messageBoxes;
  RebootPrompt& rebootPrompt;
  Shutdown& shutdown;
  Clock& clock;
};

// What the tray program makes sure of before its dialog exists: the device's
// bulk driver and the mirror display driver, installed when missing; also the
// removal behind "uninstall" and the acceleration switches.
class DriverCheck {
 public:
  // debugLog: the settings' debug switch.
  DriverCheck(const DriverCheckPorts& ports, const DeviceSwitchPorts& switchPorts, PlatformProbes& probes,
              DriverBatch& batch, DisplayControl& display, DeviceMode& deviceMode, bool debugLog)
      : ports_(ports),
        switchPorts_(switchPorts),
        probes_(probes),
        batch_(batch),
        display_(display),
        deviceMode_(deviceMode),
        debugLog_(debugLog) {}
  // Waits for a pending reboot worker.
  ~DriverCheck();
  DriverCheck(const DriverCheck&) = delete;
  DriverCheck& operator=(const DriverCheck&) = delete;

  // Nonzero when the tray dialog may be created.
  int CheckDriver();
  int FindBulkDriver();
  int InstallBulkDriver();
  int InstallMirrorDriver();
  // 0 reboots, nonzero shuts down; nonzero when Windows took the request.
  int RebootSystem(int shutdown);
  void SetGraphicsEmulation(int on);
  // 0, or the system error code when the package uninstaller can't be started.
  int UninstallDrivers();

 private:
  void LogRegistryError(int point);
  // True when the key could be opened for all access and the value written.
  bool SetExistingDword(const char* keyPath, const char* valueName, uint32_t value);

  DriverCheckPorts ports_;
  DeviceSwitchPorts switchPorts_;
  PlatformProbes& probes_;
  DriverBatch& batch_;
  DisplayControl& display_;
  DeviceMode& deviceMode_;
  bool debugLog_;
  std::thread rebootWorker_;
};

}  // namespace vexa
