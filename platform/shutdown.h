#pragma once

#include <cstdint>

namespace vexa {

inline constexpr char kShutdownPrivilege[] = "SeShutdownPrivilege";
inline constexpr uint32_t kEwxShutdown = 0x1;
inline constexpr uint32_t kEwxReboot = 0x2;
inline constexpr uint32_t kEwxForce = 0x4;

// Ending the Windows session.
class Shutdown {
 public:
  virtual ~Shutdown() = default;
  // OpenProcessToken(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY), LookupPrivilegeValueA
  // and AdjustTokenPrivileges enabling that one privilege. False when the token
  // can't be opened; else error holds GetLastError after the adjustment (0 when
  // the privilege is enabled).
  virtual bool EnablePrivilege(const char* name, uint32_t& error) = 0;
  // ExitWindowsEx(flags, reason 0).
  virtual bool ExitWindows(uint32_t flags) = 0;
};

}  // namespace vexa
