/*
 * Drives QueryDeviceInfo over a simulated USB device. One 24-byte query with code 1 and no payload
 * goes out, and the reply's width, height and chip code fill AppSettings. Settings already marked
 * valid skip the exchange. Each rejected reply, bad size, device fault, stall, unplug or unopened
 * pipe returns 0 and leaves the settings as they were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/command_packet.h"
#include "platform/little_endian.h"
#include "transport_fixture.h"

namespace vexa {
namespace {

// Builds a well-formed device-info reply: code 1 in the first word, 1 in byte 4 and payload length
// 16 in byte 5. Width, height and chip code follow as little-endian words at offsets 8, 12 and 20.
std::vector<uint8_t> InfoReply(uint32_t width, uint32_t height, uint32_t chip) {
  std::vector<uint8_t> reply(24, 0);
  StoreLe32(reply.data(), 1);
  reply[4] = 1;
  reply[5] = 16;
  StoreLe32(reply.data() + 8, width);
  StoreLe32(reply.data() + 12, height);
  StoreLe32(reply.data() + 20, chip);
  return reply;
}

class DeviceQueryTest : public TransportTest {
 protected:
  void OpenWith(sim::SimUsbDeviceConfig config) {
    device = pc.PlugDevice(config);
    ASSERT_EQ(transport.OpenDevicePipes(), 1);
  }
  // A successful query must overwrite these values and a failed one must leave them, so each test
  // can tell which happened.
  AppSettings Untouched() {
    AppSettings settings;
    settings.chipIndex = 7;
    settings.outputNotYuv = 1;
    settings.screenWidth = 320;
    settings.screenHeight = 240;
    return settings;
  }
  std::shared_ptr<sim::SimUsbDevice> device;
};

TEST_F(DeviceQueryTest, QueryFillsSizeChipAndQualityOutput) {
  OpenWith({.width = 1024, .height = 600, .chipCode = 4});
  AppSettings settings = Untouched();
  ASSERT_EQ(transport.QueryDeviceInfo(settings), 1);
  EXPECT_EQ(settings.screenWidth, 1024);
  EXPECT_EQ(settings.screenHeight, 600);
  EXPECT_EQ(settings.chipIndex, 1);
  // A successful query also clears outputNotYuv, whatever it held before.
  EXPECT_EQ(settings.outputNotYuv, 0);
  const auto packets = device->Packets();
  ASSERT_EQ(packets.size(), 1u);
  const CommandPacket query = BuildCommandPacket(1, 0, nullptr);
  EXPECT_EQ(packets[0], std::vector<uint8_t>(query.begin(), query.end()));
}

TEST_F(DeviceQueryTest, ChipCodeTableThroughTheDevice) {
  struct Case {
    uint32_t chipCode;
    int32_t chipIndex;
  };
  for (const Case c : {Case{0, 0}, Case{2, 0}, Case{3, 2}, Case{5, 1}, Case{6, 7}}) {
    sim::SimPc localPc;
    CaptureState localState;
    localPc.PlugDevice({.chipCode = c.chipCode});
    // Each case uses its own simulated PC, state and transport, so the device one case plugs in
    // takes no part in the next.
    UsbTransport local({localPc.usb, localPc.usb, localPc.console, localPc.debugger, localPc.clock}, localState,
                       capture);
    ASSERT_EQ(local.OpenDevicePipes(), 1);
    AppSettings settings = Untouched();
    ASSERT_EQ(local.QueryDeviceInfo(settings), 1);
    EXPECT_EQ(settings.chipIndex, c.chipIndex) << "chip code " << c.chipCode;
  }
}

TEST_F(DeviceQueryTest, ValidSettingsSendNothing) {
  OpenWith({});
  AppSettings settings = Untouched();
  settings.settingsValid = 1;
  EXPECT_EQ(transport.QueryDeviceInfo(settings), 1);
  EXPECT_TRUE(device->WriteSizes().empty());
  EXPECT_EQ(settings.screenWidth, 320);
  EXPECT_EQ(settings.chipIndex, 7);
}

TEST_F(DeviceQueryTest, RejectedRepliesFailTheQueryAndLeaveSettings) {
  OpenWith({});
  std::vector<std::pair<const char*, std::vector<uint8_t>>> replies;
  auto reply = InfoReply(800, 480, 3);
  reply[4] = 0;
  replies.push_back({"direction 0", reply});
  reply = InfoReply(800, 480, 3);
  reply[5] = 15;
  replies.push_back({"payload length 15", reply});
  reply = InfoReply(800, 480, 3);
  reply[0] = 2;
  replies.push_back({"code 2", reply});
  reply = InfoReply(800, 480, 3);
  reply.pop_back();
  replies.push_back({"23 bytes", reply});
  // The device's size is untrusted: the engine would allocate frames from it.
  replies.push_back({"width 0", InfoReply(0, 480, 3)});
  // 0xFFFFFFF0 is negative when read as a signed height, so it must fail alongside zero and sizes
  // over 4096.
  replies.push_back({"negative height", InfoReply(800, 0xFFFFFFF0u, 3)});
  replies.push_back({"width above 4096", InfoReply(4097, 480, 3)});
  replies.push_back({"height above 4096", InfoReply(800, 70000, 3)});
  for (const auto& [name, bytes] : replies) {
    device->InjectReply(bytes);
    AppSettings settings = Untouched();
    EXPECT_EQ(transport.QueryDeviceInfo(settings), 0) << name;
    EXPECT_EQ(settings.screenWidth, 320) << name;
    EXPECT_EQ(settings.screenHeight, 240) << name;
    EXPECT_EQ(settings.chipIndex, 7) << name;
    EXPECT_EQ(settings.outputNotYuv, 1) << name;
  }
  // 4096 by 4096 is still accepted, so the size limit is inclusive.
  device->InjectReply(InfoReply(4096, 4096, 3));
  AppSettings largest = Untouched();
  EXPECT_EQ(transport.QueryDeviceInfo(largest), 1);
  EXPECT_EQ(largest.screenWidth, 4096);
}

TEST_F(DeviceQueryTest, DeviceFaultsFailTheQuery) {
  OpenWith({});
  // Each reply fault in turn fails the query on the same open device and leaves the width
  // untouched.
  for (const sim::ReplyFault fault : {sim::ReplyFault::Missing, sim::ReplyFault::Short, sim::ReplyFault::Garbled}) {
    device->SetReplyFault(fault);
    AppSettings settings = Untouched();
    EXPECT_EQ(transport.QueryDeviceInfo(settings), 0);
    EXPECT_EQ(settings.screenWidth, 320);
  }
  device->SetReplyFault(sim::ReplyFault::None);
  device->SetStall(true);
  AppSettings settings = Untouched();
  EXPECT_EQ(transport.QueryDeviceInfo(settings), 0);
  device->SetStall(false);
  // After the unplug the query returns 0 and still leaves the settings untouched.
  device->Unplug();
  EXPECT_EQ(transport.QueryDeviceInfo(settings), 0);
  EXPECT_EQ(settings.screenWidth, 320);
}

TEST_F(DeviceQueryTest, QueryWithoutPipesFails) {
  AppSettings settings = Untouched();
  EXPECT_EQ(transport.QueryDeviceInfo(settings), 0);
}

}  // namespace
}  // namespace vexa
