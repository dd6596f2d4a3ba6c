/*
 * Checks the JFIF full-range conversions between blue-green-red pixels and three 4:4:4 planes, and
 * the studio-range 4:2:0 conversions from 3- and 4-byte pixels, against double formulas rounded by
 * RoundByte. The exhaustive tests build one 256 x 256 image per value of one component, so all
 * 2^24 inputs are covered in 256 calls. Other tests place the rectangle inside larger or padded
 * images and compare against Image snapshots to show that nothing outside the written pixels
 * changes. In the 4:2:0 cases an odd size converts only the even part, and the last column or row
 * must keep its earlier bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "rastrum.h"
#include "test_images.h"

using rastrum_test::Image;

namespace {

// Rounds to nearest with ties upwards. The decimal coefficients put exact ties
// on .5, where double arithmetic may land a hair to either side; the nudge is
// far below the formulas' 1e-5 resolution and settles them upwards.
uint8_t RoundByte(double value) { return static_cast<uint8_t>(std::clamp(std::floor(value + 0.5 + 1e-9), 0.0, 255.0)); }

struct Ycc {
  uint8_t y, cb, cr;
};

// Full-range JFIF: Y has no offset and chroma is centred on 128. White (255,255,255) gives Y
// 255·(0.299+0.587+0.114)=255 and Cb, Cr 128. Pure blue gives Cb 0.5·255+128=255.5, which
// RoundByte clamps to 255.
Ycc JfifFromRgb(double r, double g, double b) {
  return {RoundByte(0.299 * r + 0.587 * g + 0.114 * b), RoundByte(-0.16874 * r - 0.33126 * g + 0.5 * b + 128),
          RoundByte(0.5 * r - 0.41869 * g - 0.08131 * b + 128)};
}

// Blue, green, red bytes of a JFIF sample triple.
std::vector<uint8_t> BgrFromJfif(int y, int cb, int cr) {
  // The order matches the bytes of an RGB888 pixel, blue first. Example: y 0, cb 0, cr 255 gives
  // blue −226.8 and green −46.6, both clamped to 0, and red 1.402·127=178.05, which rounds to 178.
  return {RoundByte(y + 1.772 * (cb - 128)), RoundByte(y - 0.34414 * (cb - 128) - 0.71414 * (cr - 128)),
          RoundByte(y + 1.402 * (cr - 128))};
}

// Three planes sharing one step, as the JFIF conversions take them.
struct Planes {
  // Equal width and padding give the three planes one step, which the conversions take once. The
  // distinct seeds make the bytes differ between planes.
  Planes(int width, int height, int padding = 9)
      : y(width, height, 1, padding, 21), cb(width, height, 1, padding, 22), cr(width, height, 1, padding, 23) {}
  Image y, cb, cr;
};

TEST(RgbToYCbCrJpeg, EveryColourRoundsToNearest) {
  // One 256 x 256 image per red value: blue along x, green along y.
  Image src(256, 256, 3, 5);
  // Padding 9 here and 5 on src give the source and the planes different steps.
  Planes out(256, 256);
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        uint8_t* p = src.at(b, g);
        // Memory order is blue, green, red, as the library reads RGB888.
        p[0] = static_cast<uint8_t>(b), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(r);
      }
    ASSERT_EQ(RGB888ToYCbCr444PlanarJPEG(src.data(), src.step(), out.y.data(), out.cb.data(), out.cr.data(),
                                         out.y.step(), 256, 256),
              0);
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        // Red comes from the outer loop, green from the row and blue from the column.
        const Ycc want = JfifFromRgb(r, g, b);
        ASSERT_EQ(*out.y.at(b, g), want.y) << "r " << r << " g " << g << " b " << b;
        ASSERT_EQ(*out.cb.at(b, g), want.cb) << "r " << r << " g " << g << " b " << b;
        ASSERT_EQ(*out.cr.at(b, g), want.cr) << "r " << r << " g " << g << " b " << b;
      }
  }
}

TEST(RgbToYCbCrJpeg, EveryWidthAndSubRectangleStaysInside) {
  // Widths around the 16- and 32-pixel vector steps and their tails, inside a
  // larger image so the rectangle starts at an odd offset.
  for (int width : {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 97, 800}) {
    // Seed width gives each width its own content. The rectangle at (3,1) starts 9 bytes into a
    // padded row, and rows 0 and 5 lie outside it.
    const Image big(width + 3, 6, 3, 11, width);
    const uint8_t* src = big.at(3, 1);
    Planes out(width, 4);
    const Planes before = out;
    ASSERT_EQ(
        RGB888ToYCbCr444PlanarJPEG(src, big.step(), out.y.data(), out.cb.data(), out.cr.data(), out.y.step(), width, 4),
        0);
    for (int j = 0; j < 4; ++j)
      for (int x = 0; x < width; ++x) {
        // Offsets use big's step, because the rectangle lives inside big.
        const uint8_t* p = src + j * big.step() + 3 * x;
        const Ycc want = JfifFromRgb(p[2], p[1], p[0]);
        ASSERT_EQ(*out.y.at(x, j), want.y) << "width " << width << " x " << x;
        ASSERT_EQ(*out.cb.at(x, j), want.cb) << "width " << width << " x " << x;
        ASSERT_EQ(*out.cr.at(x, j), want.cr) << "width " << width << " x " << x;
      }
    EXPECT_TRUE(out.y.OutsideUnchanged(before.y) && out.cb.OutsideUnchanged(before.cb) &&
                out.cr.OutsideUnchanged(before.cr))
        << "width " << width;
  }
}

// Unpadded rows may be converted as one run; both directions must still stop
// at the image's end.
TEST(YCbCrJpeg, UnpaddedImagesRoundTripWithinTheirBounds) {
  for (int width : {1, 17, 40, 100}) {
    // Padding 0 makes the step exactly 3·width, so the rows are contiguous.
    const Image src(width, 5, 3, 0, width);
    Planes planes(width, 5, 0);
    const Planes planesBefore = planes;
    ASSERT_EQ(RGB888ToYCbCr444PlanarJPEG(src.data(), src.step(), planes.y.data(), planes.cb.data(), planes.cr.data(),
                                         planes.y.step(), width, 5),
              0);
    for (int j = 0; j < 5; ++j)
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = src.at(x, j);
        const Ycc want = JfifFromRgb(p[2], p[1], p[0]);
        ASSERT_EQ(*planes.y.at(x, j), want.y) << "width " << width << " x " << x << " y " << j;
        ASSERT_EQ(*planes.cb.at(x, j), want.cb) << "width " << width << " x " << x << " y " << j;
        ASSERT_EQ(*planes.cr.at(x, j), want.cr) << "width " << width << " x " << x << " y " << j;
      }
    EXPECT_TRUE(planes.y.OutsideUnchanged(planesBefore.y) && planes.cb.OutsideUnchanged(planesBefore.cb) &&
                planes.cr.OutsideUnchanged(planesBefore.cr));
    Image back(width, 5, 3, 0, 3);
    const Image backBefore = back;
    ASSERT_EQ(YCbCr444PlanarToRGB888JPEG(planes.y.data(), planes.cb.data(), planes.cr.data(), planes.y.step(),
                                         back.data(), back.step(), width, 5),
              0);
    // The expected values come from the stored planes, not from src, because forward rounding
    // loses information.
    for (int j = 0; j < 5; ++j)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(std::vector<uint8_t>(back.at(x, j), back.at(x, j) + 3),
                  BgrFromJfif(*planes.y.at(x, j), *planes.cb.at(x, j), *planes.cr.at(x, j)))
            << x << "," << j;
    EXPECT_TRUE(back.OutsideUnchanged(backBefore));
  }
}

TEST(RgbToYCbCrJpeg, WhiteAndBlack) {
  const uint8_t src[6] = {255, 255, 255, 0, 0, 0};
  uint8_t y[2], cb[2], cr[2];
  // Two pixels in one row: source step 6, plane step 2.
  ASSERT_EQ(RGB888ToYCbCr444PlanarJPEG(src, 6, y, cb, cr, 2, 2, 1), 0);
  EXPECT_EQ((std::vector<int>{y[0], cb[0], cr[0], y[1], cb[1], cr[1]}), (std::vector<int>{255, 128, 128, 0, 128, 128}));
}

TEST(YCbCrJpegToRgb, EveryTripleRoundsAndClamps) {
  Planes in(256, 256);
  Image dst(256, 256, 3, 5);
  for (int cr = 0; cr < 256; ++cr) {
    // Y runs along x and Cb along y, one image per Cr value.
    for (int cb = 0; cb < 256; ++cb)
      for (int y = 0; y < 256; ++y) {
        *in.y.at(y, cb) = static_cast<uint8_t>(y);
        *in.cb.at(y, cb) = static_cast<uint8_t>(cb);
        *in.cr.at(y, cb) = static_cast<uint8_t>(cr);
      }
    ASSERT_EQ(YCbCr444PlanarToRGB888JPEG(in.y.data(), in.cb.data(), in.cr.data(), in.y.step(), dst.data(), dst.step(),
                                         256, 256),
              0);
    for (int cb = 0; cb < 256; ++cb)
      for (int y = 0; y < 256; ++y) {
        const uint8_t* p = dst.at(y, cb);
        ASSERT_EQ(std::vector<uint8_t>(p, p + 3), BgrFromJfif(y, cb, cr)) << y << " " << cb << " " << cr;
      }
  }
}

// BT.601 studio range, chroma from the 2x2 group's mean colour.
uint8_t StudioY(const uint8_t* p) { return RoundByte(0.257 * p[2] + 0.504 * p[1] + 0.098 * p[0] + 16); }

struct Rgb420Case {
  int bytesPerPixel, width, height, status;
};

class RgbTo420Test : public testing::TestWithParam<Rgb420Case> {};

TEST_P(RgbTo420Test, ConvertsTheEvenPart) {
  const auto [bpp, width, height, status] = GetParam();
  const Image src(width, height, bpp, 5, 77);
  // Chroma planes one larger than half in each direction give an odd case an extra column and row
  // that must stay as they were. Paddings 2 and 4 give cb and cr different steps.
  Image y(width, height, 1, 3, 1), cb(width / 2 + 1, height / 2 + 1, 1, 2, 2),
      cr(width / 2 + 1, height / 2 + 1, 1, 4, 3);
  const Image yBefore = y, cbBefore = cb, crBefore = cr;
  // StudioY and the mean read only bytes 0 to 2, so a 4-byte pixel's last byte must not change the
  // result.
  const auto convert = bpp == 3 ? RGB888ToYCbCr420Planar : RGB32ToYCbCr420Planar;
  ASSERT_EQ(
      convert(src.data(), src.step(), y.data(), y.step(), cb.data(), cb.step(), cr.data(), cr.step(), width, height),
      status);
  // Example: width 33 and height 7 give evenW 32 and evenH 6.
  const int evenW = width & ~1, evenH = height & ~1;
  for (int j = 0; j < height; ++j)
    for (int x = 0; x < width; ++x) {
      const uint8_t want = x < evenW && j < evenH ? StudioY(src.at(x, j)) : *yBefore.at(x, j);
      ASSERT_EQ(*y.at(x, j), want) << "x " << x << " y " << j;
    }
  for (int j = 0; j < cb.height(); ++j)
    for (int i = 0; i < cb.width(); ++i) {
      uint8_t wantCb = *cbBefore.at(i, j), wantCr = *crBefore.at(i, j);
      // With evenW 32, cb.width() is 17, and column 16 must keep cbBefore.
      if (i < evenW / 2 && j < evenH / 2) {
        double mean[3] = {};
        for (int k = 0; k < 3; ++k)
          mean[k] = (src.at(2 * i, 2 * j)[k] + src.at(2 * i + 1, 2 * j)[k] + src.at(2 * i, 2 * j + 1)[k] +
                     src.at(2 * i + 1, 2 * j + 1)[k]) /
                    4.0;
        const double b = mean[0], g = mean[1], r = mean[2];
        // Chroma is computed from the mean colour, not by averaging per-pixel chroma. All white
        // gives 255·(−0.148−0.291+0.439)+128=128.
        wantCb = RoundByte(-0.148 * r - 0.291 * g + 0.439 * b + 128);
        wantCr = RoundByte(0.439 * r - 0.368 * g - 0.071 * b + 128);
      }
      ASSERT_EQ(*cb.at(i, j), wantCb) << "i " << i << " j " << j;
      ASSERT_EQ(*cr.at(i, j), wantCr) << "i " << i << " j " << j;
    }
  EXPECT_TRUE(y.OutsideUnchanged(yBefore) && cb.OutsideUnchanged(cbBefore) && cr.OutsideUnchanged(crBefore));
}

// Even sizes expect 0; any odd width or height expects 35.
INSTANTIATE_TEST_SUITE_P(Sizes, RgbTo420Test,
                         testing::Values(Rgb420Case{3, 2, 2, 0}, Rgb420Case{3, 5, 5, 35}, Rgb420Case{3, 64, 8, 0},
                                         Rgb420Case{3, 33, 6, 35}, Rgb420Case{3, 32, 7, 35}, Rgb420Case{4, 2, 2, 0},
                                         Rgb420Case{4, 5, 5, 35}, Rgb420Case{4, 40, 10, 0}, Rgb420Case{4, 17, 3, 35}));

TEST(RgbTo420, WhiteAndBlackLuma) {
  // Two rows 16 bytes apart, white above black, read as 3- or 4-byte pixels.
  uint8_t src[32];
  std::fill(src, src + 16, 255);
  std::fill(src + 16, src + 32, 0);
  uint8_t y[4], cb[1], cr[1];
  // Step 16 puts row 1 at byte 16, so row 0 reads only white bytes in both pixel sizes. White
  // gives 0.859·255+16=235.05, which rounds to 235. The mean of two white and two black is 127.5,
  // which gives chroma 128.
  ASSERT_EQ(RGB888ToYCbCr420Planar(src, 16, y, 2, cb, 1, cr, 1, 2, 2), 0);
  EXPECT_EQ((std::vector<int>{y[0], y[1], y[2], y[3], cb[0], cr[0]}), (std::vector<int>{235, 235, 16, 16, 128, 128}));
  ASSERT_EQ(RGB32ToYCbCr420Planar(src, 16, y, 2, cb, 1, cr, 1, 2, 2), 0);
  EXPECT_EQ((std::vector<int>{y[0], y[1], y[2], y[3], cb[0], cr[0]}), (std::vector<int>{235, 235, 16, 16, 128, 128}));
}

TEST(YCbCrConversions, RejectBadArguments) {
  Image src(4, 4, 4);
  // Each 64-byte buffer covers any 4 x 4 plane.
  uint8_t y[64], cb[64], cr[64];
  for (auto convert : {RGB888ToYCbCr420Planar, RGB32ToYCbCr420Planar}) {
    // Each kind of bad argument expects its own code, and both 4:2:0 conversions give the same
    // codes.
    EXPECT_EQ(convert(nullptr, 16, y, 4, cb, 2, cr, 2, 4, 4), -8);
    EXPECT_EQ(convert(src.data(), 16, y, 4, nullptr, 2, cr, 2, 4, 4), -8);
    EXPECT_EQ(convert(src.data(), 16, y, 4, cb, 0, cr, 2, 4, 4), -14);
    EXPECT_EQ(convert(src.data(), 16, y, 4, cb, 2, cr, -2, 4, 4), -14);
    EXPECT_EQ(convert(src.data(), 16, y, 4, cb, 2, cr, 2, 1, 4), -6);
    EXPECT_EQ(convert(src.data(), 16, y, 4, cb, 2, cr, 2, 4, 1), -6);
  }
  EXPECT_EQ(RGB888ToYCbCr444PlanarJPEG(src.data(), 16, y, cb, nullptr, 4, 4, 4), -8);
  EXPECT_EQ(RGB888ToYCbCr444PlanarJPEG(src.data(), 16, y, cb, cr, 0, 4, 4), -14);
  EXPECT_EQ(RGB888ToYCbCr444PlanarJPEG(src.data(), 16, y, cb, cr, 4, 0, 4), -6);
  EXPECT_EQ(YCbCr444PlanarToRGB888JPEG(y, cb, cr, 4, nullptr, 16, 4, 4), -8);
  EXPECT_EQ(YCbCr444PlanarToRGB888JPEG(y, cb, cr, 4, src.data(), -16, 4, 4), -14);
  EXPECT_EQ(YCbCr444PlanarToRGB888JPEG(y, cb, cr, 4, src.data(), 16, 4, -1), -6);
}

}  // namespace
