/*
 * Reads and writes 32-bit values as four bytes, least significant first, whatever the host's byte
 * order.
 */
#pragma once

#include <cstdint>

namespace vexa {

// Bytes 78 56 34 12 give 0x12345678.
inline uint32_t LoadLe32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The reverse: 0x12345678 is stored as 78 56 34 12.
inline void StoreLe32(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  bytes[2] = static_cast<uint8_t>(value >> 16);
  bytes[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace vexa
