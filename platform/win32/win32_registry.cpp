/*
 * Wraps keys under HKEY_LOCAL_MACHINE in one class that serves both key interfaces, whether the
 * key was created or opened with read or full access. Each wrapper holds its own HKEY and closes
 * it on destruction. Sub-keys come back as new wrappers, and a failure to create or open gives
 * null.
 */
#include "platform/win32/win32_registry.h"

#include <windows.h>

#include <array>
#include <cstring>
#include <vector>

namespace vexa::win32 {
namespace {

// RegEnumKeyA's names: up to 260 characters and the NUL.
constexpr DWORD kSubKeyNameCapacity = 261;

// One open key, whichever way it was reached; closed once, by its destructor.
class Win32Key final : public RegistryKey, public ExistingKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { ::RegCloseKey(key_); }
  // A copy would close the same key a second time, so copying is forbidden.
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;

  static std::unique_ptr<Win32Key> Create(HKEY parent, const char* name) {
    HKEY key = nullptr;
    // RegCreateKeyA opens the key if it exists and creates it otherwise.
    if (::RegCreateKeyA(parent, name, &key) != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32Key>(key);
  }

  static std::unique_ptr<Win32Key> Open(HKEY parent, const char* name, KeyAccess access) {
    HKEY key = nullptr;
    // Any access other than AllAccess maps to KEY_READ.
    const REGSAM desired = access == KeyAccess::AllAccess ? KEY_ALL_ACCESS : KEY_READ;
    if (::RegOpenKeyExA(parent, name, 0, desired, &key) != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32Key>(key);
  }

  std::unique_ptr<RegistryKey> CreateSubKey(const char* name) override { return Create(key_, name); }

  bool SetDword(const char* valueName, uint32_t value) override {
    // Held in a DWORD so the data pointer and size match REG_DWORD's four bytes.
    const DWORD data = value;
    return ::RegSetValueExA(key_, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data)) ==
           ERROR_SUCCESS;
  }

  uint32_t EnumSubKey(uint32_t index, std::string& name) override {
    std::array<char, kSubKeyNameCapacity> buffer{};
    // The raw status is returned, ERROR_NO_MORE_ITEMS past the last sub-key. The name is empty
    // when nothing was written, because the buffer starts zeroed.
    const LONG result = ::RegEnumKeyA(key_, index, buffer.data(), kSubKeyNameCapacity);
    // strnlen stops at the buffer's end, so a name written without a NUL can't be read past it.
    name.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return static_cast<uint32_t>(result);
  }

  std::unique_ptr<ExistingKey> OpenSubKey(const char* name, KeyAccess access) override {
    return Open(key_, name, access);
  }

  std::string ReadText(const char* valueName, size_t capacity) override {
    std::vector<char> buffer(capacity, 0);
    // capacity sizes the buffer and is also the limit handed to the call. A value larger than that
    // fails, typically with ERROR_MORE_DATA, and reads as empty text.
    DWORD size = static_cast<DWORD>(capacity);
    if (::RegQueryValueExA(key_, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS) {
      return {};
    }
    // The stored text need not end in a NUL; the buffer's end bounds it then.
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
  }

 private:
  HKEY key_;
};

}  // namespace

std::unique_ptr<RegistryKey> Win32Registry::CreateLocalMachineKey(const char* path) {
  return Win32Key::Create(HKEY_LOCAL_MACHINE, path);
}

std::unique_ptr<ExistingKey> Win32Registry::OpenLocalMachineKey(const char* path, KeyAccess access) {
  return Win32Key::Open(HKEY_LOCAL_MACHINE, path, access);
}

}  // namespace vexa::win32
