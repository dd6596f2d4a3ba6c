/*
 * Tests the engine's pipe writes against a simulated USB device. WritePipeChunked splits data into
 * writes of at most 65536 bytes and returns 0 on any failure. SendFrameToPipe sends a 24-byte
 * header as a write of its own before the frame data. SendDeviceCommand opens the pipes it lacks
 * and, once they are open, pauses capture, removes its target and closes them. Each case checks
 * what the device recorded: write sizes, packets and frames shown, plus the console text of
 * failures.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/command_packet.h"
#include "transport_fixture.h"

namespace vexa {
namespace {

class FrameSendTest : public TransportTest {
 protected:
  // Every FrameSendTest case starts with the pipes open, and its writes go to state.outPipe.
  void SetUp() override { ASSERT_EQ(transport.OpenDevicePipes(), 1); }

  // A 4:2:0 frame of one colour: Y everywhere, then Cb, Cr pairs.
  static std::vector<uint8_t> Yuv420Frame(int width, int height, uint8_t y, uint8_t cb, uint8_t cr) {
    // The Y plane takes width*height bytes, 384000 for 800x480. The 96000 Cb, Cr pairs add 192000,
    // giving the 576000 bytes the frame tests send.
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height, y);
    for (int i = 0; i < width * height / 4; ++i) {
      frame.push_back(cb);
      frame.push_back(cr);
    }
    return frame;
  }

  // Member initializers run at construction, before SetUp, so the device is already plugged when
  // OpenDevicePipes runs.
  std::shared_ptr<sim::SimUsbDevice> device = pc.PlugDevice({.width = 800, .height = 480});
};

TEST_F(FrameSendTest, DataIsCutIntoWritesOfAtMost64KiB) {
  struct Case {
    uint32_t size;
    std::vector<uint32_t> writes;
  };
  // 576000 bytes make eight full writes of 65536 (524288 bytes) and a last one of 51712.
  const std::vector<uint32_t> eightFull(8, 65536);
  std::vector<uint32_t> yuvFrame = eightFull;
  yuvFrame.push_back(51712);
  const Case cases[] = {
      {65536, {65536}},
      {65537, {65536, 1}},
      {133120, {65536, 65536, 2048}},
      {576000, yuvFrame},
      {24, {24}},
  };
  const std::vector<uint8_t> data(576000, 0x5A);
  size_t seen = 0;
  for (const Case& c : cases) {
    EXPECT_NE(transport.WritePipeChunked(state.outPipe, data.data(), c.size), 0) << c.size;
    const std::vector<uint32_t> sizes = device->WriteSizes();
    // WriteSizes accumulates across the whole test, so only the writes after the previous case's
    // count are compared.
    EXPECT_EQ(std::vector<uint32_t>(sizes.begin() + static_cast<long>(seen), sizes.end()), c.writes) << c.size;
    seen = sizes.size();
  }
}

TEST_F(FrameSendTest, NothingToWriteOrNoPipeFails) {
  const uint8_t byte = 0;
  // A length of 0 and an invalid handle both fail before anything reaches the device.
  EXPECT_EQ(transport.WritePipeChunked(state.outPipe, &byte, 0), 0);
  EXPECT_EQ(transport.WritePipeChunked(kInvalidHandle, &byte, 1), 0);
  EXPECT_TRUE(device->WriteSizes().empty());
}

TEST_F(FrameSendTest, FailedWritesAreReportedByChunkKind) {
  const std::vector<uint8_t> data(65537, 1);
  // Only one write gets through. For 65537 bytes the full chunk lands and the 1-byte remainder
  // fails, so its message carries remainsize. For 65536 the only chunk is a full one, and its
  // message has none.
  device->UnplugAfterWrites(1);
  EXPECT_EQ(transport.WritePipeChunked(state.outPipe, data.data(), 65537), 0);
  EXPECT_TRUE(pc.console.Contains("err = 1167, remainsize = 1\n"));
  pc.console.Clear();
  EXPECT_EQ(transport.WritePipeChunked(state.outPipe, data.data(), 65536), 0);
  EXPECT_TRUE(pc.console.Contains("err = 1167\n"));
}

TEST_F(FrameSendTest, AWriteThePipeTakesOnlyPartOfFails) {
  const std::vector<uint8_t> data(65537, 1);
  // Each write is taken only up to 1000 bytes. A short full chunk is reported with err = 0, and a
  // short remainder chunk with its remainsize. Nothing is written after a short chunk.
  pc.usb.LimitWrites(1000);
  EXPECT_EQ(transport.WritePipeChunked(state.outPipe, data.data(), 65537), 0);
  EXPECT_TRUE(pc.console.Contains("err = 0\n"));
  EXPECT_EQ(transport.WritePipeChunked(state.outPipe, data.data(), 1001), 0);
  EXPECT_TRUE(pc.console.Contains("err = 0, remainsize = 1001\n"));
  EXPECT_EQ(device->WriteSizes(), (std::vector<uint32_t>{1000, 1000})) << "no chunk after a short one";

  // A header cut short sends no data after it.
  pc.usb.LimitWrites(20);
  // With writes cut to 20 bytes the 24-byte header is short, so the call returns -1. The three
  // recorded writes are the two of 1000 above and this header.
  EXPECT_EQ(transport.SendFrameToPipe(data.data(), 100, 100, 5000, FrameJpeg, state.outPipe), -1);
  EXPECT_EQ(device->WriteSizes().size(), 3u);
  EXPECT_EQ(device->FramesShown(), 0u);
}

TEST_F(FrameSendTest, YuvFrameReachesTheScreen) {
  const std::vector<uint8_t> frame = Yuv420Frame(800, 480, 76, 85, 255);  // red, full range
  ASSERT_EQ(transport.SendFrameToPipe(frame.data(), 800, 480, 576000, FrameYuv420SemiPlanar, state.outPipe), 0);
  const auto packets = device->Packets();
  ASSERT_EQ(packets.size(), 1u);
  const auto payload = FramePayload(FrameYuv420SemiPlanar, 800, 480, 576000);
  const CommandPacket header = BuildCommandPacket(2, 16, payload.data());
  // Frame data is not counted among the packets, so the header built from the payload is the only
  // one.
  EXPECT_EQ(packets[0], std::vector<uint8_t>(header.begin(), header.end()));
  EXPECT_EQ(device->WriteSizes().front(), 24u) << "the header is a write of its own";
  // The header write plus the nine data writes of 576000 bytes.
  EXPECT_EQ(device->WriteSizes().size(), 10u);
  EXPECT_EQ(device->FramesShown(), 1u);
  EXPECT_EQ(device->BadHeaders(), 0u);
  const auto picture = device->Picture();
  // The picture has 3 bytes per pixel, with red at index 2.
  ASSERT_EQ(picture.size(), 800u * 480 * 3);
  EXPECT_NEAR(picture[2], 255, 3);  // red
  EXPECT_NEAR(picture[1], 0, 3);
  EXPECT_NEAR(picture[0], 0, 3);
}

TEST_F(FrameSendTest, DeviceUnpluggedMidFrame) {
  const std::vector<uint8_t> frame = Yuv420Frame(800, 480, 128, 128, 128);
  // The third data chunk meets the unplugged device, so the frame is never shown.
  device->UnplugAfterWrites(3);  // the header and two chunks get through
  EXPECT_EQ(transport.SendFrameToPipe(frame.data(), 800, 480, 576000, FrameYuv420SemiPlanar, state.outPipe), -1);
  EXPECT_TRUE(pc.console.Contains("err = 1167\n"));
  EXPECT_EQ(device->WriteSizes().size(), 3u);
  EXPECT_EQ(device->FramesShown(), 0u);
  // The next frame fails at its header: nothing more is written.
  EXPECT_EQ(transport.SendFrameToPipe(frame.data(), 800, 480, 576000, FrameYuv420SemiPlanar, state.outPipe), -1);
  EXPECT_EQ(device->WriteSizes().size(), 3u);
}

TEST_F(FrameSendTest, NegativeOrEmptyLengthSendsNoData) {
  const uint8_t byte = 0;
  // A negative length fails before the header. A zero length still sends the 24-byte header, then
  // fails.
  EXPECT_EQ(transport.SendFrameToPipe(&byte, 800, 480, -5, FrameJpeg, state.outPipe), -1);
  EXPECT_TRUE(device->WriteSizes().empty());
  EXPECT_EQ(transport.SendFrameToPipe(&byte, 800, 480, 0, FrameJpeg, state.outPipe), -1);
  EXPECT_EQ(device->WriteSizes(), std::vector<uint32_t>{24});
}

// Twelve frames sent at once from two threads pass only if neither thread's writes land inside the
// other's header or data.
TEST_F(FrameSendTest, FramesFromTwoThreadsStayWhole) {
  const std::vector<uint8_t> frame = Yuv420Frame(800, 480, 200, 100, 150);
  constexpr int kFramesPerThread = 6;
  auto sender = [&] {
    for (int i = 0; i < kFramesPerThread; ++i) {
      EXPECT_EQ(transport.SendFrameToPipe(frame.data(), 800, 480, 576000, FrameYuv420SemiPlanar, state.outPipe), 0);
    }
  };
  std::thread first(sender);
  std::thread second(sender);
  first.join();
  second.join();
  EXPECT_EQ(device->FramesShown(), 2u * kFramesPerThread);
  EXPECT_EQ(device->BadHeaders(), 0u);
  EXPECT_EQ(device->BadFrames(), 0u);
  EXPECT_EQ(device->StrayWrites(), 0u);
}

using DeviceCommandTest = TransportTest;

// The command goes out as one packet. Capture is then paused and removed with the out pipe it
// used, at least 10 ms of simulated sleep pass, and both pipes are closed.
TEST_F(DeviceCommandTest, BackToMassStoragePausesWritesRemovesTargetAndClosesPipes) {
  const auto device = pc.PlugDevice();
  ASSERT_EQ(transport.OpenDevicePipes(), 1);
  const OsHandle outPipe = state.outPipe;
  EXPECT_EQ(transport.SendDeviceCommand(kDeviceCommandBackToDisk), 1);
  EXPECT_EQ(device->Packets(), (std::vector<std::vector<uint8_t>>{{0x40, 0x50, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(capture.calls, (std::vector<std::string>{"pause", "remove"}));
  EXPECT_EQ(capture.removedPipe, outPipe);
  EXPECT_GE(pc.clock.TotalSleptMilliseconds(), 10u);
  EXPECT_EQ(state.inPipe, kInvalidHandle);
  EXPECT_EQ(state.outPipe, kInvalidHandle);
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);
  // The device is a disk now: its interface and pipes are gone.
  EXPECT_TRUE(device->DiskPresent());
  EXPECT_EQ(transport.OpenDevicePipes(), 0);
}

TEST_F(DeviceCommandTest, ACommandThePipeTakesOnlyPartOfFails) {
  const auto device = pc.PlugDevice();
  // A command write the pipe takes only in part counts as a failure, and the device records no
  // command.
  pc.usb.LimitWrites(4);
  EXPECT_EQ(transport.SendDeviceCommand(kDeviceCommandExit), 0);
  EXPECT_TRUE(device->Commands().empty());
}

TEST_F(DeviceCommandTest, OpensThePipesItNeeds) {
  const auto device = pc.PlugDevice();
  // The command opens the pipes itself and closes them afterwards, leaving no handle open.
  EXPECT_EQ(transport.SendDeviceCommand(kDeviceCommandExit), 1);
  EXPECT_EQ(device->Commands(), std::vector<uint8_t>{0x51});
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);
}

TEST_F(DeviceCommandTest, PipesThatWontOpenMeanNoPauseAndNothingSent) {
  // Pause is called only once the pipes have opened.
  EXPECT_EQ(transport.SendDeviceCommand(kDeviceCommandExit), 0);
  EXPECT_TRUE(capture.calls.empty());
  const auto device = pc.PlugDevice();
  pc.usb.FailPipeOpen(sim::PipeEnd::ToDevice, true);
  EXPECT_EQ(transport.SendDeviceCommand(kDeviceCommandExit), 0);
  EXPECT_TRUE(capture.calls.empty());
  EXPECT_TRUE(device->Commands().empty());
}

TEST_F(DeviceCommandTest, AFailedWriteIsReportedButThePipesStillClose) {
  const auto device = pc.PlugDevice();
  ASSERT_EQ(transport.OpenDevicePipes(), 1);
  // The write fails on the stalled pipe, yet capture is still paused and removed and the out pipe
  // closed.
  device->SetStall(true);
  EXPECT_EQ(transport.SendDeviceCommand(kDeviceCommandExit), 0);
  EXPECT_EQ(capture.calls, (std::vector<std::string>{"pause", "remove"}));
  EXPECT_EQ(state.outPipe, kInvalidHandle);
}

}  // namespace
}  // namespace vexa
