/*
 * Builds and checks the 24-byte bulk packets exchanged with the device, and packs or unpacks their
 * 16-byte payloads with every field little-endian. ChipClassForCode turns the chip code from
 * ParseDeviceInfo into a class.
 */
#include "engine/command_packet.h"

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"

namespace vexa {

CommandPacket BuildCommandPacket(uint32_t code, uint8_t length, const uint8_t* payload) {
  CommandPacket packet{};
  // Only the code's low byte is stored, so codes 0x101 and 0x01 give the same packet;
  // ParseReplyPacket masks the same way when matching a reply.
  StoreLe32(packet.data(), code & 0xFF);
  packet[4] = 0;
  packet[5] = length;
  const size_t copied = std::min<size_t>(length, kCommandPayloadSize);
  // A null payload or zero length leaves the payload zeroed by the value-initialised array, as
  // bytes 6 and 7 always are.
  if (payload != nullptr && copied > 0) std::memcpy(packet.data() + 8, payload, copied);
  return packet;
}

bool ParseReplyPacket(const uint8_t* reply, size_t size, uint32_t code, uint8_t length, uint8_t* out) {
  // On any mismatch nothing is copied, so out keeps its old contents when this returns false; out
  // must hold length bytes.
  if (size != kCommandPacketSize || length > kCommandPayloadSize) return false;
  if (LoadLe32(reply) != (code & 0xFF) || reply[4] != 1 || reply[5] != length) return false;
  if (length > 0) std::memcpy(out, reply + 8, length);
  return true;
}

std::array<uint8_t, kCommandPayloadSize> FramePayload(int32_t format, int32_t width, int32_t height, int32_t length) {
  std::array<uint8_t, kCommandPayloadSize> payload{};
  StoreLe32(payload.data(), static_cast<uint32_t>(format));
  StoreLe32(payload.data() + 4, static_cast<uint32_t>(width));
  StoreLe32(payload.data() + 8, static_cast<uint32_t>(height));
  StoreLe32(payload.data() + 12, static_cast<uint32_t>(length));
  return payload;
}

DeviceInfo ParseDeviceInfo(const std::array<uint8_t, kCommandPayloadSize>& payload) {
  DeviceInfo info;
  info.width = static_cast<int32_t>(LoadLe32(payload.data()));
  info.height = static_cast<int32_t>(LoadLe32(payload.data() + 4));
  // Payload bytes 8 to 11 are not read.
  info.chipCode = LoadLe32(payload.data() + 12);
  return info;
}

int32_t ChipClassForCode(uint32_t chipCode, int32_t currentClass) {
  switch (chipCode) {
    case 0:
    case 1:
    case 2:
      return 0;  // CH_01
    case 3:
      return 2;  // CH_05
    case 4:
    case 5:
      return 1;  // CH_03
    default:
      return currentClass;
  }
}

}  // namespace vexa
