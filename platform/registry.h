#pragma once

#include <cstdint>
#include <memory>

namespace vexa {

// An open registry key; closing it is the destructor's job.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // Opens or creates a subkey (RegCreateKeyA); null when that fails.
  virtual std::unique_ptr<RegistryKey> CreateSubKey(const char* name) = 0;
  // Writes a REG_DWORD value; false when the write fails.
  virtual bool SetDword(const char* valueName, uint32_t value) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens or creates a key below HKEY_LOCAL_MACHINE; null when that fails.
  virtual std::unique_ptr<RegistryKey> CreateLocalMachineKey(const char* path) = 0;
};

}  // namespace vexa
