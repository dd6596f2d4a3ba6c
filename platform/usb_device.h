#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os_handle.h"

namespace vexa {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  bool operator==(const Guid&) const = default;
};

// A USB device's vendor and product ids.
struct UsbId {
  uint16_t vendor = 0;
  uint16_t product = 0;

  bool operator==(const UsbId&) const = default;
};

enum class EnumInterfaceResult { Found, NoMoreItems, Failed };

// The present interfaces of one device interface class (SetupDiGetClassDevsA
// with DIGCF_PRESENT | DIGCF_DEVICEINTERFACE); the list is destroyed with it.
class DeviceInterfaceList {
 public:
  virtual ~DeviceInterfaceList() = default;
  // SetupDiEnumDeviceInterfaces for one member index.
  virtual EnumInterfaceResult EnumInterface(uint32_t memberIndex) = 0;
  // SetupDiGetDeviceInterfaceDetailA: the DevicePath of the member just
  // enumerated; false when the detail can't be read.
  virtual bool InterfacePath(uint32_t memberIndex, std::string& path) = 0;
};

class DeviceInterfaces {
 public:
  virtual ~DeviceInterfaces() = default;
  // Null when the class can't be listed.
  virtual std::unique_ptr<DeviceInterfaceList> PresentInterfaces(const Guid& interfaceClass) = 0;
};

// A bulk pipe has no time limit of its own: a device that stops reading (or
// never answers) would hold the caller for good. Every transfer ends within
// this limit; one the device has not completed by then is cancelled and
// fails with ERROR_SEM_TIMEOUT.
inline constexpr uint32_t kPipeTransferLimitMilliseconds = 2000;

// File I/O on device paths: interfaces and their bulk pipes, opened with
// CreateFileA (read/write, shared read/write, OPEN_EXISTING). Each call
// returns when the transfer is done, 0 on success or the Windows error code.
class DeviceFiles {
 public:
  virtual ~DeviceFiles() = default;
  virtual uint32_t OpenDevice(const char* path, OsHandle& handle) = 0;
  virtual uint32_t WriteFile(OsHandle handle, const uint8_t* data, uint32_t size, uint32_t& written) = 0;
  virtual uint32_t ReadFile(OsHandle handle, uint8_t* data, uint32_t size, uint32_t& read) = 0;
  virtual void CloseHandle(OsHandle handle) = 0;
};

}  // namespace vexa
