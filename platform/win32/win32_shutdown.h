/*
 * Declares the shutdown port: enabling a named token privilege and ending the session.
 */
#pragma once

#include "platform/shutdown.h"

namespace vexa::win32 {

class Win32Shutdown final : public Shutdown {
 public:
  bool EnablePrivilege(const char* name, uint32_t& error) override;
  bool ExitWindowsSession(uint32_t flags) override;
};

}  // namespace vexa::win32
