/*
 * Makes sure at startup that the device's USB bulk driver and the mirror display driver are
 * installed, installing either through DriverBatch when it is missing. CheckDriver fixes the
 * order: the registry lookup of the bulk instance, then the bulk install, which may wait for the
 * device and switch it to bulk mode through a local CDeviceSwitch, then the mirror check through
 * DisplayControl. A reboot accepted after a mirror install runs on a worker thread that the
 * destructor joins. The same class also handles uninstall, removing the mirror driver and starting
 * the package uninstaller, and flips the Direct3D/DirectDraw software-only values.
 */
#include "device/driver_check.h"

#include <cctype>
#include <memory>
#include <string>

#include "platform/text_format.h"

namespace vexa {
namespace {

constexpr uint32_t kRebootDelayMs = 2000;
constexpr size_t kDeviceDescBytes = 128;
// Printed after the file name by LogRegistryError to tell the registry failure points apart.
constexpr int kOpenUsbKeyFailed = 1536;
constexpr int kEnumerationFailed = 1559;
constexpr int kOpenInstanceFailed = 1578;

struct AccelerationKeys {
  const char* direct3d;
  const char* directDraw;
  const char* direct3dLine;
  const char* directDrawLine;
};

// The two tables differ only in the Wow6432node key paths and the debug lines;
// SetGraphicsEmulation picks one by IsWindows64.
constexpr AccelerationKeys kAcceleration32{"SOFTWARE\\Microsoft\\Direct3D\\Drivers", "SOFTWARE\\Microsoft\\DirectDraw",
                                           "====== 32 direct 3d ok ======== \r\n",
                                           "====== 32 direct ok= 3 ======== \r\n"};
constexpr AccelerationKeys kAcceleration64{"SOFTWARE\\Wow6432node\\Microsoft\\Direct3D\\Drivers",
                                           "SOFTWARE\\Wow6432node\\Microsoft\\DirectDraw",
                                           "====== 64 direct 3d ok ======== \r\n",
                                           "====== 64 direct draw ok ======== \r\n"};

// The sizes are compared first, so the loop never reads past either string. Each byte is folded
// through unsigned char; "ABC" and "abc" match.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
  const std::string other = b;
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(other[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

DriverCheck::~DriverCheck() {
  if (rebootWorker_.joinable()) rebootWorker_.join();
}

int DriverCheck::CheckDriver() {
  // Redirected before any other step, so every console line of the check lands in the debug file.
  if (debugLog_) ports_.consoleRedirect.RedirectToFile(kDebugLogFile);
  // A missing bulk driver that can't be installed ends the check with 0 before the mirror driver
  // is looked at.
  if (FindBulkDriver() == 0) {
    if (InstallBulkDriver() == 0) return 0;
    ports_.debug.Output("=====CheckDriver===== \r\n");
  }
  int result = 1;
  bool rebootNeeded = false;
  // result stays 1 when the mirror display is already there; a failed mirror install returns 0 and
  // never asks about a reboot.
  if (display_.IsDisplayDevicePresent(kMirrorDisplayString) == 0) {
    result = InstallMirrorDriver();
    rebootNeeded = result != 0;
  }
  // A thread that is still joinable is never assigned over, because that would end the program; a
  // second accepted prompt then starts no second reboot.
  if (rebootNeeded && ports_.rebootPrompt.Ask() == kIdOk && !rebootWorker_.joinable()) {
    // The program goes on starting; the reboot comes a little later.
    rebootWorker_ = std::thread([this] {
      ports_.clock.Sleep(kRebootDelayMs);
      // The result is dropped: if the privilege or the request fails, nothing else happens.
      RebootSystem(0);
    });
  }
  return result;
}

void DriverCheck::LogRegistryError(int point) {
  ports_.console.Write(FormatText("Error--%s[%d]\n", __FILE__, point));
}

int DriverCheck::FindBulkDriver() {
  ports_.debug.Output("=====FindBulkDriver===== \r\n");
  std::unique_ptr<ExistingKey> usbKey = ports_.registryLookup.OpenLocalMachineKey(kBulkDriverKey, KeyAccess::Read);
  if (usbKey == nullptr) {
    LogRegistryError(kOpenUsbKeyFailed);
    return 0;
  }
  // Subkeys are read by index until EnumSubKey reports an error (logged, 0) or gives an empty name
  // (not found, 0). Only the subkey named kBulkInstanceName, in any case, is opened. It counts
  // when its DeviceDesc, read up to 128 bytes, contains "Vexa USB"; otherwise the walk goes on.
  for (uint32_t index = 0;; ++index) {
    std::string name;
    if (usbKey->EnumSubKey(index, name) != 0) {
      LogRegistryError(kEnumerationFailed);
      return 0;
    }
    if (name.empty()) return 0;
    if (!EqualsIgnoringCase(name, kBulkInstanceName)) continue;
    std::unique_ptr<ExistingKey> instance = usbKey->OpenSubKey(name.c_str(), KeyAccess::Read);
    if (instance == nullptr) {
      LogRegistryError(kOpenInstanceFailed);
      return 0;
    }
    if (instance->ReadText("DeviceDesc", kDeviceDescBytes).find("Vexa USB") != std::string::npos) return 1;
  }
}

int DriverCheck::InstallBulkDriver() {
  ports_.debug.Output("=====InstallBulkDriver===== \r\n");
  CDeviceSwitch deviceSwitch(switchPorts_, probes_, deviceMode_, debugLog_);
  const char* title = probes_.Variant().messageTitle;
  const auto readState = [&] {
    const uint8_t state = deviceSwitch.GetDeviceState();
    ports_.console.Write(FormatText("InstallDriver--devinfo = %d\n", state));
    return state;
  };
  uint8_t state = readState();
  // State 0 means no device: each OK reads the state again, and any other answer gives up without
  // installing.
  while (state == 0) {
    const int answer = ports_.messageBoxes.ShowMessage("Please connect device to continue install...!", title,
                                                       kMbOkCancel | kMbIconInformation);
    if (answer != kIdOk) return 0;
    state = readState();
  }
  // Any other nonzero state but kBulkDevicePresent has the device switched to mode 1 before the
  // driver is installed.
  if (state != kBulkDevicePresent) {
    if (deviceSwitch.SetDeviceMode(1) == 0) {
      ports_.messageBoxes.ShowMessage("Switch to bulk Failure!", title, kMbOk);
      return 0;
    }
    ports_.debug.Output(" check bulkmass storage Mode \r\n");
  }
  if (batch_.InstallDevice(kBulkBatchFile, kBulkInf, kQuotedBulkHardwareId, 1) == 0) {
    ports_.messageBoxes.ShowMessage("Install Vexa USB Driver fail!", title, kMbOk);
    return 0;
  }
  return 1;
}

int DriverCheck::InstallMirrorDriver() {
  if (batch_.InstallDevice(kMirrorBatchFile, kMirrorInf, kMirrorHardwareId, 0) == 0) {
    ports_.messageBoxes.ShowMessage("Install Vexa VGA Driver fail!", probes_.Variant().messageTitle, kMbOk);
    return 0;
  }
  return 1;
}

int DriverCheck::RebootSystem(int shutdown) {
  uint32_t error = 0;
  // Both the call and the error it reports must be clean before the forced exit is requested;
  // kEwxForce is added to reboot and shutdown alike.
  if (!ports_.shutdown.EnablePrivilege(kShutdownPrivilege, error) || error != 0) return 0;
  const uint32_t flags = (shutdown == 0 ? kEwxReboot : kEwxShutdown) | kEwxForce;
  return ports_.shutdown.ExitWindowsSession(flags) ? 1 : 0;
}

bool DriverCheck::SetExistingDword(const char* keyPath, const char* valueName, uint32_t value) {
  std::unique_ptr<RegistryKey> key = ports_.registry.CreateLocalMachineKey(keyPath);
  return key != nullptr && key->SetDword(valueName, value);
}

void DriverCheck::SetGraphicsEmulation(int on) {
  const uint32_t value = on != 0 ? 1 : 0;
  const AccelerationKeys& keys = probes_.IsWindows64() ? kAcceleration64 : kAcceleration32;
  // The key opened here is only a test and is released at once. CreateLocalMachineKey may create a
  // key, so this check keeps values from being written under keys that don't exist.
  const auto exists = [&](const char* path) {
    return ports_.registryLookup.OpenLocalMachineKey(path, KeyAccess::AllAccess) != nullptr;
  };
  // A missing Direct3D key is skipped and DirectDraw is still tried; a failed Direct3D write stops
  // before DirectDraw.
  if (exists(keys.direct3d)) {
    if (!SetExistingDword(keys.direct3d, "SoftwareOnly", value)) return;
    ports_.debug.Output(keys.direct3dLine);
  }
  if (!exists(keys.directDraw) || !SetExistingDword(keys.directDraw, "EmulationOnly", value)) return;
  ports_.debug.Output(keys.directDrawLine);
}

int DriverCheck::UninstallDrivers() {
  // The results of the removal and of the file deletion are ignored; only starting the uninstaller
  // decides the return.
  batch_.RemoveDevice(kMirrorBatchFile, kMirrorHardwareId, 1);
  batch_.DeleteDriverFiles(kMirrorInf, kMirrorDriverStem);
  const uint32_t error = probes_.LaunchDetached(kPackageUninstaller, kIdlePriorityClass, kPackageUninstaller);
  if (error != 0) return static_cast<int>(error);
  // The message first: a running program's file can't be deleted, so the
  // deletion is started only as the program is about to end.
  ports_.messageBoxes.ShowMessage("Please wait...", "Uninstall", kMbOk);
  // Its result isn't checked; the return is 0 either way.
  probes_.DeleteSelf();
  return 0;
}

}  // namespace vexa
