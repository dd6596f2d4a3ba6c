/*
 * Checks the 24-byte command packet layout and the reply checks against fixed bytes. The low byte
 * of the code goes to byte 0, the payload length to byte 5, and up to 16 payload bytes from byte
 * 8, padded with zeros. Replies must be exactly 24 bytes with the expected code, a 1 in byte 4 and
 * 16 in byte 5. Chip codes fold into chip classes, with a fallback for unknown codes.
 */
#include "engine/command_packet.h"
#include "engine/capture_state.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vexa {
namespace {

std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) { return {data, data + size}; }

TEST(CommandPacket, DeviceInfoQueryIsCodeOneWithEmptyPayload) {
  const CommandPacket packet = BuildCommandPacket(kCodeDeviceInfo, 0, nullptr);
  const std::vector<uint8_t> expected = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(packet.data(), packet.size()), expected);
}

TEST(CommandPacket, FrameHeaderCarriesFormatSizeAndLengthLittleEndian) {
  const auto payload = FramePayload(FrameYuv420SemiPlanar, 800, 480, 576000);
  const CommandPacket packet = BuildCommandPacket(kCodeFrame, 16, payload.data());
  // The payload words read back as format 2, width 800 (0x320), height 480 (0x1E0) and length
  // 576000 (0x08CA00), each little-endian.
  const std::vector<uint8_t> expected = {0x02, 0, 0, 0, 0x00, 0x10, 0, 0,  0x02, 0,    0, 0,
                                         0x20, 3, 0, 0, 0xE0, 0x01, 0, 0, 0x00, 0xCA, 8, 0};
  EXPECT_EQ(Bytes(packet.data(), packet.size()), expected);
}

TEST(CommandPacket, OnlyTheLowByteOfTheCodeIsWrittenAndShortPayloadsArePadded) {
  const uint8_t payload[16] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22,
                               0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x10};
  const CommandPacket packet = BuildCommandPacket(0x1234, 3, payload);
  // 0x1234 keeps only 0x34, and the three payload bytes taken are followed by thirteen zeros
  // rather than the rest of the buffer.
  const std::vector<uint8_t> expected = {0x34, 0, 0, 0, 0, 3, 0, 0, 0xAA, 0xBB, 0xCC, 0, 0, 0, 0, 0,
                                         0,    0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(packet.data(), packet.size()), expected);
}

TEST(CommandPacket, ReplyParsingAcceptsOnlyTheExpectedShape) {
  std::array<uint8_t, 24> good{1, 0, 0, 0, 1, 16, 0x7F, 0xFF, 0x20, 0x03};
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
    size_t size;
    bool accepted;
  };
  const Case cases[] = {
      {"as sent", 0, 1, 24, true},
      {"direction 0", 4, 0, 24, false},
      {"payload length 15", 5, 15, 24, false},
      {"code 2", 0, 2, 24, false},
      {"code in byte 1", 1, 1, 24, false},
      {"23 bytes", 0, 1, 23, false},
      {"reserved bytes are ignored", 6, 0x55, 24, true},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 24> reply = good;
    // Each case changes one byte of the good reply, or only shortens the size passed, so every
    // rejection is tied to that one difference.
    reply[c.offset] = c.value;
    std::array<uint8_t, 16> out{};
    out.fill(0xEE);
    EXPECT_EQ(ParseReplyPacket(reply.data(), c.size, kCodeDeviceInfo, 16, out.data()), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(out[0], 0x20) << c.name;
      EXPECT_EQ(out[1], 0x03) << c.name;
    } else {
      EXPECT_EQ(out[0], 0xEE) << c.name << ": nothing is copied from a rejected reply";
    }
  }
}

TEST(CommandPacket, ChipCodesMapToChipClasses) {
  const int32_t unchanged = 9;
  // Codes 0 to 2 give class 0, code 3 gives 2, codes 4 and 5 give 1, and codes 6 and above return
  // the fallback passed in.
  const int32_t expected[] = {0, 0, 0, 2, 1, 1, unchanged, unchanged};
  for (uint32_t code = 0; code < 8; ++code) EXPECT_EQ(ChipClassForCode(code, unchanged), expected[code]) << code;
  EXPECT_EQ(ChipClassForCode(0xFFFFFFFF, 1), 1);
}

}  // namespace
}  // namespace vexa
