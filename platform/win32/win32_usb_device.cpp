#include "platform/win32/win32_usb_device.h"

// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include <cstring>
#include <vector>

#include "platform/win32/win32_handle.h"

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

// The record sizes the 32-bit product passes; a 64-bit build has its own.
static_assert(sizeof(void*) == 8 || sizeof(SP_DEVICE_INTERFACE_DATA) == 28);
static_assert(sizeof(void*) == 8 || sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 5);

class Win32InterfaceList final : public DeviceInterfaceList {
 public:
  Win32InterfaceList(HDEVINFO set, const GUID& interfaceClass) : set_(set), class_(interfaceClass) {}
  ~Win32InterfaceList() override { ::SetupDiDestroyDeviceInfoList(set_); }
  Win32InterfaceList(const Win32InterfaceList&) = delete;
  Win32InterfaceList& operator=(const Win32InterfaceList&) = delete;

  EnumInterfaceResult EnumInterface(uint32_t memberIndex) override {
    std::memset(&data_, 0, sizeof(data_));
    data_.cbSize = sizeof(data_);
    if (::SetupDiEnumDeviceInterfaces(set_, nullptr, &class_, memberIndex, &data_)) {
      dataIndex_ = memberIndex;
      return EnumInterfaceResult::Found;
    }
    dataIndex_ = kNone;
    return ::GetLastError() == ERROR_NO_MORE_ITEMS ? EnumInterfaceResult::NoMoreItems : EnumInterfaceResult::Failed;
  }

  // The detail of the member enumerated last.
  bool InterfacePath(uint32_t memberIndex, std::string& path) override {
    if (memberIndex != dataIndex_) return false;
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailA(set_, &data_, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return false;
    // The record is variable-length; DWORD storage keeps it aligned. Its
    // cbSize is the fixed part's size: 5 in a 32-bit process, 8 in a 64-bit one.
    std::vector<DWORD> storage((required + sizeof(DWORD) - 1) / sizeof(DWORD));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    const DWORD size = required;
    if (!::SetupDiGetDeviceInterfaceDetailA(set_, &data_, detail, size, &required, nullptr)) return false;
    const size_t capacity = size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    path.assign(detail->DevicePath, strnlen(detail->DevicePath, capacity));
    return true;
  }

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  HDEVINFO set_;
  GUID class_;
  SP_DEVICE_INTERFACE_DATA data_{};
  uint32_t dataIndex_ = kNone;
};

}  // namespace

std::unique_ptr<DeviceInterfaceList> Win32DeviceInterfaces::PresentInterfaces(const Guid& interfaceClass) {
  const GUID windowsClass = ToWindows(interfaceClass);
  HDEVINFO set = ::SetupDiGetClassDevsA(&windowsClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32InterfaceList>(set, windowsClass);
}

uint32_t Win32DeviceFiles::OpenDevice(const char* path, OsHandle& handle) {
  // Overlapped, so that every transfer can be given a time limit.
  HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  handle = file == INVALID_HANDLE_VALUE ? kInvalidHandle : ToOsHandle(file);
  return file == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
}

namespace {

// One transfer on an overlapped handle, waited for up to the pipe limit; a
// transfer still pending then is cancelled, and waited for until the driver
// has let go of the buffer.
template <class Start>
uint32_t TimedTransfer(HANDLE file, uint32_t& transferred, Start start) {
  transferred = 0;
  HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return ::GetLastError();
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  uint32_t error = start(overlapped) ? 0 : ::GetLastError();
  bool cancelled = false;
  if (error == ERROR_IO_PENDING) {
    error = 0;
    if (::WaitForSingleObject(event, kPipeTransferLimitMilliseconds) != WAIT_OBJECT_0) {
      // CancelIo (not CancelIoEx) keeps Windows XP: the transfer was started on this thread.
      ::CancelIo(file);
      cancelled = true;
    }
  }
  DWORD count = 0;
  // After a cancel too: the driver owns the buffer until the transfer has ended.
  if (error == 0 && !::GetOverlappedResult(file, &overlapped, &count, TRUE)) {
    error = cancelled ? ERROR_SEM_TIMEOUT : ::GetLastError();
  }
  ::CloseHandle(event);
  transferred = count;
  return error;
}

}  // namespace

uint32_t Win32DeviceFiles::WriteFile(OsHandle handle, const uint8_t* data, uint32_t size, uint32_t& written) {
  return TimedTransfer(ToHandle(handle), written, [&](OVERLAPPED& overlapped) {
    return ::WriteFile(ToHandle(handle), data, size, nullptr, &overlapped) != FALSE;
  });
}

uint32_t Win32DeviceFiles::ReadFile(OsHandle handle, uint8_t* data, uint32_t size, uint32_t& read) {
  return TimedTransfer(ToHandle(handle), read, [&](OVERLAPPED& overlapped) {
    return ::ReadFile(ToHandle(handle), data, size, nullptr, &overlapped) != FALSE;
  });
}

void Win32DeviceFiles::CloseHandle(OsHandle handle) { ::CloseHandle(ToHandle(handle)); }

}  // namespace vexa::win32
