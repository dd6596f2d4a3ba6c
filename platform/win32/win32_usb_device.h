#pragma once

#include "platform/usb_device.h"

namespace vexa::win32 {

// Device interfaces through the SetupAPI.
class Win32DeviceInterfaces final : public DeviceInterfaces {
 public:
  std::unique_ptr<DeviceInterfaceList> PresentInterfaces(const Guid& interfaceClass) override;
};

// Interfaces and pipes as files; every transfer has the pipe time limit.
class Win32DeviceFiles final : public DeviceFiles {
 public:
  uint32_t OpenDevice(const char* path, OsHandle& handle) override;
  uint32_t WriteFile(OsHandle handle, const uint8_t* data, uint32_t size, uint32_t& written) override;
  uint32_t ReadFile(OsHandle handle, uint8_t* data, uint32_t size, uint32_t& read) override;
  void CloseHandle(OsHandle handle) override;
};

}  // namespace vexa::win32
