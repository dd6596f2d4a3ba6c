#include "platform/win32/win32_usb_device.h"

// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include <cstring>
#include <vector>

namespace vexa::win32 {
namespace {

GUID ToWindows(const Guid& guid) {
  GUID result;
  result.Data1 = guid.data1;
  result.Data2 = guid.data2;
  result.Data3 = guid.data3;
  std::memcpy(result.Data4, guid.data4.data(), sizeof(result.Data4));
  return result;
}

OsHandle ToOsHandle(HANDLE handle) { return reinterpret_cast<OsHandle>(handle); }
HANDLE ToHandle(OsHandle handle) { return reinterpret_cast<HANDLE>(handle); }

class Win32InterfaceList final : public DeviceInterfaceList {
 public:
  Win32InterfaceList(HDEVINFO set, const GUID& interfaceClass) : set_(set), class_(interfaceClass) {}
  ~Win32InterfaceList() override { ::SetupDiDestroyDeviceInfoList(set_); }
  Win32InterfaceList(const Win32InterfaceList&) = delete;
  Win32InterfaceList& operator=(const Win32InterfaceList&) = delete;

  EnumInterfaceResult EnumInterface(uint32_t memberIndex) override {
    SP_DEVICE_INTERFACE_DATA data;
    if (Enumerate(memberIndex, data)) return EnumInterfaceResult::Found;
    return ::GetLastError() == ERROR_NO_MORE_ITEMS ? EnumInterfaceResult::NoMoreItems : EnumInterfaceResult::Failed;
  }

  bool InterfacePath(uint32_t memberIndex, std::string& path) override {
    SP_DEVICE_INTERFACE_DATA data;
    if (!Enumerate(memberIndex, data)) return false;
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailA(set_, &data, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return false;
    // The record is variable-length; DWORD storage keeps it aligned. Its
    // cbSize is the fixed part's size: 5 in a 32-bit process, 8 in a 64-bit one.
    std::vector<DWORD> storage((required + sizeof(DWORD) - 1) / sizeof(DWORD));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!::SetupDiGetDeviceInterfaceDetailA(set_, &data, detail, required, &required, nullptr)) return false;
    const size_t capacity = required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    path.assign(detail->DevicePath, strnlen(detail->DevicePath, capacity));
    return true;
  }

 private:
  bool Enumerate(uint32_t memberIndex, SP_DEVICE_INTERFACE_DATA& data) {
    std::memset(&data, 0, sizeof(data));
    data.cbSize = sizeof(data);
    return ::SetupDiEnumDeviceInterfaces(set_, nullptr, &class_, memberIndex, &data) != FALSE;
  }

  HDEVINFO set_;
  GUID class_;
};

}  // namespace

std::unique_ptr<DeviceInterfaceList> Win32DeviceInterfaces::PresentInterfaces(const Guid& interfaceClass) {
  const GUID windowsClass = ToWindows(interfaceClass);
  HDEVINFO set = ::SetupDiGetClassDevsA(&windowsClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32InterfaceList>(set, windowsClass);
}

uint32_t Win32DeviceFiles::OpenDevice(const char* path, OsHandle& handle) {
  HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  handle = file == INVALID_HANDLE_VALUE ? kInvalidHandle : ToOsHandle(file);
  return file == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
}

uint32_t Win32DeviceFiles::WriteFile(OsHandle handle, const uint8_t* data, uint32_t size, uint32_t& written) {
  DWORD count = 0;
  const BOOL ok = ::WriteFile(ToHandle(handle), data, size, &count, nullptr);
  written = count;
  return ok ? 0 : ::GetLastError();
}

uint32_t Win32DeviceFiles::ReadFile(OsHandle handle, uint8_t* data, uint32_t size, uint32_t& read) {
  DWORD count = 0;
  const BOOL ok = ::ReadFile(ToHandle(handle), data, size, &count, nullptr);
  read = count;
  return ok ? 0 : ::GetLastError();
}

void Win32DeviceFiles::CloseHandle(OsHandle handle) { ::CloseHandle(ToHandle(handle)); }

}  // namespace vexa::win32
