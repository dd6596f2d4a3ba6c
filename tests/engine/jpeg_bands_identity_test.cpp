// JPEG frames made keeping the coded bands of the last one, so that only the
// bands whose image changed are coded again, are byte for byte those made
// coding every band, with the real codec library at every kernel level.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

#include "engine/frame_pipeline.h"
#include "real_codec_fixture.h"

namespace vexa::test {
namespace {

class JpegBandsIdentityTest : public RealCodecTest {
 protected:
  void SetUp() override {
    RealCodecTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(library.Api().JpegEncEncodeRGB888Rows, nullptr);
    everyBand = library.Api();
    everyBand.JpegEncRowsInit = nullptr;
    everyBand.JpegEncEncodeRGB888Rows = nullptr;
    everyBand.JpegEncRowsRelease = nullptr;
  }
  CodecApi everyBand;
};

struct Frame {
  enum Change { kNone, kRectangle, kFirstRows, kLastRow, kEverywhere, kNoise } change;
  int32_t format, quality;
  bool bothSizes;  // a second JPEG size asked for in the same capture
};

// A smooth desktop (JPEG frames under the size limit) with edges.
std::vector<uint8_t> SmoothDesktop(int32_t width, int32_t height) {
  std::vector<uint8_t> pixels(4 * static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &pixels[4 * (static_cast<size_t>(y) * width + x)];
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = static_cast<uint8_t>((x / 40 + y / 40) % 2 ? 200 : 30);
      p[3] = 0xFF;
    }
  return pixels;
}

// Paints changes into a desktop of 4-byte pixels, as a test's frames ask.
class DesktopPainter {
 public:
  DesktopPainter(int32_t width, int32_t height)
      : width_(width), height_(height), pixels_(SmoothDesktop(width, height)) {}
  const uint8_t* data() const { return pixels_.data(); }
  void Apply(Frame::Change change) {
    const int32_t x = Pick(width_ - 60), y = Pick(height_ - 60);
    if (change == Frame::kRectangle) Paint(x, y, 1 + Pick(60), 1 + Pick(60), false);
    if (change == Frame::kFirstRows) Paint(0, 0, width_, 3, false);
    if (change == Frame::kLastRow) Paint(x, height_ - 1, 7, 1, false);
    if (change == Frame::kEverywhere) Paint(0, 0, width_, height_, false);
    if (change == Frame::kNoise) Paint(0, 0, width_, height_, true);
    if (change == Frame::kEverywhere || change == Frame::kNoise) pixels_[0] ^= 1;
  }

 private:
  int32_t Pick(int32_t below) { return static_cast<int32_t>(random_() % static_cast<uint32_t>(below)); }
  void Paint(int32_t x, int32_t y, int32_t w, int32_t h, bool noise) {
    const uint8_t shade = static_cast<uint8_t>(random_());
    for (int32_t row = y; row < y + h; ++row)
      for (int32_t i = 4 * x; i < 4 * (x + w); ++i)
        pixels_[4 * static_cast<size_t>(width_) * row + i] =
            noise ? static_cast<uint8_t>(random_() >> 24) : static_cast<uint8_t>(shade + i % 4 * 50);
  }
  int32_t width_, height_;
  std::vector<uint8_t> pixels_;
  std::mt19937 random_{11};
};

// The frames of both pipelines, one after another, are byte for byte equal.
void ExpectEqualFrames(FramePipeline& keeping, FramePipeline& coding, DesktopPainter& desktop, int32_t width,
                       int32_t height, std::span<const Frame> frames, const FrameSize device, const FrameSize second,
                       const char* level) {
  for (size_t f = 0; f < frames.size(); ++f) {
    const Frame& frame = frames[f];
    desktop.Apply(frame.change);
    std::vector<FrameSize> sizes = {device};
    if (frame.bothSizes) sizes.push_back(second);
    for (FramePipeline* pipeline : {&keeping, &coding})
      ASSERT_TRUE(pipeline->Capture(desktop.data(), width, height, 4 * width, SourceSwappedC4, 0, sizes));
    for (const FrameSize& size : sizes) {
      const int32_t length = keeping.Produce(size.width, size.height, frame.format, frame.quality);
      ASSERT_GT(length, 0) << level << " frame " << f;
      ASSERT_EQ(coding.Produce(size.width, size.height, frame.format, frame.quality), length)
          << level << " frame " << f << " " << size.width << "x" << size.height;
      EXPECT_EQ(std::vector<uint8_t>(keeping.Output(), keeping.Output() + length),
                std::vector<uint8_t>(coding.Output(), coding.Output() + length))
          << level << " frame " << f << " " << size.width << "x" << size.height;
      EXPECT_EQ(keeping.LastQuality(), coding.LastQuality()) << level << " frame " << f;
      if (frame.change == Frame::kNoise) {
        EXPECT_LT(coding.LastQuality(), 90) << "the size loop ran";
      }
    }
  }
}

// Rectangles, a change in the first and the last rows, none, a desktop new
// throughout (coded plainly, the bands kept again from the next frame), a
// quality asked for that differs, raw frames in between and a second size.
TEST_F(JpegBandsIdentityTest, FramesEqualThoseCodingEveryBand) {
  constexpr int32_t kWidth = 640, kHeight = 400;
  const Frame frames[] = {
      {Frame::kNone, FrameJpeg, 90, false},       {Frame::kRectangle, FrameJpeg, 90, false},
      {Frame::kRectangle, FrameJpeg, 90, true},   {Frame::kFirstRows, FrameJpeg, 90, false},
      {Frame::kLastRow, FrameJpeg, 90, false},    {Frame::kRectangle, FrameYuv422Interleaved, 90, false},
      {Frame::kRectangle, FrameJpeg, 90, false},  {Frame::kNone, FrameJpeg, 90, false},
      {Frame::kEverywhere, FrameJpeg, 90, false}, {Frame::kRectangle, FrameJpeg, 90, false},
      {Frame::kRectangle, FrameJpeg, 70, false},  {Frame::kRectangle, FrameJpeg, 90, false},
      {Frame::kRectangle, FrameJpeg, 90, true},   {Frame::kLastRow, FrameJpeg, 90, false},
  };
  for (const char* level : kLevels) {
    UseLevel(level);
    DesktopPainter desktop(kWidth, kHeight);
    FramePipeline keeping(library.Api(), nullptr), coding(everyBand, nullptr);
    ExpectEqualFrames(keeping, coding, desktop, kWidth, kHeight, frames, {400, 240}, {320, 200}, level);
  }
}

// Noise too large for quality 90 runs the size loop, whose later attempts
// keep no bands: the frames after it still equal those coding every band.
TEST_F(JpegBandsIdentityTest, FramesAfterTheSizeLoopEqualThoseCodingEveryBand) {
  constexpr int32_t kWidth = 1280, kHeight = 800;
  const Frame frames[] = {{Frame::kRectangle, FrameJpeg, 90, false},
                          {Frame::kNoise, FrameJpeg, 90, false},
                          {Frame::kRectangle, FrameJpeg, 90, false},
                          {Frame::kRectangle, FrameJpeg, 90, false}};
  DesktopPainter desktop(kWidth, kHeight);
  FramePipeline keeping(library.Api(), nullptr), coding(everyBand, nullptr);
  ExpectEqualFrames(keeping, coding, desktop, kWidth, kHeight, frames, {800, 480}, {640, 400}, "best");
}

}  // namespace
}  // namespace vexa::test
