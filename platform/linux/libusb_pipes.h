#pragma once

#include <libusb.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/usb_device.h"

namespace vexa {

// One libusb context for the whole program; libusb_exit at the end.
class LibusbContext {
 public:
  LibusbContext();
  ~LibusbContext();
  LibusbContext(const LibusbContext&) = delete;
  LibusbContext& operator=(const LibusbContext&) = delete;

  libusb_context* Get() const { return context_; }
  // 0, or the libusb error of the initialisation.
  int InitError() const { return initError_; }

 private:
  libusb_context* context_ = nullptr;
  int initError_ = 0;
};

// A present USB device with the ids asked for, and whether this user may open it.
struct PresentUsbDevice {
  std::string path;         // "/dev/bus/usb/001/004"
  uint32_t openError = 0;   // 0 when it opens, else a Windows error code (kErrorAccessDenied, ...)
};

// The bulk driver's device interfaces and pipes on libusb. The interfaces of
// the driver's class are the present USB devices with one pair of ids, each
// named by its usbfs node; "<node>\<pipe name>" opens a pipe: the incoming
// name maps to the device's bulk IN endpoint, the outgoing one to its bulk
// OUT endpoint (see FindBulkPipes), over one claimed interface shared by
// both pipes. Transfers are synchronous and end within the pipes' time limit.
class LibusbPipes final : public DeviceInterfaces, public DeviceFiles {
 public:
  LibusbPipes(libusb_context* context, UsbId id, std::string inPipeName, std::string outPipeName);
  ~LibusbPipes() override;
  LibusbPipes(const LibusbPipes&) = delete;
  LibusbPipes& operator=(const LibusbPipes&) = delete;

  // Every interface class lists the same devices: the driver serves only these.
  std::unique_ptr<DeviceInterfaceList> PresentInterfaces(const Guid& interfaceClass) override;
  uint32_t OpenDevice(const char* path, OsHandle& handle) override;
  uint32_t WriteFile(OsHandle handle, const uint8_t* data, uint32_t size, uint32_t& written) override;
  uint32_t ReadFile(OsHandle handle, uint8_t* data, uint32_t size, uint32_t& read) override;
  void CloseHandle(OsHandle handle) override;

  std::vector<PresentUsbDevice> FindDevices();

 private:
  struct OpenedDevice;
  struct Pipe {
    std::shared_ptr<OpenedDevice> device;
    uint8_t endpoint = 0;  // 0: the device itself, no pipe
  };

  std::vector<std::string> DevicePaths();
  uint32_t OpenPath(const std::string& path, bool claim, std::shared_ptr<OpenedDevice>& device);
  uint32_t Transfer(OsHandle handle, uint8_t* data, uint32_t size, uint32_t& done, bool in);

  libusb_context* context_;
  UsbId id_;
  std::string inPipeName_;
  std::string outPipeName_;
  std::mutex lock_;  // the capture thread transfers while the control side opens and closes
  std::map<OsHandle, Pipe> pipes_;
  std::map<std::string, std::weak_ptr<OpenedDevice>> claimed_;
  OsHandle nextHandle_ = 1;
};

}  // namespace vexa
