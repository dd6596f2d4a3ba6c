#include "uninstall/uninstaller.h"

#include <memory>
#include <string>

#include "platform/text_format.h"

namespace vexa {

Uninstaller::Uninstaller(const UninstallPorts& ports)
    : ports_(ports),
      probes_({ports.system, ports.processes, ports.messages, ports.fileSystem, ports.messageBoxes, ports.console,
               ports.debug},
              ProgramVariant{}),
      // No settings, so no debug switch; it only matters to installs.
      batch_({ports.files, ports.fileSystem, ports.system, ports.messageBoxes}, probes_, false) {}

bool Uninstaller::IsVistaOrLater() {
  WindowsVersion version;
  if (!ports_.system.VersionEx(version)) return false;
  ports_.console.Write(FormatText("dwMajorVersion=(%d), dwMinorVersion=(%d)\n", static_cast<int>(version.major),
                                  static_cast<int>(version.minor)));
  return version.major > 5;
}

int Uninstaller::Run() {
  // A removal that fails has shown its box; the rest goes on regardless.
  batch_.RemoveDevice(kMirrorBatchFile, kVirtualHardwareId, 1);
  batch_.RemoveDevice(kMirrorBatchFile, kMirrorHardwareId, 1);
  batch_.DeleteDriverFiles(kMirrorInf, kMirrorDriverStem);
  batch_.DeleteDriverFiles(IsVistaOrLater() ? kVirtualInfVista : kVirtualInfXp, kVirtualDriverStem);
  const bool rebootCopied = ports_.fileSystem.Copy(kRebootProgram, kRebootCopy);
  // Written before anything is started: an idle-priority program still runs
  // at once on another core, and must not find no path or the last run's.
  WriteHandOver();
  probes_.LaunchDetached(kPackageUninstaller, kIdlePriorityClass);
  // A "c:\reboot.exe" this run did not put there may be anyone's, and it
  // would run with the uninstaller's rights: it is started only after a copy.
  if (rebootCopied) probes_.LaunchDetached(kRebootCopy, kIdlePriorityClass);
  return 0;
}

void Uninstaller::WriteHandOver() {
  // A path cut to the buffer would name another file: then none is handed over.
  std::string ownPath;
  if (!ports_.processes.OwnProgramPath(ownPath)) return;
  std::unique_ptr<WritableFile> file = ports_.files.CreateForWrite(kHandOverFile);
  if (file == nullptr) return;
  file->Write(reinterpret_cast<const uint8_t*>(ownPath.data()), ownPath.size());
}

}  // namespace vexa
