/*
 * Runs the engine end to end on the simulated PC, with the real codec library loaded by name, the
 * mirror driver holding a desktop, and a simulated device decoding each frame. Reports gathers the
 * FrameReport of every delivered frame under a mutex, so tests can read them while the engine's
 * thread is still adding to them. Device state is read between frames by pausing capture around
 * the read. Scaled gives an OpenCV reference for enlarged pictures. LostDeviceTest opens a window
 * whose handler releases the engine from inside the lost-device message, and checks that this ends
 * without a deadlock.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <mutex>
#include <random>

#include "area_scale.h"
#include "engine/frame_pipeline.h"
#include "engine_fixture.h"
#include "png_file.h"
#include "psnr.h"

namespace vexa::test {
namespace {

// Scales blue, green, red pixels with OpenCV: the independent reference.
std::vector<uint8_t> Scaled(const std::vector<uint8_t>& bgr, int w, int h, int tw, int th, int interpolation) {
  // The Mat wraps the vector's bytes without copying; the const_cast only satisfies cv::Mat's
  // constructor, and resize only reads the source.
  const cv::Mat source(h, w, CV_8UC3, const_cast<uint8_t*>(bgr.data()));
  cv::Mat scaled;
  cv::resize(source, scaled, cv::Size(tw, th), 0, 0, interpolation);
  // CV_8UC3 holds 3 bytes per element, so total() * 3 is the whole scaled picture, e.g. 800 * 480
  // * 3 = 1152000 bytes.
  return {scaled.data, scaled.data + scaled.total() * 3};
}

class Reports final : public FrameObserver {
 public:
  // The engine's thread calls this, so each push is made under the lock that All also takes.
  void FrameDelivered(const FrameReport& report) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back(report);
  }
  // Returns a copy, so the caller can iterate it while the thread goes on adding reports.
  std::vector<FrameReport> All() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }

 private:
  // Mutable so that the const All can lock it.
  mutable std::mutex mutex_;
  std::vector<FrameReport> reports_;
};

// End to end on the simulated PC: the real codec library loaded by name, the
// mirror driver writing the desktop, the device decoding what it receives.
class StreamingTest : public EngineTest {
 protected:
  void SetUp() override {
    pc.libraries.InstallHostLibrary(kCodecLibraryName, VEXA_RASTRUM_PATH);
    Bgr888Image image;
    ASSERT_TRUE(ReadPngBgr(std::string(VEXA_SHARED_DATA) + "/desktop-1920x1080.png", image));
    desktop = image.pixels;
    mirror.SetDesktop(desktop, image.width, image.height);
    // The observer is registered before any test starts streaming, so the first frame is reported
    // too.
    engine.SetFrameObserver(&reports);
  }
  // The thread reports to members of this fixture: it ends before they do.
  void TearDown() override { engine.ReleaseCapture(); }

  // Sets the primary display mode the engine reads; tests call it before StartStreaming.
  void UseDesktopSize(uint32_t width, uint32_t height) {
    pc.display.PrimaryMode().pelsWidth = width;
    pc.display.PrimaryMode().pelsHeight = height;
  }

  // Waits (really) until the device has shown `count` more frames.
  bool WaitForFrames(const sim::SimUsbDevice& device, uint32_t count) {
    // Counting from the current number, frames shown before the call don't count.
    const uint32_t target = device.FramesShown() + count;
    return WaitUntil([&] { return device.FramesShown() >= target; });
  }

  // Holds the thread between frames so the device's state can be read whole.
  std::vector<uint8_t> ShownPicture(const sim::SimUsbDevice& device) {
    // Without the pause a frame could arrive halfway through copying the picture.
    engine.PauseCapture();
    std::vector<uint8_t> picture = device.Picture();
    engine.ResumeCapture();
    return picture;
  }

  std::vector<uint8_t> desktop;
  Reports reports;
};

TEST_F(StreamingTest, TheDeviceShowsTheDesktopInItsColours) {
  auto device = pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  ASSERT_TRUE(WaitForFrames(*device, 3));
  // The reference assumes the default plugged device is 800x480.
  const auto expected = AreaScaleBgr(desktop, 1920, 1080, 800, 480);
  EXPECT_GE(PicturePsnr(ShownPicture(*device), expected), 30.0);
  EXPECT_EQ(device->LastHeader()->format, FrameJpeg);
  EXPECT_EQ(device->BadHeaders(), 0u);
  EXPECT_EQ(device->BadFrames(), 0u);
  for (const FrameReport& r : reports.All()) {
    EXPECT_EQ(r.quality, 90);
    EXPECT_LE(r.length, kJpegFrameLimit);
  }
}

struct RawCase {
  int32_t chipCode;
  int32_t width;
  int32_t format;
};

class RawStreamingTest : public StreamingTest, public testing::WithParamInterface<RawCase> {};

// A device queried for its size and chip streams raw YCbCr chosen by chip and width.
TEST_P(RawStreamingTest, SendsTheFormatOfTheChipAndWidth) {
  // Settings are reset to their defaults before the device is plugged.
  const auto [chipCode, width, format] = GetParam();
  settings = AppSettings{};
  auto device = pc.PlugDevice({.width = width, .height = 480, .chipCode = static_cast<uint32_t>(chipCode)});
  ASSERT_TRUE(StartStreaming());
  ASSERT_TRUE(WaitForFrames(*device, 2));
  const auto expected = AreaScaleBgr(desktop, 1920, 1080, width, 480);
  EXPECT_GE(PicturePsnr(ShownPicture(*device), expected), 30.0);
  const sim::FrameHeader header = *device->LastHeader();
  EXPECT_EQ(header.format, format);
  // 4:2:2 interleaved takes 2 bytes a pixel, 800 * 480 * 2 = 768000; 4:2:0 semi-planar takes 1.5,
  // 640 * 480 * 3 / 2 = 460800.
  EXPECT_EQ(header.length, format == FrameYuv422Interleaved ? 2 * width * 480 : 3 * width * 480 / 2);
  EXPECT_EQ(device->BadFrames(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Chips, RawStreamingTest,
                         testing::Values(RawCase{0, 800, FrameYuv422Interleaved}, RawCase{0, 640, FrameYuv420SemiPlanar},
                                         RawCase{4, 800, FrameYuv420SemiPlanar}, RawCase{3, 1024, FrameYuv420SemiPlanar}));

TEST_F(StreamingTest, ANoisyDesktopIsSentAtALowerQualityWithinTheSizeLimit) {
  std::mt19937 random(7);
  // Random bytes barely compress, so JPEG at quality 90 would exceed the frame limit.
  for (uint8_t& byte : desktop) byte = static_cast<uint8_t>(random());
  mirror.SetDesktop(desktop, 1920, 1080);
  auto device = pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  ASSERT_TRUE(WaitForFrames(*device, 2));
  // Pausing stops more frames arriving while the reports and the device are checked.
  engine.PauseCapture();
  const std::vector<FrameReport> sent = reports.All();
  ASSERT_FALSE(sent.empty());
  for (const FrameReport& r : sent) {
    EXPECT_LT(r.quality, 90);
    EXPECT_LE(r.length, kJpegFrameLimit);
    // Within 40000 bytes of the limit, the quality was lowered no further than needed.
    EXPECT_GT(r.length, kJpegFrameLimit - 40000) << "lowered only as far as needed";
  }
  EXPECT_EQ(device->BadFrames(), 0u);
}

TEST_F(StreamingTest, MirrorAreaSendsTheTopLeftCropUnscaled) {
  UseDesktopSize(1280, 1024);
  auto device = pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  ASSERT_EQ(engine.SetCaptureMode(MirrorArea, 1), 1);
  ASSERT_TRUE(WaitForFrames(*device, 3));
  const std::vector<uint8_t> whole = mirror.Render(0, 1280, 1024);
  std::vector<uint8_t> crop;
  // A 1280-wide row is 3840 bytes, and the 800-pixel crop takes the first 2400 of each of the
  // first 480 rows.
  for (int y = 0; y < 480; ++y) crop.insert(crop.end(), whole.begin() + y * 3840, whole.begin() + y * 3840 + 2400);
  EXPECT_GE(PicturePsnr(ShownPicture(*device), crop), 34.0);
}

// The dialog's side of a lost device: counts the messages and, like the
// device-lost check, releases the engine from inside the handler.
class LostDeviceTest : public StreamingTest {
 protected:
  // The order matters: the thread's message is waited for first, then PauseCapture must return 0
  // at once while the thread is blocked in the synchronous send, and only then are messages
  // pumped.
  void ExpectOneLostMessageWithoutDeadlock() {
    ASSERT_TRUE(windows.WaitForMessage(20000)) << "the thread reports the lost device";
    // The thread now waits inside the synchronous message for this thread.
    EXPECT_EQ(engine.PauseCapture(), 0) << "returns instead of waiting for a thread that waits for us";
    EXPECT_EQ(windows.PumpMessages(), 1);
    // A second pump finds nothing, so the loss was sent only once.
    EXPECT_EQ(windows.PumpMessages(), 0);
    const auto handled = windows.Handled();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].message, WM_ORG_RESOLUTION);
    EXPECT_EQ(handled[0].wParam, 0u);
    EXPECT_TRUE(pc.debugger.Contains("go to stop \r\n"));
  }

  void SetUp() override {
    StreamingTest::SetUp();
    // The handler runs on the test's thread while the engine's thread waits on the message, which
    // is the case where a release that waited for the thread would deadlock.
    window = windows.OpenWindow([this](const sim::SimMessage&) {
      engine.ReleaseCapture();
      return 0;
    });
  }
};

TEST_F(LostDeviceTest, AtOriginalResolutionTheThreadStopsAndTellsTheDialogOnce) {
  auto device = pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  ASSERT_TRUE(WaitForFrames(*device, 2));
  device->Unplug();
  ExpectOneLostMessageWithoutDeadlock();
  EXPECT_EQ(state.worker, nullptr);
  // Releasing the engine also unloads the codec library and clears the worker.
  EXPECT_FALSE(engine.Codec().Loaded());
  // Every mode change names a device, so the primary display's mode was never changed.
  for (const sim::ModeChange& change : pc.display.Changes()) {
    EXPECT_FALSE(change.deviceName.empty()) << "no change of the primary display's mode";
  }
}

TEST_F(LostDeviceTest, InTheOneToOneModeTheSavedModeIsRestoredFirst) {
  UseDesktopSize(640, 480);  // the 1:1 mode
  auto device = pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  // The saved mode is 1920x1080 at 60 Hz and 32 bits per pixel, and the loss restores it.
  engine.RememberOriginalMode(0, 1920, 1080, 60, 32);
  ASSERT_TRUE(WaitForFrames(*device, 2));
  // A device wider than the 1:1 desktop gets the picture enlarged, not stale content.
  const auto expected = Scaled(mirror.Render(0, 640, 480), 640, 480, 800, 480, cv::INTER_LINEAR);
  EXPECT_GE(PicturePsnr(ShownPicture(*device), expected), 30.0);

  device->Unplug();
  ExpectOneLostMessageWithoutDeadlock();
  std::vector<sim::ModeChange> primaryChanges;
  for (const sim::ModeChange& change : pc.display.Changes()) {
    if (change.deviceName.empty()) primaryChanges.push_back(change);
  }
  // The primary display changes twice: first with flags 0, then with kCdsUpdateRegistry and the
  // same mode.
  ASSERT_EQ(primaryChanges.size(), 2u);
  const sim::ModeChange& dynamic = primaryChanges[0];
  EXPECT_EQ(dynamic.flags, 0u);
  EXPECT_EQ(dynamic.mode.fields, 0x5C0000u);
  EXPECT_EQ(dynamic.mode.pelsWidth, 1920u);
  EXPECT_EQ(dynamic.mode.pelsHeight, 1080u);
  EXPECT_EQ(dynamic.mode.displayFrequency, 60u);
  EXPECT_EQ(dynamic.mode.bitsPerPel, 32u);
  EXPECT_EQ(primaryChanges[1].flags, kCdsUpdateRegistry);
  EXPECT_EQ(primaryChanges[1].mode, dynamic.mode);
  EXPECT_TRUE(pc.debugger.Contains("change resloution ===1====\r\n------------go--------------- \r\n"));
  // After the restore the engine marks itself as back at the original resolution.
  EXPECT_EQ(state.atOriginalResolution.load(), 1);
}

}  // namespace
}  // namespace vexa::test
