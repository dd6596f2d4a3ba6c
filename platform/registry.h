#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

enum class KeyAccess { Read, AllAccess };  // KEY_READ, KEY_ALL_ACCESS

// A key that already existed when it was opened (RegOpenKeyExA); closed by the destructor.
class ExistingKey {
 public:
  virtual ~ExistingKey() = default;
  // RegEnumKeyA of one index into a 261-character name: 0, or the Windows
  // error code (ERROR_NO_MORE_ITEMS past the last subkey).
  virtual uint32_t EnumSubKey(uint32_t index, std::string& name) = 0;
  // RegOpenKeyExA of a subkey; null on failure.
  virtual std::unique_ptr<ExistingKey> OpenSubKey(const char* name, KeyAccess access) = 0;
  // RegQueryValueExA into a zeroed buffer of `capacity` bytes: the text up to
  // its first NUL within the buffer, empty when the read fails.
  virtual std::string ReadText(const char* valueName, size_t capacity) = 0;
};

// Opening keys of HKEY_LOCAL_MACHINE that must already exist.
class RegistryLookup {
 public:
  virtual ~RegistryLookup() = default;
  // RegOpenKeyExA below HKEY_LOCAL_MACHINE; null on failure.
  virtual std::unique_ptr<ExistingKey> OpenLocalMachineKey(const char* path, KeyAccess access) = 0;
};

}  // namespace vexa
