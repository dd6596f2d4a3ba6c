#pragma once

#include "platform/registry.h"

namespace vexa::win32 {

// Keys below HKEY_LOCAL_MACHINE, created or opened as they already are.
class Win32Registry final : public Registry, public RegistryLookup {
 public:
  std::unique_ptr<RegistryKey> CreateLocalMachineKey(const char* path) override;
  std::unique_ptr<ExistingKey> OpenLocalMachineKey(const char* path, KeyAccess access) override;
};

}  // namespace vexa::win32
