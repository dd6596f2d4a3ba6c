#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_fixture.h"
#include "fake_codec.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

// The control side uses the pipes the capture thread streams to: what it
// sends must not land inside a frame, and what it closes the thread must no
// longer write to.
class PipeSharingTest : public EngineTest {
 protected:
  void SetUp() override { pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols()); }
  void TearDown() override { engine.ReleaseCapture(); }

  FakeCodec fake;
};

TEST_F(PipeSharingTest, TheInfoQueryWaitsForTheFrameOnThePipe) {
  settings.outputNotYuv = 0;  // raw frames: 576,000 bytes in nine writes
  auto device = pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  ASSERT_TRUE(WaitUntil([&] { return device->WriteSizes().size() >= 20; }));
  // The device is slow to take a frame's data; a new start asks it its size.
  device->HoldFrameData(true);
  ASSERT_TRUE(WaitUntil([&] { return device->WaitingTransfers() == 1; }));
  settings.settingsValid = 0;
  std::thread slowDevice([&] {
    std::this_thread::sleep_for(200ms);
    device->HoldFrameData(false);
  });
  const int started = engine.StartCapture();
  slowDevice.join();
  EXPECT_NE(started, 0) << "the reply came";
  EXPECT_EQ(device->BadFrames(), 0u) << "no query bytes inside a frame";
  EXPECT_EQ(device->BadHeaders(), 0u);
}

TEST_F(PipeSharingTest, AFrameInFlightAtStopGoesToNoPipeWhoseHandleIsReused) {
  settings.outputNotYuv = 0;
  auto device = pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  ASSERT_TRUE(WaitUntil([&] { return device->WriteSizes().size() >= 20; }));
  const OsHandle streamedTo = state.outPipe;
  device->HoldFrameData(true);
  ASSERT_TRUE(WaitUntil([&] { return device->WaitingTransfers() == 1; }));
  // Meanwhile another program opens a device file, and the device goes on.
  auto other = pc.PlugDevice({.interfacePath = "\\\\?\\usb#other"});
  OsHandle in = kInvalidHandle, out = kInvalidHandle;
  std::thread otherProgram([&] {
    std::this_thread::sleep_for(200ms);
    pc.usb.OpenDevice("\\\\?\\usb#other\\PIPE00", in);
    pc.usb.OpenDevice("\\\\?\\usb#other\\PIPE01", out);
    device->HoldFrameData(false);
  });
  engine.StopCapture();
  otherProgram.join();
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(other->WriteSizes().empty()) << "frame data went to pipe " << out << ", once the engine's "
                                           << streamedTo;
  EXPECT_TRUE(windows.Handled().empty()) << "a stop is not a lost device";
  pc.usb.CloseHandle(in);
  pc.usb.CloseHandle(out);
}

}  // namespace
}  // namespace vexa::test
