#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexa {

// The 24-byte packet of the bulk protocol: code (LE32), direction, payload
// length, two reserved bytes, 16 bytes of payload.
inline constexpr size_t kCommandPacketSize = 24;
inline constexpr size_t kCommandPayloadSize = 16;

inline constexpr uint32_t kCodeDeviceInfo = 1;
inline constexpr uint32_t kCodeFrame = 2;

using CommandPacket = std::array<uint8_t, kCommandPacketSize>;

// A host packet: direction 0, the first `length` payload bytes (at most 16), the rest zero.
CommandPacket BuildCommandPacket(uint32_t code, uint8_t length, const uint8_t* payload);

// Accepts a device reply only when it is exactly 24 bytes with code & 0xFF,
// direction 1 and the expected payload length; then copies the payload to out.
bool ParseReplyPacket(const uint8_t* reply, size_t size, uint32_t code, uint8_t length, uint8_t* out);

std::array<uint8_t, kCommandPayloadSize> FramePayload(int32_t format, int32_t width, int32_t height, int32_t length);

struct DeviceInfo {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t chipCode = 0;
};

DeviceInfo ParseDeviceInfo(const std::array<uint8_t, kCommandPayloadSize>& payload);

// The chip class a chip code stands for; unknown codes keep the current class.
int32_t ChipClassForCode(uint32_t chipCode, int32_t currentClass);

}  // namespace vexa
