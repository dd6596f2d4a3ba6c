#pragma once

#include <string>
#include <vector>

#include "device/platform_probes.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/system_probes.h"

namespace vexa {

inline constexpr char kBulkBatchFile[] = "install_bulk.bat";
inline constexpr char kBulkInf[] = "usbvexadisplay.inf";
inline constexpr char kMirrorBatchFile[] = "install_auxdisp.bat";
inline constexpr char kMirrorInf[] = "auxdispmirr.inf";
inline constexpr char kMirrorHardwareId[] = "Farrowtech_auxdispproductmirr";
inline constexpr char kMirrorDriverStem[] = "auxdispmirr";

struct DriverBatchPorts {
  Files& files;
  FileSystem& fileSystem;
  SystemProbes& system;
  MessageBoxes& messageBoxes;
};

// The one-line devcon batch files and the driver files they leave behind.
class DriverBatch {
 public:
  // debugLog: the settings' debug switch, which keeps "findbulk.bat".
  DriverBatch(const DriverBatchPorts& ports, PlatformProbes& probes, bool debugLog)
      : ports_(ports), probes_(probes), debugLog_(debugLog) {}

  // Writes and runs "<tool> update|install <inf> <id>": 1 when the batch could be started.
  int InstallDevice(const char* batchFile, const char* infFile, const char* hardwareId, int update);
  // Writes and runs "<tool> remove -r <id>" ("-r" left out when not recursive).
  int RemoveDevice(const char* batchFile, const char* hardwareId, int recursive);
  // Deletes "<W>\inf\<inf>", "<W>\system32\drivers\<P><stem>.sys" and
  // "<W>\system32\<P><stem>.dll", W the Windows directory, P "64" on 64-bit
  // Windows; failures are ignored.
  void DeleteDriverFiles(const char* infFile, const char* stem);

 private:
  // The line in text mode (LF written as CR LF), replacing the file.
  bool WriteBatch(const char* batchFile, const std::string& line);

  DriverBatchPorts ports_;
  PlatformProbes& probes_;
  bool debugLog_;
};

// The three files of a display driver, in the order they are deleted.
std::vector<std::string> DriverFilePaths(const std::string& windowsDirectory, const char* infFile, const char* stem,
                                         bool windows64);

}  // namespace vexa
