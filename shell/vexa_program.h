#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/app_settings.h"
#include "common/program_title.h"
#include "device/device_switch.h"
#include "device/display_control.h"
#include "device/driver_batch.h"
#include "device/driver_check.h"
#include "device/platform_probes.h"
#include "engine/capture_engine.h"
#include "engine/capture_state.h"
#include "platform/named_mutex.h"
#include "platform/owned_handle.h"
#include "platform/process_environment.h"
#include "platform/profile_files.h"
#include "shell/language_strings.h"
#include "shell/secondary_dialogs.h"
#include "shell/tray_dialog.h"
#include "shell/ui_state.h"

namespace vexa {

inline constexpr char kUninstallCommand[] = "uninstall";
inline constexpr char kLoadFailedMessage[] = "Load initialization information failed!";

// Every port the tray program talks through.
struct ProgramPorts {
  ProfileFiles& profiles;
  ProcessEnvironment& environment;
  NamedMutexes& mutexes;
  ProbePorts probes;
  EnginePorts engine;
  DisplayDevices& displayDevices;
  Drives& drives;
  Registry& registry;
  RegistryLookup& registryLookup;
  ConsoleRedirect& consoleRedirect;
  Shutdown& shutdown;
  DialogLoop& loop;
  DialogWindows& windows;
  TrayIcons& trayIcons;
  PopupMenus& menus;
  Cursor& cursor;
  ModalDialogs& dialogs;
};

// The tray program: it owns the state the whole process shares, wires the
// ports into the device, engine and dialog parts, and runs the start-up
// (the application object's InitInstance) and its counterpart ExitInstance.
class VexaProgram {
 public:
  explicit VexaProgram(const ProgramPorts& ports);
  ~VexaProgram();
  VexaProgram(const VexaProgram&) = delete;
  VexaProgram& operator=(const VexaProgram&) = delete;

  // commandLine: what follows the program's name, blanks skipped. 1 only for
  // a command line; 0 on every other path, also after the dialog returned.
  int InitInstance(const char* commandLine);
  // Closes the single-instance mutex; the process's exit code.
  int ExitInstance();
  // Both, as the framework runs them.
  int Run(const char* commandLine) {
    InitInstance(commandLine);
    return ExitInstance();
  }

  const std::string& WorkDir() const { return workDir_; }
  const UiState& Ui() const { return ui_; }
  const LanguageStrings& Strings() const { return strings_; }
  const CaptureState& Capture() const { return capture_; }
  int CurrentDeviceMode() const { return deviceMode_.load(); }
  // Watches every frame the engine delivers; set before Run.
  void SetFrameObserver(FrameObserver* observer) { engine_.SetFrameObserver(observer); }

 private:
  // The device parts take the settings' debug switch, known once they are loaded.
  void BuildDeviceParts();
  int RunDialog();

  ProgramPorts ports_;
  std::string workDir_;
  AppSettings settings_;
  CaptureState capture_;
  UiState ui_;
  LanguageStrings strings_;
  DeviceMode deviceMode_{0};
  PlatformProbes probes_;
  DisplayControl display_;
  CaptureEngine engine_;
  CRebootDlg rebootDlg_;
  std::optional<DriverBatch> batch_;
  std::optional<CDeviceSwitch> deviceSwitch_;
  std::optional<DriverCheck> driverCheck_;
  OwnedHandle instanceMutex_;
};

}  // namespace vexa
