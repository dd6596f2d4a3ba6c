#include "platform/sim/sim_usb_device.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/little_endian.h"

namespace vexa::sim {
namespace {

std::vector<uint8_t> Header(uint32_t code, uint8_t direction, uint8_t length, int32_t format, int32_t width,
                            int32_t height, int32_t dataLength) {
  std::vector<uint8_t> packet(24, 0);
  StoreLe32(packet.data(), code);
  packet[4] = direction;
  packet[5] = length;
  StoreLe32(packet.data() + 8, static_cast<uint32_t>(format));
  StoreLe32(packet.data() + 12, static_cast<uint32_t>(width));
  StoreLe32(packet.data() + 16, static_cast<uint32_t>(height));
  StoreLe32(packet.data() + 20, static_cast<uint32_t>(dataLength));
  return packet;
}

// The firmware is exercised through its pipe entry points, the way the bus
// hands it the host's writes.
class SimUsbDeviceTest : public testing::Test {
 protected:
  uint32_t Send(const std::vector<uint8_t>& bytes) {
    return device.Write(PipeEnd::ToDevice, device.Epoch(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                        SimUsbDevice::Deadline::max());
  }
  // A read that gives up at once when the device has nothing to say.
  uint32_t Receive(std::vector<uint8_t>& reply, uint32_t& read) {
    return device.Read(PipeEnd::FromDevice, device.Epoch(), reply.data(), static_cast<uint32_t>(reply.size()), read,
                       std::chrono::steady_clock::now());
  }

  SimUsbDevice device{{.width = 16, .height = 8, .chipCode = 3}};
};

TEST_F(SimUsbDeviceTest, AnswersTheInfoQuery) {
  ASSERT_EQ(Send(Header(1, 0, 0, 0, 0, 0, 0)), 0u);
  std::vector<uint8_t> reply(24);
  uint32_t read = 0;
  ASSERT_EQ(Receive(reply, read), 0u);
  ASSERT_EQ(read, 24u);
  EXPECT_EQ(LoadLe32(reply.data()), 1u);
  EXPECT_EQ(reply[4], 1);
  EXPECT_EQ(reply[5], 16);
  EXPECT_EQ(LoadLe32(reply.data() + 8), 16u);
  EXPECT_EQ(LoadLe32(reply.data() + 12), 8u);
  EXPECT_EQ(LoadLe32(reply.data() + 20), 3u);
  // Nothing more to say: the read times out instead of blocking.
  EXPECT_NE(Receive(reply, read), 0u);
}

TEST_F(SimUsbDeviceTest, CountsEveryBadFrameHeader) {
  const std::vector<std::vector<uint8_t>> bad = {
      Header(3, 0, 16, 2, 16, 8, 192),   // unknown code
      Header(2, 1, 16, 2, 16, 8, 192),   // direction of a reply
      Header(2, 0, 0, 2, 16, 8, 192),    // no payload
      Header(2, 0, 16, 4, 16, 8, 192),   // unknown format
      Header(2, 0, 16, 2, 18, 8, 216),   // not the screen's size
      Header(2, 0, 16, 2, 16, 8, 191),   // 4:2:0 needs w*h*3/2
      Header(2, 0, 16, 3, 16, 8, 192),   // 4:2:2 needs 2*w*h
      Header(2, 0, 16, 1, 16, 8, 0),     // empty JPEG
  };
  for (const auto& header : bad) EXPECT_EQ(Send(header), 0u);
  EXPECT_EQ(device.BadHeaders(), bad.size());
  EXPECT_EQ(device.FramesShown(), 0u);
  ASSERT_EQ(Send(Header(2, 0, 16, 3, 16, 8, 256)), 0u);
  EXPECT_EQ(Send(std::vector<uint8_t>(256, 128)), 0u);
  EXPECT_EQ(device.BadHeaders(), bad.size());
  EXPECT_EQ(device.FramesShown(), 1u);
}

TEST_F(SimUsbDeviceTest, Decodes422InterleavedPixelPairs) {
  ASSERT_EQ(Send(Header(2, 0, 16, 3, 16, 8, 256)), 0u);
  std::vector<uint8_t> frame;
  for (int pair = 0; pair < 64; ++pair) {
    // Y0 Cb Y1 Cr: a black and a white pixel with neutral chroma.
    frame.insert(frame.end(), {0, 128, 255, 128});
  }
  ASSERT_EQ(Send(frame), 0u);
  const auto picture = device.Picture();
  ASSERT_EQ(picture.size(), 16u * 8 * 3);
  EXPECT_EQ(picture[0], 0);
  EXPECT_EQ(picture[3], 255);
  EXPECT_EQ(picture[5], 255);
}

TEST_F(SimUsbDeviceTest, DecodesJpegWithLibjpegTurbo) {
  std::vector<uint8_t> source(16 * 8 * 3);
  for (size_t i = 0; i < source.size(); i += 3) {
    source[i] = 200;  // blue
    source[i + 1] = 40;
    source[i + 2] = 10;
  }
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  ASSERT_EQ(tjCompress2(encoder, source.data(), 16, 48, 8, TJPF_BGR, &jpeg, &jpegSize, TJSAMP_420, 95, 0), 0);
  const std::vector<uint8_t> stream(jpeg, jpeg + jpegSize);
  tjFree(jpeg);
  tjDestroy(encoder);

  ASSERT_EQ(Send(Header(2, 0, 16, 1, 16, 8, static_cast<int32_t>(stream.size()))), 0u);
  ASSERT_EQ(Send(stream), 0u);
  ASSERT_EQ(device.FramesShown(), 1u);
  const auto picture = device.Picture();
  for (size_t i = 0; i < picture.size(); ++i) EXPECT_NEAR(picture[i], source[i], 4) << i;

  // A stream that is not a JPEG of the announced size is a bad frame.
  std::vector<uint8_t> garbage(stream.size(), 0x33);
  ASSERT_EQ(Send(Header(2, 0, 16, 1, 16, 8, static_cast<int32_t>(garbage.size()))), 0u);
  ASSERT_EQ(Send(garbage), 0u);
  EXPECT_EQ(device.BadFrames(), 1u);
  EXPECT_EQ(device.FramesShown(), 1u);
}

TEST_F(SimUsbDeviceTest, DataBeyondTheAnnouncedLengthSpoilsTheFrame) {
  ASSERT_EQ(Send(Header(2, 0, 16, 2, 16, 8, 192)), 0u);
  ASSERT_EQ(Send(std::vector<uint8_t>(100, 128)), 0u);
  ASSERT_EQ(Send(std::vector<uint8_t>(100, 128)), 0u);
  EXPECT_EQ(device.BadFrames(), 1u);
  EXPECT_EQ(device.FramesShown(), 0u);
  EXPECT_EQ(Send(std::vector<uint8_t>(7, 0)), 0u);
  EXPECT_EQ(device.StrayWrites(), 1u);
}

TEST_F(SimUsbDeviceTest, BackToMassStorageKillsThePipes) {
  const uint64_t epoch = device.Epoch();
  ASSERT_EQ(Send({0x40, 0x50, 0, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(device.Personality(), UsbPersonality::MassStorage);
  EXPECT_TRUE(device.DiskPresent());
  EXPECT_FALSE(device.PresentsInterface());
  const uint8_t byte = 0;
  EXPECT_EQ(device.Write(PipeEnd::ToDevice, epoch, &byte, 1, SimUsbDevice::Deadline::max()), 1167u);
  device.SwitchToMiniMonitor();
  // Handles from before the switch stay dead; new ones work.
  EXPECT_EQ(device.Write(PipeEnd::ToDevice, epoch, &byte, 1, SimUsbDevice::Deadline::max()), 1167u);
  EXPECT_EQ(Send({0x40, 0x51, 0, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(device.Commands(), (std::vector<uint8_t>{0x50, 0x51}));
}

// As on a real bulk pipe, a write the firmware does not take waits for it;
// only a deadline (the driver's cancel) ends it early.
TEST_F(SimUsbDeviceTest, AWriteWaitsWhileTheDeviceStopsReading) {
  device.StopReading(true);
  uint32_t result = 1;
  std::thread writer([&] { result = Send(Header(1, 0, 0, 0, 0, 0, 0)); });
  while (device.WaitingTransfers() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  device.StopReading(false);
  writer.join();
  EXPECT_EQ(result, 0u);
  device.StopReading(true);
  const std::vector<uint8_t> query = Header(1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(device.Write(PipeEnd::ToDevice, device.Epoch(), query.data(), 24,
                         std::chrono::steady_clock::now() + std::chrono::milliseconds(20)),
            kErrorSemTimeout);
  EXPECT_EQ(device.WaitingTransfers(), 0u);
}

}  // namespace
}  // namespace vexa::sim
