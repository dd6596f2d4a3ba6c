#include <gtest/gtest.h>

#include <chrono>

#include "engine_fixture.h"
#include "fake_codec.h"
#include "watchdog.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

// A device that stops reading, or never answers: as on a real bulk pipe the
// transfer waits for it, and only the pipe time limit lets the engine go.
class PipeStallTest : public EngineTest {
 protected:
  void SetUp() override { pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols()); }
  void TearDown() override { engine.ReleaseCapture(); }

  // The time limit and the engine's own waits, with room for a busy machine.
  static constexpr auto kBound = std::chrono::milliseconds(kPipeTransferLimitMilliseconds) + 3s;

  FakeCodec fake;
};

TEST_F(PipeStallTest, ReleaseReturnsWhenTheDeviceStopsReading) {
  auto device = pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  ASSERT_TRUE(WaitUntil([&] { return device->WriteSizes().size() >= 4; }));
  device->StopReading(true);
  ASSERT_TRUE(WaitUntil([&] { return device->WaitingTransfers() == 1; })) << "a frame write waits for the device";
  Watchdog watchdog(kBound, [&] { device->StopReading(false); });
  EXPECT_EQ(engine.PauseCapture(), 0);
  engine.ReleaseCapture();
  EXPECT_TRUE(watchdog.Done()) << "the capture thread was held by the pipe";
  EXPECT_EQ(state.worker, nullptr);
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);
}

TEST_F(PipeStallTest, StartFailsAndReleaseReturnsWhenTheInfoQueryIsNeverAnswered) {
  settings.settingsValid = 0;
  auto device = pc.PlugDevice();
  device->SetReplyFault(sim::ReplyFault::Missing);
  engine.RememberOriginalMode(1, 0, 0, 0, 0);
  ASSERT_EQ(engine.InitCapture(window), 1);
  Watchdog watchdog(kBound, [&] { device->Unplug(); });
  EXPECT_EQ(engine.StartCapture(), 0);
  engine.ReleaseCapture();
  EXPECT_TRUE(watchdog.Done()) << "the dialog's thread was held by the reply it waited for";
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);
}

}  // namespace
}  // namespace vexa::test
