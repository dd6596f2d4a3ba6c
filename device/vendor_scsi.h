#pragma once

#include <array>
#include <cstdint>

#include "platform/drives.h"

namespace vexa {

// The identity the device's disk gives to the vendor query.
inline constexpr char kDeviceDriveId[] = "1de1:1101";

// The identity answer: 24 bytes, of which the device fills at most 16.
using DriveIdAnswer = std::array<uint8_t, 24>;
using ScsiCdb = std::array<uint8_t, kScsiCdbSize>;

inline constexpr uint32_t kIdentityAnswerLength = 16;
inline constexpr ScsiCdb kIdentityQueryCdb{0xCC};
inline constexpr ScsiCdb kSwitchToMiniMonitorCdb{0xFF, 0x02};

// The request values of the device's vendor commands (target 1, 16-byte
// command block, 24 bytes of sense, 2 seconds), whatever carries them.
ScsiRequest VendorRequest(const ScsiCdb& cdb, uint8_t dataIn, uint8_t* data, uint32_t length);
// The identity query, its answer into `answer` (zeroed by the caller).
ScsiRequest IdentityQueryRequest(DriveIdAnswer& answer);

// Whether the answer, read as text up to its first NUL, equals id lower-cased.
bool AnswerMatches(const DriveIdAnswer& answer, const char* id);

}  // namespace vexa
