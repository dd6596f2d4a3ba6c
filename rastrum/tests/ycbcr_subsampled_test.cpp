// The one-pass JFIF 4:2:2 interleaved and 4:2:0 semi-planar conversions give
// the bytes of the three-step sequences they replace (4:4:4 planes, chroma
// down-sampling, then the layout), made here with the generic kernels, while
// the suite runs them at each kernel level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastrum.h"
#include "simd_levels.h"
#include "test_images.h"

using rastrum_test::AtLevel;
using rastrum_test::Image;

namespace {

// Random pixels with pure blue and pure red among them: their Cb or Cr
// rounds to 256 and saturates to 255 before chroma is averaged, at either
// place of a pair and in either row of a 2x2 group.
Image SaturatedNoise(int width, int height, int padding, uint32_t seed) {
  Image image(width, height, 3, padding, seed);
  for (int j = 0; j < height; ++j)
    for (int x = 0; x < width; ++x) {
      const int n = x + 3 * j;
      uint8_t* p = image.at(x, j);
      if (n % 5 == 0) p[0] = 255, p[1] = 0, p[2] = 0;
      if (n % 7 == 3) p[0] = 0, p[1] = 0, p[2] = 255;
    }
  return image;
}

// The 4:4:4 planes of a whole image, one step for all three.
struct Planes444 {
  explicit Planes444(const Image& src) : step(src.width()), y(Plane(src)), cb(Plane(src)), cr(Plane(src)) {
    EXPECT_EQ(RGB888ToYCbCr444PlanarJPEG(src.data(), src.step(), y.data(), cb.data(), cr.data(), step, src.width(),
                                         src.height()),
              0);
  }
  static std::vector<uint8_t> Plane(const Image& src) {
    return std::vector<uint8_t>(static_cast<size_t>(src.width()) * src.height());
  }
  int step;
  std::vector<uint8_t> y, cb, cr;
};

// The three steps into dst, with the generic kernels; their status.
int32_t ThreeSteps422(const Image& src, Image& dst) {
  int32_t status = 0;
  AtLevel("generic", [&] {
    const int w = src.width(), h = src.height(), hw = w / 2;
    const Planes444 full(src);
    std::vector<uint8_t> y(full.y.size()), cb(static_cast<size_t>(hw) * h), cr(cb.size());
    YCbCr444PlanarTo422Planar(full.y.data(), w, full.cb.data(), w, full.cr.data(), w, y.data(), w, cb.data(), hw,
                              cr.data(), hw, w, h);
    status = YCbCr422PlanarToInterleaved(y.data(), w, cb.data(), hw, cr.data(), hw, dst.data(), dst.step(), w, h);
  });
  return status;
}

int32_t ThreeSteps420(const Image& src, Image& dstY, Image& dstCbCr) {
  int32_t status = 0;
  AtLevel("generic", [&] {
    const int w = src.width(), h = src.height(), hw = w / 2;
    const Planes444 full(src);
    std::vector<uint8_t> y(full.y.size()), cb(static_cast<size_t>(hw) * (h / 2)), cr(cb.size());
    YCbCr444PlanarTo420Planar(full.y.data(), w, full.cb.data(), w, full.cr.data(), w, y.data(), w, cb.data(), hw,
                              cr.data(), hw, w, h);
    status = YCbCr420PlanarToSemiPlanar(y.data(), w, cb.data(), hw, cr.data(), hw, dstY.data(), dstY.step(),
                                        dstCbCr.data(), dstCbCr.step(), w, h);
  });
  return status;
}

struct SourceCase {
  std::string name;
  Image image;
};

std::vector<SourceCase> Sources() {
  std::vector<SourceCase> sources;
  for (const char* name : {"desktop-1920x1080.png", "photo-1920x1080.png", "web-1920x1080.png",
                           "terminal-1280x1024.png"})
    sources.push_back({name, rastrum_test::LoadSharedImage(name)});
  // Widths around the 16-, 32- and 64-pixel vector steps and odd, padded
  // rows and unpadded ones (which may be converted as one run), odd heights.
  int seed = 1;
  for (const int width : {2, 3, 5, 15, 16, 17, 31, 32, 33, 63, 64, 65, 66, 97, 127, 128, 129, 130, 801})
    for (const int padding : {0, 13}) {
      const int height = width % 3 == 0 ? 3 : 4;
      sources.push_back({std::to_string(width) + "x" + std::to_string(height) + " padding " + std::to_string(padding),
                         SaturatedNoise(width, height, padding, static_cast<uint32_t>(seed++))});
    }
  return sources;
}

TEST(RgbToYCbCr422Interleaved, GivesTheBytesOfTheThreeSteps) {
  for (const SourceCase& source : Sources()) {
    const Image& src = source.image;
    ASSERT_GT(src.width(), 0) << source.name;
    const int padding = src.step() == 3 * src.width() ? 0 : 5;
    Image expected(src.width(), src.height(), 2, padding, 40), got = expected;
    const Image before = got;
    const int32_t status = ThreeSteps422(src, expected);
    EXPECT_EQ(status, src.width() % 2 ? RASTRUM_WARN_ODD_SIZE : RASTRUM_OK) << source.name;
    ASSERT_EQ(RGB888ToYCbCr422InterleavedJPEG(src.data(), src.step(), got.data(), got.step(), src.width(),
                                              src.height()),
              status)
        << source.name;
    // An odd last column is left alone by both.
    EXPECT_EQ(got.Pixels(), expected.Pixels()) << source.name;
    EXPECT_TRUE(got.OutsideUnchanged(before)) << source.name;
  }
}

TEST(RgbToYCbCr420SemiPlanar, GivesTheBytesOfTheThreeSteps) {
  for (const SourceCase& source : Sources()) {
    const Image& src = source.image;
    ASSERT_GT(src.width(), 0) << source.name;
    const int padding = src.step() == 3 * src.width() ? 0 : 7;
    Image expectedY(src.width(), src.height(), 1, padding, 50), gotY = expectedY;
    Image expectedCbCr(src.width() / 2, src.height() / 2, 2, padding, 51), gotCbCr = expectedCbCr;
    const Image beforeY = gotY, beforeCbCr = gotCbCr;
    const int32_t status = ThreeSteps420(src, expectedY, expectedCbCr);
    EXPECT_EQ(status, src.width() % 2 || src.height() % 2 ? RASTRUM_WARN_ODD_SIZE : RASTRUM_OK) << source.name;
    ASSERT_EQ(RGB888ToYCbCr420SemiPlanarJPEG(src.data(), src.step(), gotY.data(), gotY.step(), gotCbCr.data(),
                                             gotCbCr.step(), src.width(), src.height()),
              status)
        << source.name;
    // An odd last column or row of Y is left alone by both.
    EXPECT_EQ(gotY.Pixels(), expectedY.Pixels()) << source.name;
    EXPECT_EQ(gotCbCr.Pixels(), expectedCbCr.Pixels()) << source.name;
    EXPECT_TRUE(gotY.OutsideUnchanged(beforeY) && gotCbCr.OutsideUnchanged(beforeCbCr)) << source.name;
  }
}

// Every one of the 2^24 colours, as pixel pairs of neighbouring blues and as
// 2x2 groups of neighbouring greens too.
TEST(RgbToYCbCrSubsampled, EveryColourGivesTheBytesOfTheThreeSteps) {
  Image src(256, 256, 3, 0);
  Image expected422(256, 256, 2, 0), got422 = expected422;
  Image expectedY(256, 256, 1, 0), gotY = expectedY, expectedCbCr(128, 128, 2, 0), gotCbCr = expectedCbCr;
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        uint8_t* p = src.at(b, g);
        p[0] = static_cast<uint8_t>(b), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(r);
      }
    ASSERT_EQ(ThreeSteps422(src, expected422), 0);
    ASSERT_EQ(RGB888ToYCbCr422InterleavedJPEG(src.data(), src.step(), got422.data(), got422.step(), 256, 256), 0);
    ASSERT_EQ(got422.Pixels(), expected422.Pixels()) << "red " << r;
    ASSERT_EQ(ThreeSteps420(src, expectedY, expectedCbCr), 0);
    ASSERT_EQ(RGB888ToYCbCr420SemiPlanarJPEG(src.data(), src.step(), gotY.data(), gotY.step(), gotCbCr.data(),
                                             gotCbCr.step(), 256, 256),
              0);
    ASSERT_EQ(gotY.Pixels(), expectedY.Pixels()) << "red " << r;
    ASSERT_EQ(gotCbCr.Pixels(), expectedCbCr.Pixels()) << "red " << r;
  }
}

TEST(RgbToYCbCrSubsampled, RejectsBadArgumentsBeforeWriting) {
  const Image src(4, 4, 3);
  Image dst(4, 4, 3);
  const Image before = dst;
  const uint8_t* s = src.data();
  uint8_t* d = dst.data();
  const int ss = src.step(), ds = dst.step();
  EXPECT_EQ(RGB888ToYCbCr422InterleavedJPEG(nullptr, ss, d, ds, 4, 4), RASTRUM_ERR_NULL);
  EXPECT_EQ(RGB888ToYCbCr422InterleavedJPEG(s, ss, nullptr, 0, 4, 4), RASTRUM_ERR_NULL);  // null outranks step
  EXPECT_EQ(RGB888ToYCbCr422InterleavedJPEG(s, 0, d, ds, 4, 4), RASTRUM_ERR_STEP);
  EXPECT_EQ(RGB888ToYCbCr422InterleavedJPEG(s, ss, d, -ds, 1, 4), RASTRUM_ERR_STEP);  // step outranks size
  EXPECT_EQ(RGB888ToYCbCr422InterleavedJPEG(s, ss, d, ds, 1, 4), RASTRUM_ERR_SIZE);
  EXPECT_EQ(RGB888ToYCbCr422InterleavedJPEG(s, ss, d, ds, 4, 0), RASTRUM_ERR_SIZE);
  EXPECT_EQ(RGB888ToYCbCr420SemiPlanarJPEG(s, ss, d, ds, nullptr, ds, 4, 4), RASTRUM_ERR_NULL);
  EXPECT_EQ(RGB888ToYCbCr420SemiPlanarJPEG(s, ss, d, ds, d, 0, 4, 4), RASTRUM_ERR_STEP);
  EXPECT_EQ(RGB888ToYCbCr420SemiPlanarJPEG(s, -ss, d, ds, d, ds, 4, 4), RASTRUM_ERR_STEP);
  EXPECT_EQ(RGB888ToYCbCr420SemiPlanarJPEG(s, ss, d, ds, d, ds, 1, 4), RASTRUM_ERR_SIZE);
  EXPECT_EQ(RGB888ToYCbCr420SemiPlanarJPEG(s, ss, d, ds, d, ds, 4, 1), RASTRUM_ERR_SIZE);
  EXPECT_EQ(RGB888ToYCbCr420SemiPlanarJPEG(s, ss, d, ds, d, ds, 0x40000000, 4), RASTRUM_ERR_SIZE);
  EXPECT_EQ(dst.Pixels(), before.Pixels());
  EXPECT_TRUE(dst.OutsideUnchanged(before));
}

}  // namespace
