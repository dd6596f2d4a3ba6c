#pragma once

#include "platform/registry.h"

namespace vexa::win32 {

class Win32Registry final : public Registry {
 public:
  std::unique_ptr<RegistryKey> CreateLocalMachineKey(const char* path) override;
};

}  // namespace vexa::win32
