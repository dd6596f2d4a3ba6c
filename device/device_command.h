#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/device_command_codes.h"
#include "platform/os_handle.h"
#include "platform/usb_device.h"

namespace vexa {

using DeviceCommandPacket = std::array<uint8_t, kDeviceCommandPacketSize>;

DeviceCommandPacket BuildDeviceCommandPacket(uint8_t command);

// Whoever owns the bulk pipes lends the outgoing one for a device command.
class DeviceCommandPipes {
 public:
  virtual ~DeviceCommandPipes() = default;
  // Opens the pipes that are not open and holds the stream; the outgoing
  // pipe, or kInvalidHandle (nothing held) when either pipe can't be opened.
  virtual OsHandle OpenForCommand() = 0;
  // Drops the stream on that pipe and closes both pipes.
  virtual void CloseAfterCommand(OsHandle outPipe) = 0;
};

// One write of the command's packet: nonzero when all 8 bytes were written,
// 0 also when the pipes can't be opened.
int SendDeviceCommand(DeviceCommandPipes& pipes, DeviceFiles& files, uint8_t command);

}  // namespace vexa
