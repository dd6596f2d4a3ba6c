#pragma once

// winuser.h's ExitWindows macro would rewrite the port's method of that
// name; a file that sees <windows.h> first must include this before the port.
#undef ExitWindows

#include "platform/shutdown.h"

namespace vexa::win32 {

class Win32Shutdown final : public Shutdown {
 public:
  bool EnablePrivilege(const char* name, uint32_t& error) override;
  bool ExitWindows(uint32_t flags) override;
};

}  // namespace vexa::win32
