/*
 * Checks that LayOutScsiRequest produces byte-exact request blocks for 4-byte and 8-byte pointers.
 * It also checks that ParseScsiRequest reads a block back only at the pointer size it was laid out
 * for. WriteScsiReply and ReadScsiReply must round-trip the status and sense bytes at the offsets
 * ScsiSenseOffset reports for each pointer size.
 */
#include "platform/scsi_pass_through.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa {
namespace {

// Holds only one CDB byte while cdbLength says 16, so the remaining CDB bytes in the laid-out
// block are expected to be zero.
ScsiRequest IdentityQuery() {
  ScsiRequest request;
  request.targetId = 1;
  request.cdbLength = 16;
  request.senseInfoLength = 24;
  request.dataIn = kScsiIoctlDataIn;
  request.dataTransferLength = 16;
  request.timeOutValue = 2;
  request.cdb = {0xCC};
  return request;
}

// Copies the buffer into a vector so EXPECT_EQ can compare it with the expected bytes and print
// both.
std::vector<uint8_t> Bytes(const ScsiRequestBuffer& buffer) { return {buffer.begin(), buffer.end()}; }

TEST(ScsiPassThrough, ThirtyTwoBitLayout) {
  // With 4-byte pointers the data address fills four bytes, least significant first.
  const ScsiRequestBuffer buffer = LayOutScsiRequest(IdentityQuery(), 4, 0x12345678);
  // The whole buffer is expected to be 80 bytes, and everything after the block, sense area
  // included, is zero.
  std::vector<uint8_t> expected(80, 0);
  const std::vector<uint8_t> block = {
      44, 0,                   // Length
      0,  0, 1, 0, 16, 24, 1,  // ScsiStatus, PathId, TargetId, Lun, CdbLength, SenseInfoLength, DataIn
      0,  0, 0,                // alignment
      16, 0, 0, 0,             // DataTransferLength
      2,  0, 0, 0,             // TimeOutValue
      0x78, 0x56, 0x34, 0x12,  // DataBuffer
      48, 0, 0, 0,             // SenseInfoOffset
      0xCC};                   // Cdb, then 15 zero bytes
  std::copy(block.begin(), block.end(), expected.begin());
  EXPECT_EQ(Bytes(buffer), expected);
  EXPECT_EQ(ScsiBlockLength(4), 44u);
  EXPECT_EQ(ScsiSenseOffset(4), 48u);
}

TEST(ScsiPassThrough, SixtyFourBitLayoutKeepsTheValues) {
  ScsiRequest request = IdentityQuery();
  request.cdb = {0xFF, 0x02};
  request.dataIn = kScsiIoctlDataOut;
  request.dataTransferLength = 0;
  // With 8-byte pointers, padding before DataBuffer makes the block 56 bytes, and the sense area
  // starts right at its end.
  const ScsiRequestBuffer buffer = LayOutScsiRequest(request, 8, 0x0102030405060708);
  std::vector<uint8_t> expected(80, 0);
  const std::vector<uint8_t> block = {
      56, 0, 0, 0, 1, 0, 16, 24, 0, 0, 0, 0,  // Length .. DataIn, alignment
      0,  0, 0, 0,                            // DataTransferLength
      2,  0, 0, 0,                            // TimeOutValue
      0,  0, 0, 0,                            // alignment of the pointer
      8,  7, 6, 5, 4, 3, 2, 1,                // DataBuffer
      56, 0, 0, 0,                            // SenseInfoOffset
      0xFF, 0x02};
  std::copy(block.begin(), block.end(), expected.begin());
  EXPECT_EQ(Bytes(buffer), expected);
}

TEST(ScsiPassThrough, ARequestReadsBackAndTheReplyLandsWhereTheBitnessPutsIt) {
  // Each pointer size is checked the same way: the block must round-trip and the reply must land
  // at that size's offsets.
  for (const size_t pointerBytes : {size_t{4}, size_t{8}}) {
    ScsiRequestBuffer buffer = LayOutScsiRequest(IdentityQuery(), pointerBytes, 0xABCD);
    ScsiRequest parsed;
    uint64_t address = 0;
    ASSERT_TRUE(ParseScsiRequest(buffer, pointerBytes, parsed, address));
    EXPECT_EQ(address, 0xABCDu);
    EXPECT_EQ(parsed.cdb, IdentityQuery().cdb);
    EXPECT_EQ(parsed.dataTransferLength, 16u);
    EXPECT_EQ(parsed.targetId, 1);
    // A block of the other bitness is refused.
    EXPECT_FALSE(ParseScsiRequest(buffer, 12 - pointerBytes, parsed, address));

    ScsiReply reply;
    reply.scsiStatus = 2;
    reply.sense[0] = 0x70;
    reply.sense[23] = 0x5A;
    WriteScsiReply(buffer, pointerBytes, reply);
    // The status lands at byte 2, right after the 2-byte Length field.
    EXPECT_EQ(buffer[2], 2);
    EXPECT_EQ(buffer[ScsiSenseOffset(pointerBytes)], 0x70);
    EXPECT_EQ(buffer[ScsiSenseOffset(pointerBytes) + 23], 0x5A);
    const ScsiReply back = ReadScsiReply(buffer, pointerBytes);
    EXPECT_EQ(back.scsiStatus, 2);
    EXPECT_EQ(back.sense, reply.sense);
  }
}

}  // namespace
}  // namespace vexa
