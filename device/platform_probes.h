#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/processes.h"
#include "platform/system_probes.h"

namespace vexa {

// Where the tray program and the uninstaller differ in these operations.
struct ProgramVariant {
  // Title of the program's message boxes; null for plain boxes with Windows'
  // default title (the uninstaller).
  const char* messageTitle = nullptr;
  // Whether the runner writes its console lines.
  bool logLines = false;
};

struct ProbePorts {
  SystemProbes& system;
  Processes& processes;
  ThreadMessages& messages;
  FileSystem& fileSystem;
  MessageBoxes& messageBoxes;
  Console& console;
  DebugOutput& debug;
};

// The 64-bit tests, the Windows version probe, the hidden command runner, the
// detached launcher and the deletion of the program's own file.
class PlatformProbes {
 public:
  PlatformProbes(const ProbePorts& ports, ProgramVariant variant) : ports_(ports), variant_(variant) {}

  // Nonzero when this is a 32-bit process on 64-bit Windows.
  int IsWow64();
  // Whether Windows itself is 64-bit: always for a 64-bit build, else IsWow64.
  // Tool names, registry paths, service keys and driver file names follow it.
  bool IsWindows64();
  // Logs the Windows version; 0 on every version.
  int IsExtensionAvailable();
  // Runs a command hidden until it ends: 1 when it could be started.
  int MyhellExecute(const char* commandLine);
  // Runs a command hidden until it ends and collects what it wrote; false
  // (with the system error code) when it can't be started.
  bool RunHidden(const char* commandLine, std::string& output, uint32_t& error);
  // Starts a program hidden on its own at the priority class: 0, or the
  // system error code. normalFile, when given, gets normal attributes just
  // before the program is let go.
  uint32_t LaunchDetached(const char* commandLine, uint32_t priorityClass, const char* normalFile = nullptr);
  // Starts the deletion of the program's own file: 0, 1 (own path or
  // interpreter unknown), 2 (no short path), or the system error code.
  uint32_t DeleteSelf();

  const ProgramVariant& Variant() const { return variant_; }

 private:
  // Starts a command hidden with its output on a pipe and lets it run.
  std::unique_ptr<PipedProcess> StartHidden(const char* commandLine, uint32_t& error);
  // Keeps the thread's messages moving and the pipe drained until the command ends.
  void WaitCollecting(PipedProcess& process, std::string& output);

  ProbePorts ports_;
  ProgramVariant variant_;
};

}  // namespace vexa
