/*
 * Sets the program up. The constructor wires the probes, the display control, the engine and the
 * reboot prompt. InitInstance either runs the uninstall command or, on a normal start, takes the
 * single-instance mutex, loads the configuration, builds the device parts, checks the driver and
 * runs the tray dialog. The device parts take their debug flag from the settings. On the uninstall
 * path the settings are never loaded, so that flag keeps its default. ExitInstance closes the
 * mutex.
 */
#include "shell/vexa_program.h"

#include <cstring>

#include "platform/ascii_case.h"
#include "shell/configuration.h"

namespace vexa {

// display_ reads capture_.displayMode and the probes' 64-bit answer, and engine_ keeps references
// to capture_, settings_ and display_.
VexaProgram::VexaProgram(const ProgramPorts& ports)
    : ports_(ports),
      probes_(ports.probes, ProgramVariant{kProgramTitle, true}),
      display_({ports.displayDevices, ports.engine.displaySettings, ports.registry, ports.engine.console,
                ports.engine.messageBoxes},
               capture_.displayMode, probes_.IsWindows64()),
      engine_(ports.engine, capture_, settings_, display_),
      rebootDlg_(ports.dialogs, strings_) {}

VexaProgram::~VexaProgram() = default;

// Each part is built in place. batch_ comes first because driverCheck_ takes *batch_, and
// driverCheck_ receives the same switch ports as deviceSwitch_.
void VexaProgram::BuildDeviceParts() {
  const bool debugLog = settings_.debugEnabled != 0;
  const EnginePorts& e = ports_.engine;
  batch_.emplace(DriverBatchPorts{e.files, ports_.probes.fileSystem, ports_.probes.system, e.messageBoxes}, probes_,
                 debugLog);
  const DeviceSwitchPorts switchPorts{ports_.drives, e.deviceFiles, engine_.CommandPipes(), e.clock, e.console, e.messageBoxes};
  deviceSwitch_.emplace(switchPorts, probes_, deviceMode_, debugLog);
  const DriverCheckPorts checkPorts{ports_.registry, ports_.registryLookup, ports_.consoleRedirect, e.console, e.debug,
                                    e.messageBoxes,  rebootDlg_,           ports_.shutdown,        e.clock};
  driverCheck_.emplace(checkPorts, switchPorts, probes_, *batch_, display_, deviceMode_, debugLog);
}

int VexaProgram::InitInstance(const char* commandLine) {
  // Any non-empty command line returns 1 without a dialog; only the uninstall command does
  // anything.
  if (commandLine != nullptr && commandLine[0] != '\0') {
    // Handled before the instance check: the removal runs while the tray program does too.
    if (EqualsIgnoringCase(commandLine, kUninstallCommand)) {
      BuildDeviceParts();
      driverCheck_->UninstallDrivers();
    }
    return 1;
  }
  bool alreadyRunning = false;
  NamedMutexes& mutexes = ports_.mutexes;
  // alreadyRunning tells whether another instance already holds the name; this handle is kept
  // either way until ExitInstance.
  instanceMutex_ = OwnedHandle(mutexes.CreateNamedMutex(kMutexName, true, alreadyRunning),
                               [&mutexes](OsHandle mutex) { mutexes.CloseMutex(mutex); });
  // The instance that runs keeps the device.
  if (alreadyRunning) return 0;
  // A failed load shows its message and returns before any device part is built.
  if (LoadConfiguration({ports_.profiles, ports_.environment}, workDir_, settings_, strings_) == 0) {
    ports_.engine.messageBoxes.ShowMessage(kLoadFailedMessage, kProgramTitle, kMbOk);
    return 0;
  }
  BuildDeviceParts();
  // A failed driver check, which may have shown the reboot prompt, ends the start without a
  // dialog.
  if (driverCheck_->CheckDriver() == 0) return 0;
  return RunDialog();
}

int VexaProgram::RunDialog() {
  const TrayDialogPorts dialogPorts{ports_.loop,
                                    ports_.windows,
                                    ports_.engine.windows,
                                    ports_.trayIcons,
                                    ports_.menus,
                                    ports_.cursor,
                                    ports_.dialogs,
                                    ports_.engine.messageBoxes,
                                    ports_.engine.displaySettings,
                                    ports_.engine.console,
                                    ports_.engine.debug,
                                    ports_.engine.clock,
                                    ports_.engine.deviceFiles};
  // The dialog lives only for this call: DoModal returns when its loop ends, and RunDialog returns
  // 0 whatever happened.
  CTrayDlg dialog(dialogPorts,
                  {engine_, capture_, display_, *deviceSwitch_, *driverCheck_, engine_.CommandPipes(), strings_, ui_});
  dialog.DoModal();
  return 0;
}

int VexaProgram::ExitInstance() {
  instanceMutex_.Reset();
  return 0;
}

}  // namespace vexa
