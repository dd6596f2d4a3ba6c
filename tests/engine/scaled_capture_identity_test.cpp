// The frames made from the desktop reduced in 4-byte pixels are byte for byte
// those of the long way (the whole desktop swapped into 3-byte pixels, then
// reduced), and the images where only changed rows were reduced again those
// of reducing the whole desktop, with the real codec library at every kernel
// level.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/frame_pipeline.h"
#include "platform/sim/sim_mirror_driver.h"
#include "png_file.h"
#include "real_codec_fixture.h"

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

class ScaledCaptureIdentityTest : public RealCodecTest {
 protected:
  void SetUp() override {
    RealCodecTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(library.Api().ResizeSwapC4ToC3, nullptr);
    longWay = library.Api();
    longWay.ResizeSwapC4ToC3 = nullptr;
  }
  // The whole desktop reduced at once, as the images must be.
  std::vector<uint8_t> WholeReduction(const Desktop& d, FrameSize size) const {
    std::vector<uint8_t> image(3 * static_cast<size_t>(size.width) * size.height);
    EXPECT_EQ(library.Api().ResizeSwapC4ToC3(d.mirrorPixels.data(), 4 * d.width, d.width, d.height, image.data(),
                                             3 * size.width, size.width, size.height, RASTRUM_RESIZE_SUPERSAMPLE,
                                             kMirrorChannelOrder),
              0);
    return image;
  }
  CodecApi longWay;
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
  for (const char* level : kLevels) {
    UseLevel(level);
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

// The area weights repeat every srcHeight / g desktop rows and dstHeight / g
// image rows (g their greatest common divisor), which the engine relies on to
// reduce again only the periods a change reaches, one period at a time.
TEST_F(ScaledCaptureIdentityTest, APeriodsBandReducesToThoseRowsOfTheWholeReduction) {
  struct Heights {
    int32_t desktop, image;
  };
  const Heights cases[] = {{1080, 480}, {1080, 600}, {1080, 272}, {1080, 240}, {1024, 480}, {1024, 600},
                           {768, 480},  {768, 600},  {900, 480},  {1050, 600}, {765, 255}, {61, 61}};
  for (const char* level : kLevels) {
    UseLevel(level);
    for (const Heights& c : cases) {
      const Desktop d = RandomDesktop(70, c.desktop);
      const FrameSize size{31, c.image};
      const std::vector<uint8_t> whole = WholeReduction(d, size);
      const int32_t periods = std::gcd(c.desktop, c.image);
      const int32_t srcPeriod = c.desktop / periods, dstPeriod = c.image / periods;
      const size_t bandBytes = 3 * static_cast<size_t>(size.width) * dstPeriod;
      std::vector<uint8_t> band(bandBytes);
      for (int32_t p = 0; p < periods; ++p) {
        ASSERT_EQ(library.Api().ResizeSwapC4ToC3(d.mirrorPixels.data() + 4 * d.width * p * srcPeriod, 4 * d.width,
                                                 d.width, srcPeriod, band.data(), 3 * size.width, size.width,
                                                 dstPeriod, RASTRUM_RESIZE_SUPERSAMPLE, kMirrorChannelOrder),
                  0);
        ASSERT_TRUE(std::equal(band.begin(), band.end(), whole.begin() + bandBytes * p))
            << level << " " << c.desktop << " to " << c.image << " rows, period " << p;
      }
    }
  }
}

// Changes in rectangles (first and last rows, single pixels, none, all of
// the desktop, a desktop that stops being new throughout), several sizes at
// once: after every capture each image is the whole reduction of the
// desktop, and `unchanged` tells whether all of them stayed as they were.
TEST_F(ScaledCaptureIdentityTest, ImagesWithChangedRowsReducedAgainEqualTheWholeReduction) {
  struct Case {
    int32_t width, height;
    std::vector<FrameSize> sizes;
  };
  const Case cases[] = {{1920, 1080, {{800, 480}, {1024, 600}}},
                        {1280, 1024, {{800, 480}}},
                        {1366, 768, {{1024, 600}, {480, 272}}},
                        // Odd widths, a one-row period, a whole-height period.
                        {999, 765, {{333, 255}, {998, 17}}},
                        {1023, 767, {{801, 479}}},
                        {97, 61, {{13, 61}}}};
  enum Change { kNone, kFirstRow, kLastRow, kPixel, kRectangle, kEverywhere };
  // After a change everywhere the desktop is tracked again a few frames on.
  const Change frames[] = {kNone,       kFirstRow,  kLastRow, kRectangle, kPixel,
                           kEverywhere, kRectangle, kNone,    kRectangle, kLastRow};
  std::mt19937 random(7);
  const auto fill = [&](Desktop& d, int32_t x, int32_t y, int32_t w, int32_t h) {
    for (int32_t row = y; row < y + h; ++row)
      for (size_t i = 4 * static_cast<size_t>(x); i < 4 * static_cast<size_t>(x + w); ++i)
        d.mirrorPixels[4 * static_cast<size_t>(d.width) * row + i] = static_cast<uint8_t>(random() >> 24);
  };
  const auto pick = [&](int32_t below) { return static_cast<int32_t>(random() % static_cast<uint32_t>(below)); };
  for (const char* level : kLevels) {
    UseLevel(level);
    for (const Case& c : cases) {
      Desktop d = RandomDesktop(c.width, c.height);
      ScaledCaptures captures(library.Api());
      std::vector<std::vector<uint8_t>> last;
      for (size_t frame = 0; frame <= std::size(frames); ++frame) {
        const Change change = frame == 0 ? kNone : frames[frame - 1];
        const int32_t x = pick(c.width), y = pick(c.height);
        if (change == kFirstRow) fill(d, x, 0, c.width - x, 1);
        if (change == kLastRow) fill(d, 0, c.height - 1, x + 1, 1);
        if (change == kPixel) fill(d, x, y, 1, 1);
        if (change == kRectangle) fill(d, x, y, 1 + pick(c.width - x), 1 + pick(std::min(c.height - y, 90)));
        if (change == kEverywhere) fill(d, 0, 0, c.width, c.height);
        bool unchanged = false;
        ASSERT_TRUE(captures.Capture(d.mirrorPixels.data(), c.width, c.height, 4 * c.width, c.sizes, unchanged));
        std::vector<std::vector<uint8_t>> images;
        for (const FrameSize& size : c.sizes) {
          images.push_back(WholeReduction(d, size));
          const uint8_t* made = captures.Find(size);
          ASSERT_NE(made, nullptr);
          ASSERT_TRUE(std::equal(images.back().begin(), images.back().end(), made))
              << level << " " << c.width << "x" << c.height << " to " << size.width << "x" << size.height
              << ", frame " << frame;
        }
        EXPECT_EQ(unchanged, images == last) << level << " " << c.width << "x" << c.height << ", frame " << frame;
        last = std::move(images);
      }
    }
  }
}

TEST_F(ScaledCaptureIdentityTest, AChangeTheReductionAveragesAwayLeavesTheImagesUnchanged) {
  Desktop d = RandomDesktop(64, 48);
  const FrameSize sizes[1] = {{32, 24}};
  ScaledCaptures captures(library.Api());
  bool unchanged = true;
  ASSERT_TRUE(captures.Capture(d.mirrorPixels.data(), 64, 48, 4 * 64, sizes, unchanged));
  EXPECT_FALSE(unchanged) << "a first image";
  // Two pixels of one 2x2 area swapped.
  const auto pixel = d.mirrorPixels.begin() + 4 * 64 * 30 + 8;
  std::swap_ranges(pixel, pixel + 4, pixel + 4);
  const std::vector<uint8_t> before(captures.Find(sizes[0]), captures.Find(sizes[0]) + 32 * 24 * 3);
  ASSERT_TRUE(captures.Capture(d.mirrorPixels.data(), 64, 48, 4 * 64, sizes, unchanged));
  EXPECT_TRUE(unchanged);
  ASSERT_EQ(before, WholeReduction(d, sizes[0])) << "the change averages away";
  EXPECT_TRUE(std::equal(before.begin(), before.end(), captures.Find(sizes[0])));
  d.mirrorPixels[4 * 64 * 31 + 12] ^= 0x80;
  ASSERT_TRUE(captures.Capture(d.mirrorPixels.data(), 64, 48, 4 * 64, sizes, unchanged));
  EXPECT_FALSE(unchanged);
}

}  // namespace
}  // namespace vexa::test
