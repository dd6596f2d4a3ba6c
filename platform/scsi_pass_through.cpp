/*
 * Lays out SCSI_PASS_THROUGH_DIRECT byte by byte for either pointer width, so one process can
 * build or read a block meant for a 32-bit or a 64-bit one. LayOutScsiRequest and ParseScsiRequest
 * are inverses over the request fields, and WriteScsiReply and ReadScsiReply are inverses over the
 * status and sense. A caller lays out a request and later reads the reply; the other side parses
 * the request and writes the reply. Every field goes through explicit little-endian byte stores,
 * so the host's own struct layout never enters.
 */
#include "platform/scsi_pass_through.h"

#include <cstring>

#include "platform/little_endian.h"

namespace vexa {
namespace {

// Offsets of SCSI_PASS_THROUGH_DIRECT: the fields up to TimeOutValue sit alike
// in both bitnesses; the pointer is aligned to its own width.
constexpr size_t kLengthOffset = 0;
// ScsiStatus is the driver's output. The layout leaves it zero, and only the reply functions touch
// it.
constexpr size_t kScsiStatusOffset = 2;
constexpr size_t kPathIdOffset = 3;
constexpr size_t kTargetIdOffset = 4;
constexpr size_t kLunOffset = 5;
constexpr size_t kCdbLengthOffset = 6;
constexpr size_t kSenseInfoLengthOffset = 7;
constexpr size_t kDataInOffset = 8;
constexpr size_t kDataTransferLengthOffset = 12;
constexpr size_t kTimeOutValueOffset = 16;

// Integer round-up to a multiple, e.g. RoundUp(20, 8) = 24 and RoundUp(20, 4) = 20.
constexpr size_t RoundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }
// The pointer follows the 4-byte TimeOutValue, which ends at 20. It lands at 20 with 4-byte
// pointers and at 24 with 8-byte ones, and this is where the two bitnesses part.
size_t DataBufferOffset(size_t pointerBytes) { return RoundUp(kTimeOutValueOffset + 4, pointerBytes); }
size_t SenseInfoOffsetOffset(size_t pointerBytes) { return DataBufferOffset(pointerBytes) + pointerBytes; }
// SenseInfoOffset sits at 24 or 32, so the CDB starts at 28 or 36.
size_t CdbOffset(size_t pointerBytes) { return SenseInfoOffsetOffset(pointerBytes) + 4; }

void StoreLe16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

// With 4-byte pointers the upper half is never read, so the value stays below 2^32.
uint64_t LoadPointer(const uint8_t* bytes, size_t pointerBytes) {
  uint64_t value = LoadLe32(bytes);
  if (pointerBytes == 8) value |= static_cast<uint64_t>(LoadLe32(bytes + 4)) << 32;
  return value;
}

void StorePointer(uint8_t* bytes, size_t pointerBytes, uint64_t value) {
  StoreLe32(bytes, static_cast<uint32_t>(value));
  if (pointerBytes == 8) StoreLe32(bytes + 4, static_cast<uint32_t>(value >> 32));
}

}  // namespace

size_t ScsiBlockLength(size_t pointerBytes) { return RoundUp(CdbOffset(pointerBytes) + kScsiCdbSize, pointerBytes); }

// The sense area is placed relative to the buffer's start, so it shares the one buffer with the
// block.
size_t ScsiSenseOffset(size_t pointerBytes) { return RoundUp(ScsiBlockLength(pointerBytes), 8); }

ScsiRequestBuffer LayOutScsiRequest(const ScsiRequest& request, size_t pointerBytes, uint64_t dataAddress) {
  ScsiRequestBuffer buffer{};
  uint8_t* block = buffer.data();
  // Length holds the block's size, not the whole buffer's.
  StoreLe16(block + kLengthOffset, static_cast<uint16_t>(ScsiBlockLength(pointerBytes)));
  block[kPathIdOffset] = request.pathId;
  block[kTargetIdOffset] = request.targetId;
  block[kLunOffset] = request.lun;
  block[kCdbLengthOffset] = request.cdbLength;
  block[kSenseInfoLengthOffset] = request.senseInfoLength;
  block[kDataInOffset] = request.dataIn;
  StoreLe32(block + kDataTransferLengthOffset, request.dataTransferLength);
  StoreLe32(block + kTimeOutValueOffset, request.timeOutValue);
  StorePointer(block + DataBufferOffset(pointerBytes), pointerBytes, dataAddress);
  // This is an offset, not a pointer: it is counted from the buffer's start, where the sense bytes
  // are written after the block.
  StoreLe32(block + SenseInfoOffsetOffset(pointerBytes), static_cast<uint32_t>(ScsiSenseOffset(pointerBytes)));
  std::memcpy(block + CdbOffset(pointerBytes), request.cdb.data(), kScsiCdbSize);
  return buffer;
}

ScsiReply ReadScsiReply(const ScsiRequestBuffer& buffer, size_t pointerBytes) {
  ScsiReply reply;
  reply.scsiStatus = buffer[kScsiStatusOffset];
  std::memcpy(reply.sense.data(), buffer.data() + ScsiSenseOffset(pointerBytes), kScsiSenseSize);
  return reply;
}

bool ParseScsiRequest(const ScsiRequestBuffer& buffer, size_t pointerBytes, ScsiRequest& request,
                      uint64_t& dataAddress) {
  const uint8_t* block = buffer.data();
  const size_t length = static_cast<size_t>(block[kLengthOffset]) | static_cast<size_t>(block[kLengthOffset + 1]) << 8;
  // A block laid out for the other width carries a Length or SenseInfoOffset that differs from
  // what this width computes, so it is refused before any field is read.
  if (length != ScsiBlockLength(pointerBytes) ||
      LoadLe32(block + SenseInfoOffsetOffset(pointerBytes)) != ScsiSenseOffset(pointerBytes)) {
    return false;
  }
  request.pathId = block[kPathIdOffset];
  request.targetId = block[kTargetIdOffset];
  request.lun = block[kLunOffset];
  request.cdbLength = block[kCdbLengthOffset];
  request.senseInfoLength = block[kSenseInfoLengthOffset];
  request.dataIn = block[kDataInOffset];
  request.dataTransferLength = LoadLe32(block + kDataTransferLengthOffset);
  request.timeOutValue = LoadLe32(block + kTimeOutValueOffset);
  // The data address comes back only as a number in dataAddress and is never turned into a pointer
  // here.
  request.dataBuffer = nullptr;
  dataAddress = LoadPointer(block + DataBufferOffset(pointerBytes), pointerBytes);
  std::memcpy(request.cdb.data(), block + CdbOffset(pointerBytes), kScsiCdbSize);
  return true;
}

void WriteScsiReply(ScsiRequestBuffer& buffer, size_t pointerBytes, const ScsiReply& reply) {
  buffer[kScsiStatusOffset] = reply.scsiStatus;
  std::memcpy(buffer.data() + ScsiSenseOffset(pointerBytes), reply.sense.data(), kScsiSenseSize);
}

}  // namespace vexa
