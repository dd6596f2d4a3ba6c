/*
 * Builds the 8-byte command packet and writes it once on the outgoing bulk pipe that a
 * DeviceCommandPipes lends for the call.
 */
#include "device/device_command.h"

namespace vexa {

DeviceCommandPacket BuildDeviceCommandPacket(uint8_t command) { return {kDeviceCommandLead, command, 0, 0, 0, 0, 0, 0}; }

int SendDeviceCommand(DeviceCommandPipes& pipes, DeviceFiles& files, uint8_t command) {
  const OsHandle outPipe = pipes.OpenForCommand();
  if (outPipe == kInvalidHandle) return 0;
  const DeviceCommandPacket packet = BuildDeviceCommandPacket(command);
  uint32_t written = 0;
  const uint32_t error = files.WriteFile(outPipe, packet.data(), static_cast<uint32_t>(packet.size()), written);
  // The pipe goes back before the result is judged, so a short or failed write still releases the
  // held stream.
  pipes.CloseAfterCommand(outPipe);
  return error == 0 && written == packet.size() ? 1 : 0;
}

}  // namespace vexa
