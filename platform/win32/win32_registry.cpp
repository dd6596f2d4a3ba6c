#include "platform/win32/win32_registry.h"

#include <windows.h>

namespace vexa::win32 {
namespace {

class Win32RegistryKey final : public RegistryKey {
 public:
  explicit Win32RegistryKey(HKEY key) : key_(key) {}
  ~Win32RegistryKey() override { ::RegCloseKey(key_); }
  Win32RegistryKey(const Win32RegistryKey&) = delete;
  Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

  std::unique_ptr<RegistryKey> CreateSubKey(const char* name) override { return Create(key_, name); }

  bool SetDword(const char* valueName, uint32_t value) override {
    const DWORD data = value;
    return ::RegSetValueExA(key_, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data)) ==
           ERROR_SUCCESS;
  }

  static std::unique_ptr<RegistryKey> Create(HKEY parent, const char* name) {
    HKEY key = nullptr;
    if (::RegCreateKeyA(parent, name, &key) != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32RegistryKey>(key);
  }

 private:
  HKEY key_;
};

}  // namespace

std::unique_ptr<RegistryKey> Win32Registry::CreateLocalMachineKey(const char* path) {
  return Win32RegistryKey::Create(HKEY_LOCAL_MACHINE, path);
}

}  // namespace vexa::win32
