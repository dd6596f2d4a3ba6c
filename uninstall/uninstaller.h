#pragma once

#include "device/driver_batch.h"
#include "device/platform_probes.h"
#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/processes.h"
#include "platform/system_probes.h"

namespace vexa {

inline constexpr char kVirtualHardwareId[] = "Farrowtech_auxdispproduct";
inline constexpr char kVirtualDriverStem[] = "auxdisp";
inline constexpr char kVirtualInfVista[] = "auxdisp_vista.inf";
inline constexpr char kVirtualInfXp[] = "auxdisp_xp.inf";
inline constexpr char kRebootProgram[] = "reboot.exe";
inline constexpr char kRebootCopy[] = "c:\\reboot.exe";
// Where the reboot program finds the uninstaller it is to clean up after.
inline constexpr char kHandOverFile[] = "c:\\vexadisplay.ini";

struct UninstallPorts {
  SystemProbes& system;
  Processes& processes;
  ThreadMessages& messages;
  Files& files;
  FileSystem& fileSystem;
  MessageBoxes& messageBoxes;
  Console& console;
  DebugOutput& debug;
};

// The uninstaller: removes both display devices and their driver files, then
// hands over to the package uninstaller and the reboot program. It shows
// nothing unless a removal fails, and then only plain message boxes.
class Uninstaller {
 public:
  explicit Uninstaller(const UninstallPorts& ports);

  // The whole run; the program's exit code, 0 in every case.
  int Run();
  // Windows Vista or later (major version above 5); no also when the
  // version can't be read. Writes the version to standard output.
  bool IsVistaOrLater();

 private:
  // Leaves the own full path, nothing else, in the hand-over file.
  void WriteHandOver();

  UninstallPorts ports_;
  PlatformProbes probes_;
  DriverBatch batch_;
};

}  // namespace vexa
