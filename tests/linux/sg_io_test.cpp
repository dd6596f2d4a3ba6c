/*
 * Tests for the Linux SG_IO layer: BuildSgIoHeader turns a ScsiRequest into an sg_io_hdr_t, and
 * ReadSgIoResult reads a finished header back into a ScsiReply. The header tests check the command
 * bytes against what the Windows pass-through layout parses back, so both platforms send the same
 * block. They also check direction, length, data pointer, sense buffer and time limit. The result
 * tests check that an ioctl errno of EPERM or EACCES is a refusal, and that another errno, a host
 * status or a driver timeout is a failure. A check condition with sense is still an answer, and
 * sense is copied only up to what the kernel wrote and what was asked for.
 */
#include "platform/linux/sg_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "device/vendor_scsi.h"
#include "platform/scsi_pass_through.h"

namespace vexa {
namespace {

// Copies the cmd_len bytes the header points at, so a test compares bytes rather than the pointer.
std::vector<uint8_t> CommandBytes(const sg_io_hdr_t& header) {
  return std::vector<uint8_t>(header.cmdp, header.cmdp + header.cmd_len);
}

// The command block the Windows pass-through puts on the wire for a request.
std::vector<uint8_t> WindowsCommandBytes(const ScsiRequest& request) {
  // Lays the request out as the Windows buffer and parses it back, so the expected bytes are what
  // that parser reads out of the layout rather than the request's own fields.
  const ScsiRequestBuffer buffer = LayOutScsiRequest(request, 4, 0);
  ScsiRequest parsed;
  uint64_t address = 0;
  // A failed parse fails the calling test, but the function still returns whatever bytes were
  // parsed.
  EXPECT_TRUE(ParseScsiRequest(buffer, 4, parsed, address));
  return std::vector<uint8_t>(parsed.cdb.begin(), parsed.cdb.begin() + parsed.cdbLength);
}

// The identity query reads 16 bytes into the caller's answer; the switch moves no data, so its
// header must have no direction, length or buffer.
TEST(SgIo, TheVendorCommandsGoOutAsOnWindows) {
  DriveIdAnswer answer{};
  const ScsiRequest identity = IdentityQueryRequest(answer);
  const ScsiRequest toMiniMonitor = VendorRequest(kSwitchToMiniMonitorCdb, kScsiIoctlDataOut, nullptr, 0);
  struct Case {
    const char* name;
    // Held by reference: identity and toMiniMonitor outlive the loop below.
    const ScsiRequest& request;
    std::vector<uint8_t> cdb;
    int direction;
    unsigned length;
    void* data;
  };
  const std::vector<Case> cases = {
      {"identity query", identity, {0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, SG_DXFER_FROM_DEV, 16,
       answer.data()},
      {"switch", toMiniMonitor, {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, SG_DXFER_NONE, 0, nullptr},
  };
  for (const Case& c : cases) {
    sg_io_hdr_t header;
    SenseBuffer sense;
    ASSERT_TRUE(BuildSgIoHeader(c.request, sense, header)) << c.name;
    EXPECT_EQ(header.interface_id, 'S') << c.name;
    EXPECT_EQ(CommandBytes(header), c.cdb) << c.name;
    // Ties the Linux command block to the Windows one for each case.
    EXPECT_EQ(CommandBytes(header), WindowsCommandBytes(c.request)) << c.name;
    EXPECT_EQ(header.dxfer_direction, c.direction) << c.name;
    EXPECT_EQ(header.dxfer_len, c.length) << c.name;
    EXPECT_EQ(header.dxferp, c.data) << c.name;
    // The header points at the caller's 24-byte SenseBuffer, so the kernel writes sense straight
    // into it.
    EXPECT_EQ(header.mx_sb_len, 24) << c.name;
    EXPECT_EQ(header.sbp, sense.data()) << c.name;
    EXPECT_EQ(header.timeout, 2000u) << c.name;
  }
}

TEST(SgIo, DataOutWithDataGoesToTheDevice) {
  uint8_t data[4] = {1, 2, 3, 4};
  // Data out with a non-empty buffer goes to the device, unlike the zero-length switch, which has
  // no direction.
  const ScsiRequest request = VendorRequest(ScsiCdb{0x2A}, kScsiIoctlDataOut, data, sizeof(data));
  sg_io_hdr_t header;
  SenseBuffer sense;
  ASSERT_TRUE(BuildSgIoHeader(request, sense, header));
  EXPECT_EQ(header.dxfer_direction, SG_DXFER_TO_DEV);
  EXPECT_EQ(header.dxfer_len, 4u);
}

// Three requests are rejected: data in to a null buffer of length 16, a 17-byte command block
// (over 16), and an empty one.
TEST(SgIo, RequestsThatCantBeCarriedAreNotBuilt) {
  ScsiRequest noBuffer = VendorRequest(kIdentityQueryCdb, kScsiIoctlDataIn, nullptr, 16);
  ScsiRequest longBlock = VendorRequest(kIdentityQueryCdb, kScsiIoctlDataOut, nullptr, 0);
  longBlock.cdbLength = 17;
  ScsiRequest noBlock = longBlock;
  noBlock.cdbLength = 0;
  for (const ScsiRequest* request : {&noBuffer, &longBlock, &noBlock}) {
    sg_io_hdr_t header;
    SenseBuffer sense;
    EXPECT_FALSE(BuildSgIoHeader(*request, sense, header));
  }
}

// reply.scsiStatus starts at 0x77, so each case shows it is overwritten; refusals and failures
// leave status 0 and no sense key.
TEST(SgIo, TheResultTellsAnswersFromFailuresAndRefusals) {
  struct Case {
    const char* name;
    int ioctlError;
    unsigned char status;
    unsigned short hostStatus;
    unsigned short driverStatus;
    unsigned char senseWritten;
    PassThroughResult expected;
    uint8_t expectedStatus;
    uint8_t expectedSenseKey;  // byte 2 of the copied sense
  };
  const std::vector<Case> cases = {
      {"good", 0, 0, 0, 0, 0, PassThroughResult::Done, 0, 0},
      {"check condition with sense", 0, 2, 0, 0x08, 18, PassThroughResult::Done, 2, 0x05},
      {"host gave up (device gone)", 0, 0, 0x01, 0, 0, PassThroughResult::Failed, 0, 0},
      {"driver timeout", 0, 0, 0, 0x06, 0, PassThroughResult::Failed, 0, 0},
      {"not permitted for this user", EPERM, 0, 0, 0, 0, PassThroughResult::Refused, 0, 0},
      {"access denied", EACCES, 0, 0, 0, 0, PassThroughResult::Refused, 0, 0},
      {"no such device", ENODEV, 0, 0, 0, 0, PassThroughResult::Failed, 0, 0},
  };
  for (const Case& c : cases) {
    sg_io_hdr_t header{};
    header.mx_sb_len = 24;
    header.status = c.status;
    header.host_status = c.hostStatus;
    header.driver_status = c.driverStatus;
    header.sb_len_wr = c.senseWritten;
    SenseBuffer sense{};
    sense[0] = 0x70;
    sense[2] = 0x05;  // ILLEGAL REQUEST, as a disk answers an opcode it does not know
    ScsiReply reply;
    reply.scsiStatus = 0x77;
    // The sense buffer always holds a key of 0x05, so only the cases whose result copies sense
    // show it in reply.sense[2].
    EXPECT_EQ(ReadSgIoResult(c.ioctlError, header, sense, reply), c.expected) << c.name;
    EXPECT_EQ(reply.scsiStatus, c.expectedStatus) << c.name;
    EXPECT_EQ(reply.sense[2], c.expectedSenseKey) << c.name;
  }
}

// Written 24, asked 8: min(24, 8) = 8 bytes are copied, so byte 7 holds 0xAB and byte 8 stays
// zero.
TEST(SgIo, SenseIsCopiedOnlyAsFarAsWrittenAndAsked) {
  sg_io_hdr_t header{};
  header.mx_sb_len = 8;
  header.sb_len_wr = 24;  // more than was asked for
  SenseBuffer sense;
  sense.fill(0xAB);
  ScsiReply reply;
  ASSERT_EQ(ReadSgIoResult(0, header, sense, reply), PassThroughResult::Done);
  EXPECT_EQ(reply.sense[7], 0xAB);
  EXPECT_EQ(reply.sense[8], 0);
}

}  // namespace
}  // namespace vexa
