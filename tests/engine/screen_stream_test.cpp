/*
 * Drives ScreenStream end to end on a simulated PC: FakeScreen hands it a desktop of 4-byte
 * pixels, the real codec library is installed by name, and simulated USB devices decode and record
 * what they receive. Each test plugs a device, starts the stream, waits on the device's count of
 * shown frames, and then checks the frame's format and size, its picture against an area-scaled
 * reference by PSNR, lost-device reporting, the reasons a start fails, and device commands.
 * TearDown calls Stop whether or not the test already did.
 */
#include "engine/screen_stream.h"

#include <gtest/gtest.h>

#include <atomic>

#include "area_scale.h"
#include "engine_fixture.h"
#include "png_file.h"
#include "psnr.h"

namespace vexa::test {
namespace {

// A desktop of 4-byte pixels, as the X server hands it over.
class FakeScreen final : public ScreenSource {
 public:
  // Each 3-byte pixel fills the first three bytes of a 4-byte pixel, and the fourth keeps the 0xEE
  // fill; a 2x1 image becomes 8 bytes, B G R EE B G R EE.
  void Show(const Bgr888Image& image) {
    width_ = image.width;
    height_ = image.height;
    pixels_.assign(static_cast<size_t>(image.width) * image.height * 4, 0xEE);
    for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i) {
      for (int c = 0; c < 3; ++c) pixels_[4 * i + c] = image.pixels[3 * i + c];
    }
  }
  // The image points straight at the stored pixels with a stride of 4 * width, and Grab fails
  // until Show has stored some.
  bool Grab(ScreenImage& image) override {
    image = {pixels_.data(), width_, height_, width_ * 4};
    return !pixels_.empty();
  }

 private:
  std::vector<uint8_t> pixels_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The Linux program's stream on the simulated PC: the real codec library,
// the simulated device decoding what it receives.
class ScreenStreamTest : public testing::Test {
 protected:
  // The codec library must be installed under its name before any Start, or the stream finds no
  // codec, as StartsThatCantStreamSayWhy shows with a bare PC.
  void SetUp() override {
    pc.libraries.InstallHostLibrary(kCodecLibraryName, VEXA_RASTRUM_PATH);
    ASSERT_TRUE(ReadPngBgr(std::string(VEXA_SHARED_DATA) + "/desktop-1920x1080.png", desktop));
    screen.Show(desktop);
    // The handler only counts, so tests can check that a loss is reported exactly once.
    stream.SetLostHandler([this] { ++losses; });
  }
  void TearDown() override { stream.Stop(); }

  // The target is relative to the frames already shown: with 5 shown and count 2 it waits for the
  // seventh.
  bool WaitForFrames(const sim::SimUsbDevice& device, uint32_t count) {
    const uint32_t target = device.FramesShown() + count;
    return WaitUntil([&] { return device.FramesShown() >= target; });
  }

  sim::SimPc pc;
  Bgr888Image desktop;
  FakeScreen screen;
  ScreenStream stream{{pc.libraries, pc.clock, pc.console, pc.debugger, pc.files, pc.usb, pc.usb},
                      screen,
                      kFramePeriodMicroseconds};
  std::atomic<int> losses{0};
};

// The jpeg flag passed to Start picks JPEG; without it the format follows chip code and width,
// giving 4:2:2 interleaved at 800 wide on chip 0 and 4:2:0 semi-planar at 640 on chip 4.
TEST_F(ScreenStreamTest, TheDeviceShowsTheScreenInTheFormatOfItsAnswer) {
  struct Case {
    bool jpeg;
    int32_t width;
    int32_t height;
    uint32_t chipCode;
    int32_t format;
  };
  const std::vector<Case> cases = {
      {true, 800, 480, 0, FrameJpeg},
      {false, 800, 480, 0, FrameYuv422Interleaved},
      {false, 640, 480, 4, FrameYuv420SemiPlanar},
      {true, 1024, 600, 3, FrameJpeg},
  };
  for (const Case& c : cases) {
    auto device = pc.PlugDevice({.width = c.width, .height = c.height, .chipCode = c.chipCode});
    ASSERT_EQ(stream.Start(c.jpeg), StreamStart::Started) << c.width;
    ASSERT_TRUE(WaitForFrames(*device, 2)) << c.width;
    stream.Stop();
    EXPECT_EQ(device->LastHeader()->format, c.format) << c.width;
    EXPECT_EQ(device->LastHeader()->width, c.width);
    EXPECT_EQ(device->BadFrames(), 0u);
    // The reference is the 1920x1080 desktop area-scaled to the device's own size, so a frame sent
    // at the wrong size or from the wrong source fails the 30 dB bound.
    EXPECT_GE(PicturePsnr(device->Picture(), AreaScaleBgr(desktop.pixels, 1920, 1080, c.width, c.height)), 30.0)
        << c.width;
    // Each case unplugs its device before the next case plugs its own.
    device->Unplug();
  }
}

TEST_F(ScreenStreamTest, AnUnpluggedDeviceIsLostAndTheNextOneStreamsAtItsOwnSize) {
  auto first = pc.PlugDevice();
  ASSERT_EQ(stream.Start(true), StreamStart::Started);
  ASSERT_TRUE(WaitForFrames(*first, 1));
  first->Unplug();
  ASSERT_TRUE(WaitUntil([&] { return stream.Lost(); }));
  EXPECT_EQ(losses.load(), 1);
  stream.Stop();
  // Stop after a loss must leave no USB handle open, or the next device could not be streamed to
  // cleanly.
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);

  auto second = pc.PlugDevice({.width = 480, .height = 272, .chipCode = 4});
  ASSERT_EQ(stream.Start(true), StreamStart::Started);
  EXPECT_FALSE(stream.Lost());
  ASSERT_TRUE(WaitForFrames(*second, 2));
  EXPECT_EQ(second->LastHeader()->width, 480);
  EXPECT_EQ(second->LastHeader()->height, 272);
  // Restarting on the second device resets Lost and does not run the handler again.
  EXPECT_EQ(losses.load(), 1);
}

// A 400x240 screen on an 800x480 device starts (800 - 400) / 2 = 200 columns and (480 - 240) / 2 =
// 120 rows in, with every other pixel black.
TEST_F(ScreenStreamTest, AScreenSmallerThanTheDeviceIsCentredOnBlack) {
  Bgr888Image small;
  small.width = 400;
  small.height = 240;
  small.pixels = AreaScaleBgr(desktop.pixels, 1920, 1080, 400, 240);
  screen.Show(small);
  auto device = pc.PlugDevice({.width = 800, .height = 480});
  ASSERT_EQ(stream.Start(false), StreamStart::Started);
  ASSERT_TRUE(WaitForFrames(*device, 2));
  stream.Stop();
  const std::vector<uint8_t> picture = device->Picture();
  std::vector<uint8_t> expected(800 * 480 * 3, 0);
  for (int y = 0; y < 240; ++y) {
    // Row y lands at byte (800 * (120 + y) + 200) * 3 of the expected picture.
    std::copy_n(small.pixels.begin() + 400 * 3 * y, 400 * 3, expected.begin() + (800 * (120 + y) + 200) * 3);
  }
  EXPECT_GE(PicturePsnr(picture, expected), 30.0);
}

TEST_F(ScreenStreamTest, StartsThatCantStreamSayWhy) {
  // With no device plugged the stream has no pipes to open.
  EXPECT_EQ(stream.Start(true), StreamStart::NoPipes);
  auto silent = pc.PlugDevice();
  silent->SetReplyFault(sim::ReplyFault::Missing);
  EXPECT_EQ(stream.Start(true), StreamStart::NoAnswer);
  // A device that never answers leaves no handle open behind the refused start.
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);
  silent->Unplug();

  sim::SimPc bare;
  // A second PC with no codec library installed, so that only the codec is missing.
  ScreenStream withoutCodec({bare.libraries, bare.clock, bare.console, bare.debugger, bare.files, bare.usb, bare.usb},
                            screen, kFramePeriodMicroseconds);
  bare.PlugDevice();
  EXPECT_EQ(withoutCodec.Start(true), StreamStart::NoCodec);
}

TEST_F(ScreenStreamTest, BackToMassStorageIsTheDeviceCommandOfWindows) {
  auto device = pc.PlugDevice();
  ASSERT_EQ(stream.Start(true), StreamStart::Started);
  ASSERT_TRUE(WaitForFrames(*device, 1));
  // The command reaches the device once, and the last packet carries it as 0x40, the command byte,
  // then six zero bytes.
  EXPECT_NE(stream.SendDeviceCommand(0x50), 0);
  EXPECT_EQ(device->Commands(), std::vector<uint8_t>{0x50});
  const std::vector<std::vector<uint8_t>> packets = device->Packets();
  EXPECT_EQ(packets.back(), (std::vector<uint8_t>{0x40, 0x50, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace vexa::test
