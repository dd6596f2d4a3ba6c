/*
 * Declares the system probes: WOW64 status, program bitness, version numbers and the Windows
 * directory.
 */
#pragma once

#include "platform/system_probes.h"

namespace vexa::win32 {

class Win32SystemProbes final : public SystemProbes {
 public:
  std::optional<bool> IsWow64Process() override;
  bool ProgramIs64Bit() override;
  bool VersionEx(WindowsVersion& version) override;
  bool WindowsDirectory(std::string& path) override;
};

}  // namespace vexa::win32
