// The frames made from the desktop reduced in 4-byte pixels are byte for byte
// those of the long way (the whole desktop swapped into 3-byte pixels, then
// reduced), with the real codec library at every kernel level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/frame_pipeline.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_library_loader.h"
#include "platform/sim/sim_mirror_driver.h"
#include "png_file.h"

namespace vexa::test {
namespace {

struct Desktop {
  int32_t width, height;
  std::vector<uint8_t> mirrorPixels;  // the mirror driver's layout
};

Desktop SharedDesktop(const char* name) {
  Bgr888Image image;
  EXPECT_TRUE(ReadPngBgr(std::string(VEXA_SHARED_DATA) + "/" + name, image)) << name;
  return {image.width, image.height, sim::ToMirrorPixels(image.pixels)};
}

// Noise makes every rounding of the reduction show.
Desktop RandomDesktop(int32_t width, int32_t height) {
  std::mt19937 random(static_cast<uint32_t>(width * 7919 + height));
  Desktop desktop{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (uint8_t& byte : desktop.mirrorPixels) byte = static_cast<uint8_t>(random() >> 24);
  return desktop;
}

class ScaledCaptureIdentityTest : public testing::Test {
 protected:
  void SetUp() override {
    loader.InstallHostLibrary(kCodecLibraryName, VEXA_RASTRUM_PATH);
    ASSERT_EQ(library.LoadCodecLibrary(epoch), 0);
    ASSERT_NE(library.Api().ResizeSwapC4ToC3, nullptr);
    longWay = library.Api();
    longWay.ResizeSwapC4ToC3 = nullptr;
  }
  void TearDown() override {
    unsetenv("RASTRUM_SIMD");
    if (library.Loaded()) library.Api().ImgLibInitStatic();
  }

  sim::SimLibraryLoader loader;
  sim::SimClock clock;
  CodecLibrary library{loader, clock};
  CodecApi longWay;
  int64_t epoch = 0;
};

TEST_F(ScaledCaptureIdentityTest, FramesEqualThoseOfTheWholeDesktopSwappedThenReduced) {
  struct Case {
    Desktop desktop;
    FrameSize target;
  };
  const Case cases[] = {{SharedDesktop("desktop-1920x1080.png"), {800, 480}},
                        {SharedDesktop("terminal-1280x1024.png"), {800, 480}},
                        {SharedDesktop("photo-1920x1080.png"), {800, 480}},
                        {SharedDesktop("web-1920x1080.png"), {1024, 600}},
                        // Odd sizes: rows on a fine grid (16-bit row weights),
                        // one axis kept, widths off every vector step.
                        {RandomDesktop(1023, 767), {801, 479}},
                        {RandomDesktop(333, 201), {331, 37}},
                        {RandomDesktop(640, 480), {640, 353}},
                        {RandomDesktop(97, 61), {13, 61}}};
  for (const char* level : {"generic", "sse2", "ssse3", "avx2", "avx512"}) {
    setenv("RASTRUM_SIMD", level, 1);
    library.Api().ImgLibInitStatic();
    for (const Case& c : cases) {
      const Desktop& d = c.desktop;
      const FrameSize targets[1] = {c.target};
      for (const int32_t format : {FrameJpeg, FrameYuv420SemiPlanar, FrameYuv422Interleaved}) {
        FramePipeline reduced(library.Api(), nullptr), whole(longWay, nullptr);
        ASSERT_TRUE(ScaledCaptures(library.Api()).Apply(d.width, d.height, targets)) << "the reduction is taken";
        ASSERT_TRUE(reduced.Capture(d.mirrorPixels.data(), d.width, d.height, 4 * d.width, SourceSwappedC4, 0,
                                    targets));
        ASSERT_TRUE(whole.Capture(d.mirrorPixels.data(), d.width, d.height, 4 * d.width, SourceSwappedC4, 0,
                                  targets));
        const int32_t length = reduced.Produce(c.target.width, c.target.height, format, 90);
        ASSERT_GT(length, 0);
        ASSERT_EQ(whole.Produce(c.target.width, c.target.height, format, 90), length);
        EXPECT_EQ(std::vector<uint8_t>(reduced.Output(), reduced.Output() + length),
                  std::vector<uint8_t>(whole.Output(), whole.Output() + length))
            << level << " " << d.width << "x" << d.height << " to " << c.target.width << "x" << c.target.height
            << " format " << format;
        EXPECT_EQ(reduced.LastQuality(), whole.LastQuality());
      }
    }
  }
}

}  // namespace
}  // namespace vexa::test
