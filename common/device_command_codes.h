#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa {

// The 8-byte device commands on the outgoing bulk pipe: 0x40, the command, zeros.
inline constexpr size_t kDeviceCommandPacketSize = 8;
inline constexpr uint8_t kDeviceCommandLead = 0x40;
inline constexpr uint8_t kDeviceCommandBackToDisk = 0x50;
inline constexpr uint8_t kDeviceCommandExit = 0x51;

}  // namespace vexa
