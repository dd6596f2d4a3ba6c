#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/drives.h"

namespace vexa {

// IOCTL_SCSI_PASS_THROUGH_DIRECT, and the buffer that carries the request
// block followed by its sense area.
inline constexpr uint32_t kIoctlScsiPassThroughDirect = 0x4D014;
inline constexpr size_t kScsiRequestBufferSize = 80;
using ScsiRequestBuffer = std::array<uint8_t, kScsiRequestBufferSize>;

// SCSI_PASS_THROUGH_DIRECT laid out for a process whose pointers are
// pointerBytes (4 or 8) wide: 44 bytes with 4, 56 with 8.
size_t ScsiBlockLength(size_t pointerBytes);
// The sense area follows the block at the next 8-byte boundary: 48 with 4-byte
// pointers, 56 with 8-byte ones.
size_t ScsiSenseOffset(size_t pointerBytes);

// The zeroed buffer with the request block at its start, dataAddress standing
// for the request's dataBuffer pointer.
ScsiRequestBuffer LayOutScsiRequest(const ScsiRequest& request, size_t pointerBytes, uint64_t dataAddress);
// The fields the driver returns in such a buffer.
ScsiReply ReadScsiReply(const ScsiRequestBuffer& buffer, size_t pointerBytes);

// Reads a laid-out block back into request values (dataBuffer stays null); the
// address of the data goes to dataAddress. False when the buffer does not hold
// a block of that bitness (Length or SenseInfoOffset differ).
bool ParseScsiRequest(const ScsiRequestBuffer& buffer, size_t pointerBytes, ScsiRequest& request,
                      uint64_t& dataAddress);
// Writes the returned fields into a laid-out buffer, as the driver does.
void WriteScsiReply(ScsiRequestBuffer& buffer, size_t pointerBytes, const ScsiReply& reply);

}  // namespace vexa
