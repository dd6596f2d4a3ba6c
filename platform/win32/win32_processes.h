#pragma once

#include "platform/processes.h"

namespace vexa::win32 {

// Programs started with CreateProcessA, and the program's own path and
// environment.
class Win32Processes final : public Processes {
 public:
  std::unique_ptr<PipedProcess> StartPiped(const char* commandLine, uint32_t& error) override;
  std::unique_ptr<DetachedProcess> StartDetached(const char* commandLine, uint32_t& error) override;
  bool SetOwnPriority(uint32_t priorityClass) override;
  bool OwnProgramPath(std::string& path) override;
  bool EnvironmentVariable(const char* name, std::string& value) override;
  bool ShortPathName(const char* path, std::string& shortPath) override;
};

}  // namespace vexa::win32
