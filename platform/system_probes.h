#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexa {

struct WindowsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
};

// What the program asks about the Windows it runs on.
class SystemProbes {
 public:
  virtual ~SystemProbes() = default;
  // "IsWow64Process" looked up in "kernel32" (GetModuleHandleA,
  // GetProcAddress) and called for the own process: nullopt when the function
  // is missing, else its answer (false when the call fails).
  virtual std::optional<bool> IsWow64Process() = 0;
  // Whether this program itself is a 64-bit build.
  virtual bool ProgramIs64Bit() = 0;
  // GetVersionExA with a zeroed extended record (156 bytes, size 156);
  // false when the call fails.
  virtual bool VersionEx(WindowsVersion& version) = 0;
  // GetWindowsDirectoryA into 512 characters; false on failure or when it does not fit.
  virtual bool WindowsDirectory(std::string& path) = 0;
};

}  // namespace vexa
