// The decoder against libjpeg-turbo on streams libjpeg-turbo made from the
// shared images: every sampling format, restart intervals of several lengths,
// optimised tables, several qualities and odd sizes, at every scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "jpeg_enc_support.h"
#include "jpeg_streams.h"
#include "rastrum.h"
#include "simd_levels.h"

namespace rastrum_test {
namespace {

struct Case {
  const char* image;
  int width, height;  // cropped from the top-left quarter's corner
  EncodeOptions options;
  int expectedFormat;
};

const Case kCases[] = {
    {"photo-1920x1080.png", 1920, 1080, {Sampling::k420, 90, 0, false, false}, 2},
    {"desktop-1920x1080.png", 1920, 1080, {Sampling::k422, 75, 0, false, false}, 3},
    {"web-1920x1080.png", 801, 481, {Sampling::k440, 50, 1, false, false}, 4},
    {"terminal-1280x1024.png", 801, 481, {Sampling::k444, 100, 0, true, false}, 5},
    {"photo-1920x1080.png", 801, 481, {Sampling::kGray, 75, 7, false, false}, 1},
    {"desktop-1920x1080.png", 801, 481, {Sampling::k420, 100, 3, true, false}, 2},
    {"web-1920x1080.png", 1920, 1080, {Sampling::k444, 90, 64, true, false}, 5},
    {"terminal-1280x1024.png", 1280, 1024, {Sampling::k420, 75, 40, false, false}, 2},
    {"photo-1920x1080.png", 33, 65, {Sampling::k422, 90, 2, false, false}, 3},
    {"desktop-1920x1080.png", 17, 9, {Sampling::k420, 50, 0, true, false}, 2},
    {"web-1920x1080.png", 1, 1, {Sampling::kGray, 90, 0, false, false}, 1},
    {"photo-1920x1080.png", 250, 131, {Sampling::k440, 100, 5, true, false}, 4},
};

// Compares one of our planes with libjpeg-turbo's over the reference's size.
void ExpectPlaneClose(const uint8_t* ours, int step, const Plane& reference, int scale, const std::string& what) {
  std::vector<uint8_t> cropped;
  int maxDiff = 0;
  for (int y = 0; y < reference.height; ++y)
    for (int x = 0; x < reference.width; ++x) {
      const uint8_t a = ours[static_cast<size_t>(y) * step + x];
      cropped.push_back(a);
      maxDiff = std::max(maxDiff, std::abs(a - reference.samples[static_cast<size_t>(y) * reference.width + x]));
    }
  const double psnr = Psnr(cropped.data(), reference.samples.data(), cropped.size());
  if (scale == 0)
    EXPECT_TRUE(maxDiff <= 1 || psnr >= 45.0) << what << ": max difference " << maxDiff << ", PSNR " << psnr;
  else
    EXPECT_GE(psnr, 35.0) << what;
}

// Our decode of a stream at every scale against libjpeg-turbo's.
void ExpectDecodesLikeLibjpegTurbo(const Bytes& jpeg, int width, int height, int format, const std::string& name) {
  const JpegBitstream stream{jpeg.data(), static_cast<int32_t>(jpeg.size())};
  Decoder decoder;

  JpegImageInfo info{};
  ASSERT_EQ(JpegDecGetImageInfo(decoder.context(), &stream, &info), 0);
  EXPECT_EQ(info.width, width);
  EXPECT_EQ(info.height, height);
  EXPECT_EQ(info.samplingFormat, format);

  for (int scale = 0; scale < 4; ++scale) {
    JpegDecodedImage image{};
    image.scale = scale;
    ASSERT_EQ(JpegDecDecode(decoder.context(), &stream, &image), 0) << "scale " << scale;
    EXPECT_EQ(image.width, width >> scale);
    EXPECT_EQ(image.height, height >> scale);
    EXPECT_EQ(image.samplingFormat, format);
    EXPECT_EQ(image.scale, scale);
    const auto reference = ReferencePlanes(jpeg, scale);
    const uint8_t* planes[3] = {image.y, image.cb, image.cr};
    const int steps[3] = {image.yStep, image.cbStep, image.crStep};
    for (size_t p = 0; p < reference.size(); ++p)
      ExpectPlaneClose(planes[p], steps[p], reference[p], scale,
                       name + " plane " + std::to_string(p) + " scale " + std::to_string(scale));
  }
}

class JpegDecConformance : public testing::TestWithParam<Case> {};

TEST_P(JpegDecConformance, MatchesLibjpegTurboAtEveryScale) {
  const Case& c = GetParam();
  const Image source = LoadSharedImage(c.image);
  ASSERT_GT(source.width(), 0) << c.image;
  ExpectDecodesLikeLibjpegTurbo(EncodeWithLibjpeg(Crop(source, 0, 0, c.width, c.height), c.options), c.width,
                                c.height, c.expectedFormat, c.image);
}

// The device's own streams: our encoder's 4:2:0 output, odd size included.
TEST(JpegDecOwnStreams, DecodesOurEncoderLikeLibjpegTurbo) {
  const Image source = LoadSharedImage("photo-1920x1080.png");
  ASSERT_GT(source.width(), 0);
  for (const auto& [width, height] : {std::pair{800, 480}, std::pair{801, 481}}) {
    const Bytes jpeg = EncodeRgb(Crop(source, 0, 0, width, height), 90);
    ASSERT_FALSE(jpeg.empty());
    ExpectDecodesLikeLibjpegTurbo(jpeg, width, height, 2, "our stream " + std::to_string(width));
  }
}

// The two-block transforms against the one-block kernels of the level below:
// the same float steps on each block, so the same samples, whatever the two
// blocks hold (all frequencies, low ones only, DC alone, in any mix) and with
// a block left over in MCUs of three.
TEST(JpegDecLevels, TwoBlockTransformsMatchOneBlockKernels) {
  const Image photo = LoadSharedImage("photo-1920x1080.png");
  const Image desktop = LoadSharedImage("desktop-1920x1080.png");
  ASSERT_GT(photo.width(), 0);
  ASSERT_GT(desktop.width(), 0);
  const Bytes streams[] = {
      EncodeRgb(Crop(photo, 0, 0, 801, 481), 90),
      EncodeWithLibjpeg(Crop(photo, 0, 0, 333, 200), {Sampling::k444, 100, 0, false, false}),
      EncodeWithLibjpeg(Crop(desktop, 0, 0, 640, 480), {Sampling::k422, 75, 0, false, false}),
      EncodeWithLibjpeg(Crop(desktop, 0, 0, 640, 480), {Sampling::k420, 50, 0, false, false}),
  };
  for (const Bytes& jpeg : streams) {
    std::vector<uint8_t> samples[2];
    const char* levels[2] = {"avx2", "avx512"};
    for (int i = 0; i < 2; ++i)
      AtLevel(levels[i], [&] {
        Decoder decoder;
        JpegDecodedImage image{};
        ASSERT_EQ(decoder.Decode(jpeg, image), 0);
        samples[i] = Decoder::Samples(image);
      });
    ASSERT_FALSE(samples[0].empty());
    EXPECT_TRUE(samples[0] == samples[1]) << "stream of " << jpeg.size() << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, JpegDecConformance, testing::ValuesIn(kCases));

}  // namespace
}  // namespace rastrum_test
