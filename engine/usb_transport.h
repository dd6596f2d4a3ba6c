#pragma once

#include <cstdint>

#include "common/app_settings.h"
#include "device/device_command.h"
#include "engine/capture_control.h"
#include "engine/capture_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/usb_device.h"

namespace vexa {

// The device interface class of the device's bulk driver: {88D915CF-5790-421B-BFCC-21BB7AB9CE87}.
inline constexpr Guid kDeviceInterfaceClass{0x88D915CF, 0x5790, 0x421B,
                                            {0xBF, 0xCC, 0x21, 0xBB, 0x7A, 0xB9, 0xCE, 0x87}};
inline constexpr char kPipeFromDevice[] = "PIPE00";
inline constexpr char kPipeToDevice[] = "PIPE01";
inline constexpr uint32_t kPipeChunkSize = 65536;
// A screen side above this is not a photo frame's screen but a bad reply or setting.
inline constexpr int32_t kMaxDeviceSide = 4096;

// The engine allocates frames from the device's size, whether the device or
// the settings gave it.
constexpr bool ValidDeviceSize(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= kMaxDeviceSide && height <= kMaxDeviceSide;
}

struct TransportPorts {
  DeviceInterfaces& interfaces;
  DeviceFiles& files;
  Console& console;
  DebugOutput& debug;
  Clock& clock;
};

// Finding the device's interface, its two bulk pipes, and the packets that
// travel over them.
class UsbTransport final : public DeviceCommandPipes {
 public:
  UsbTransport(const TransportPorts& ports, CaptureState& state, CaptureControl& capture)
      : ports_(ports), state_(state), capture_(capture) {}

  // True when the last interface of the class that was tried could be opened.
  bool GetUsbDeviceFileName(const Guid& interfaceClass, PathBuffer& nameBuffer, int index);
  OsHandle OpenUsbPipe(const char* pipeName, int index);
  int OpenDevicePipes();
  void CloseDevicePipes();
  int WritePipeChunked(OsHandle handle, const uint8_t* data, uint32_t size);
  int SendCommandPacket(OsHandle pipe, uint32_t code, uint8_t length, const uint8_t* payload);
  int ReadReplyPacket(OsHandle pipe, uint32_t code, uint8_t length, uint8_t* out);
  int QueryDeviceInfo(AppSettings& settings);
  // The capture thread's send callback: 0 when header and data were written, else -1.
  int SendFrameToPipe(const uint8_t* data, int32_t width, int32_t height, int32_t length, int32_t format,
                      OsHandle pipe);
  int SendDeviceCommand(uint8_t command);
  // Lending the outgoing pipe for a device command: the capture thread is
  // paused while it is out, and the pipes are closed when it comes back.
  OsHandle OpenForCommand() override;
  void CloseAfterCommand(OsHandle outPipe) override;

 private:
  OsHandle OpenInterfacePath(DeviceInterfaceList& list, uint32_t memberIndex, PathBuffer& nameBuffer);

  TransportPorts ports_;
  CaptureState& state_;
  CaptureControl& capture_;
};

}  // namespace vexa
