#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rastrum.h"
#include "simd_levels.h"
#include "test_images.h"

using rastrum_test::AtLevel;
using rastrum_test::Image;
using rastrum_test::Placed;

namespace {

using PackedResize = int32_t(RASTRUM_CALL*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t, int32_t,
                                            int32_t, int32_t);

// A source rectangle: a whole test image or a part of one.
struct Source {
  const uint8_t* data;
  int step, width, height, bpp;
};

Source Whole(const Image& image) { return {image.data(), image.step(), image.width(), image.height(), image.bpp()}; }

cv::Mat View(const Source& s) {
  return cv::Mat(s.height, s.width, CV_8UC(s.bpp), const_cast<uint8_t*>(s.data), static_cast<size_t>(s.step));
}

cv::Mat View(const Image& image) { return View(Whole(image)); }

PackedResize PackedFor(int bpp) { return bpp == 1 ? ResizeC1 : bpp == 3 ? ResizeC3 : ResizeAC4; }

int32_t ResizeInto(const Source& src, Image& dst, int32_t mode) {
  return PackedFor(src.bpp)(src.data, src.step, src.width, src.height, dst.data(), dst.step(), dst.width(),
                            dst.height(), mode);
}

// The largest difference over all samples, and their mean.
struct Difference {
  int max = 0;
  double mean = 0;
};

Difference Compare(const Image& ours, const cv::Mat& reference) {
  Difference d;
  const int samples = ours.width() * ours.bpp();
  for (int y = 0; y < ours.height(); ++y)
    for (int i = 0; i < samples; ++i) {
      const int diff = std::abs(int(ours.at(0, y)[i]) - int(reference.ptr<uint8_t>(y)[i]));
      d.max = std::max(d.max, diff);
      d.mean += diff;
    }
  d.mean /= double(samples) * ours.height();
  return d;
}

// Slow waves of about 40 to 90 pixels a period: smooth enough that filters of
// one name agree, steep enough (up to about 8 levels a pixel) that sampling
// half a pixel off shows.
Image SmoothImage(int width, int height, int bpp) {
  Image image(width, height, bpp);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bpp; ++c) {
        const double v = 128 + 60 * std::sin(x / (7.0 + 3 * c) + 0.5 * c) + 50 * std::cos(y / (9.0 + 2 * c));
        image.at(x, y)[c] = static_cast<uint8_t>(std::lround(v));
      }
  return image;
}

// ---- Area averaging (mode 3) against OpenCV's INTER_AREA ----

struct AreaCase {
  const char* image;  // shared image, or nullptr for random content
  int srcWidth, srcHeight, dstWidth, dstHeight;
  int left = 0, top = 0;  // of the source rectangle inside the image
};

void PrintTo(const AreaCase& c, std::ostream* os) {
  *os << (c.image ? c.image : "random") << " " << c.srcWidth << "x" << c.srcHeight << " -> " << c.dstWidth << "x"
      << c.dstHeight;
}

class AreaTest : public testing::TestWithParam<AreaCase> {};

TEST_P(AreaTest, MatchesOpenCvAreaWithinOne) {
  const AreaCase& c = GetParam();
  Image image = c.image ? rastrum_test::LoadSharedImage(c.image) : Image(c.srcWidth + 5, c.srcHeight + 3, 3, 13, 77);
  ASSERT_GE(image.width(), c.left + c.srcWidth) << "missing shared image " << (c.image ? c.image : "");
  const Source src{image.at(c.left, c.top), image.step(), c.srcWidth, c.srcHeight, 3};
  Image dst(c.dstWidth, c.dstHeight, 3, 11, 5);
  const Image before = dst;
  ASSERT_EQ(ResizeInto(src, dst, RASTRUM_RESIZE_SUPERSAMPLE), 0);
  cv::Mat reference;
  cv::resize(View(src), reference, cv::Size(c.dstWidth, c.dstHeight), 0, 0, cv::INTER_AREA);
  const Difference d = Compare(dst, reference);
  EXPECT_LE(d.max, 1);
  EXPECT_LT(d.mean, 0.02);
  EXPECT_TRUE(dst.OutsideUnchanged(before));
}

INSTANTIATE_TEST_SUITE_P(Resize, AreaTest,
                         testing::Values(AreaCase{"desktop-1920x1080.png", 1920, 1080, 800, 480},
                                         AreaCase{"photo-1920x1080.png", 1920, 1080, 800, 480},
                                         AreaCase{"web-1920x1080.png", 1920, 1080, 800, 480},
                                         AreaCase{"terminal-1280x1024.png", 1280, 1024, 800, 480},
                                         AreaCase{"photo-1920x1080.png", 1024, 600, 800, 480, 301, 117},
                                         AreaCase{nullptr, 1920, 1080, 800, 480},
                                         AreaCase{nullptr, 1024, 600, 800, 480}, AreaCase{nullptr, 640, 480, 320, 240},
                                         AreaCase{nullptr, 999, 777, 333, 259}, AreaCase{nullptr, 1001, 601, 1000, 600},
                                         AreaCase{nullptr, 37, 23, 5, 7}, AreaCase{nullptr, 300, 200, 300, 200},
                                         AreaCase{nullptr, 7, 5, 1, 1}));

// The exact area average of destination pixel (x, y), in doubles.
double ExactAreaMean(const Image& src, int dstWidth, int dstHeight, int x, int y) {
  const double sx = double(src.width()) / dstWidth, sy = double(src.height()) / dstHeight;
  double sum = 0;
  for (int j = int(y * sy); j < src.height() && j < (y + 1) * sy; ++j) {
    const double cover = std::min(j + 1.0, (y + 1) * sy) - std::max(double(j), y * sy);
    for (int i = int(x * sx); i < src.width() && i < (x + 1) * sx; ++i)
      sum += cover * (std::min(i + 1.0, (x + 1) * sx) - std::max(double(i), x * sx)) * *src.at(i, j);
  }
  return sum / (sx * sy);
}

TEST(ResizeArea, RandomSizesMatchTheExactAreaMean) {
  // Ratios on coarse grids (byte row weights) and fine ones (16-bit weights).
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 40; ++trial) {
    const int srcWidth = 1 + int(rng() % 300), srcHeight = 1 + int(rng() % 300);
    const int dstWidth = 1 + int(rng() % srcWidth), dstHeight = 1 + int(rng() % srcHeight);
    const Image src(srcWidth, srcHeight, 1, 3, rng());
    Image dst(dstWidth, dstHeight, 1, 5, 7);
    const Image before = dst;
    ASSERT_EQ(ResizeInto(Whole(src), dst, RASTRUM_RESIZE_SUPERSAMPLE), 0);
    for (int y = 0; y < dstHeight; ++y)
      for (int x = 0; x < dstWidth; ++x)
        ASSERT_NEAR(*dst.at(x, y), ExactAreaMean(src, dstWidth, dstHeight, x, y), 0.55)
            << srcWidth << "x" << srcHeight << " -> " << dstWidth << "x" << dstHeight << " at " << x << "," << y;
    EXPECT_TRUE(dst.OutsideUnchanged(before));
  }
}

TEST(ResizeArea, EnlargingReturnsInterpolationErrorAndWritesNothing) {
  const Image src(800, 480, 3);
  for (const auto& [width, height] : {std::pair{1024, 600}, std::pair{801, 480}, std::pair{800, 481}}) {
    Image dst(width, height, 3, 7, 3);
    const Image before = dst;
    EXPECT_EQ(ResizeInto(Whole(src), dst, RASTRUM_RESIZE_SUPERSAMPLE), RASTRUM_ERR_INTERPOLATION)
        << width << "x" << height;
    EXPECT_EQ(dst.Pixels(), before.Pixels());
    EXPECT_TRUE(dst.OutsideUnchanged(before));
  }
}

// ---- The interpolating filters ----

struct FilterCase {
  int32_t mode;
  int interpolation;  // OpenCV's filter of the same name
  int tolerance;      // largest difference from it on the smooth image
};

struct SizeCase {
  int srcWidth, srcHeight, dstWidth, dstHeight;
};

constexpr SizeCase kFilterSizes[] = {
    {120, 90, 333, 250},   // enlarge, non-integer
    {100, 80, 200, 160},   // enlarge 2×
    {400, 300, 167, 125},  // reduce, non-integer
    {400, 300, 100, 300},  // reduce one axis only
    {160, 120, 90, 270},   // reduce one axis, enlarge the other
};

TEST(ResizeFilters, ConstantImageStaysConstant) {
  for (int32_t mode : {0, 1, 2, 4})
    for (const SizeCase& s : kFilterSizes)
      for (int value : {0, 1, 128, 254, 255}) {
        Image src(s.srcWidth, s.srcHeight, 3);
        src.Fill(static_cast<uint8_t>(value));
        Image dst(s.dstWidth, s.dstHeight, 3, 5, 9);
        const Image before = dst;
        ASSERT_EQ(ResizeInto(Whole(src), dst, mode), 0);
        for (uint8_t b : dst.Pixels())
          ASSERT_EQ(b, value) << "mode " << mode << " " << s.srcWidth << "x" << s.srcHeight << " -> " << s.dstWidth;
        EXPECT_TRUE(dst.OutsideUnchanged(before));
      }
}

// Whether source index i holds the centre of destination index d, its edges
// included: i <= (d + 0.5) * src / dst <= i + 1, in integers.
bool HoldsCentre(int i, int d, int srcSize, int dstSize) {
  const int64_t centre = int64_t(2 * d + 1) * srcSize;
  return int64_t(2 * i) * dstSize <= centre && centre <= int64_t(2 * i + 2) * dstSize;
}

TEST(ResizeFilters, NearestTakesThePixelUnderTheCentre) {
  for (const SizeCase& s : kFilterSizes) {
    // Distinct values per pixel, so the value tells which pixel was taken.
    Image src(s.srcWidth, s.srcHeight, 3);
    for (int y = 0; y < s.srcHeight; ++y)
      for (int x = 0; x < s.srcWidth; ++x) {
        src.at(x, y)[0] = static_cast<uint8_t>(x);
        src.at(x, y)[1] = static_cast<uint8_t>((x >> 8) | (y >> 8) << 4);
        src.at(x, y)[2] = static_cast<uint8_t>(y);
      }
    Image dst(s.dstWidth, s.dstHeight, 3);
    ASSERT_EQ(ResizeInto(Whole(src), dst, RASTRUM_RESIZE_NEAREST), 0);
    for (int y = 0; y < s.dstHeight; ++y)
      for (int x = 0; x < s.dstWidth; ++x) {
        const uint8_t* p = dst.at(x, y);
        ASSERT_TRUE(HoldsCentre(p[0] | (p[1] & 15) << 8, x, s.srcWidth, s.dstWidth))
            << "x " << x << " of " << s.dstWidth;
        ASSERT_TRUE(HoldsCentre(p[2] | (p[1] >> 4) << 8, y, s.srcHeight, s.dstHeight))
            << "y " << y << " of " << s.dstHeight;
      }
  }
}

class FilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, SmoothImageStaysCloseToOpenCv) {
  const FilterCase& f = GetParam();
  for (const SizeCase& s : kFilterSizes) {
    const Image src = SmoothImage(s.srcWidth, s.srcHeight, 3);
    Image dst(s.dstWidth, s.dstHeight, 3);
    ASSERT_EQ(ResizeInto(Whole(src), dst, f.mode), 0);
    cv::Mat reference;
    cv::resize(View(src), reference, cv::Size(s.dstWidth, s.dstHeight), 0, 0, f.interpolation);
    const Difference d = Compare(dst, reference);
    EXPECT_LE(d.max, f.tolerance) << s.srcWidth << "x" << s.srcHeight << " -> " << s.dstWidth << "x" << s.dstHeight;
    EXPECT_LT(d.mean, 0.75) << s.srcWidth << "x" << s.srcHeight << " -> " << s.dstWidth << "x" << s.dstHeight;
  }
}

// Tolerances: OpenCV samples at the same pixel centres, but its cubic uses
// a = -0.75 where ours uses -0.5, its Lanczos has four lobes where ours has
// three, and it does not widen the kernel when reducing, where ours averages
// over the skipped pixels; on the smooth image that costs up to 2 levels,
// while sampling half a pixel off would cost up to 4.
INSTANTIATE_TEST_SUITE_P(Resize, FilterTest,
                         testing::Values(FilterCase{RASTRUM_RESIZE_BILINEAR, cv::INTER_LINEAR, 2},
                                         FilterCase{RASTRUM_RESIZE_BICUBIC, cv::INTER_CUBIC, 2},
                                         FilterCase{RASTRUM_RESIZE_LANCZOS, cv::INTER_LANCZOS4, 2}),
                         [](const testing::TestParamInfo<FilterCase>& param) {
                           return std::to_string(param.param.mode);
                         });

TEST(ResizeFilters, ReductionAveragesInsteadOfAliasing) {
  // One-pixel stripes reduced 4×: a widened kernel gives their mean, while
  // sampling only the nearest pixels would give stripes again.
  Image src(400, 8, 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 400; ++x) *src.at(x, y) = x % 2 ? 200 : 40;
  for (int32_t mode : {RASTRUM_RESIZE_BILINEAR, RASTRUM_RESIZE_BICUBIC, RASTRUM_RESIZE_LANCZOS}) {
    Image dst(100, 8, 1);
    ASSERT_EQ(ResizeInto(Whole(src), dst, mode), 0);
    for (int x = 2; x < 98; ++x) EXPECT_NEAR(*dst.at(x, 4), 120, 2) << "mode " << mode << " x " << x;
  }
}

// Same output for two modes on one source.
bool SameOutput(const Image& src, int dstWidth, int dstHeight, int32_t modeA, int32_t modeB) {
  Image a(dstWidth, dstHeight, src.bpp()), b(dstWidth, dstHeight, src.bpp());
  EXPECT_EQ(ResizeInto(Whole(src), a, modeA), 0);
  EXPECT_EQ(ResizeInto(Whole(src), b, modeB), 0);
  return a.Pixels() == b.Pixels();
}

TEST(ResizeFilters, SmallSourcesFallBackToSimplerFilters) {
  struct Fallback {
    int32_t mode, simpler;
    int below;  // the fallback applies to sources narrower or lower than this
  };
  for (const Fallback f : {Fallback{RASTRUM_RESIZE_LANCZOS, RASTRUM_RESIZE_BICUBIC, 8},
                           Fallback{RASTRUM_RESIZE_BICUBIC, RASTRUM_RESIZE_BILINEAR, 4},
                           Fallback{RASTRUM_RESIZE_BILINEAR, RASTRUM_RESIZE_NEAREST, 2}}) {
    for (bool narrow : {true, false}) {
      const int small = f.below - 1;
      const Image under(narrow ? small : 20, narrow ? 20 : small, 3, 3, 17);
      const Image at(narrow ? f.below : 20, narrow ? 20 : f.below, 3, 3, 17);
      // Enlarged so every filter has something to interpolate.
      EXPECT_TRUE(SameOutput(under, 29, 31, f.mode, f.simpler)) << "mode " << f.mode << " narrow " << narrow;
      EXPECT_FALSE(SameOutput(at, 29, 31, f.mode, f.simpler)) << "mode " << f.mode << " narrow " << narrow;
    }
  }
}

TEST(ResizeFilters, ModeIsTakenModuloEight) {
  const Image src(50, 40, 3, 3, 23);
  for (int32_t mode = 0; mode < 8; ++mode) {
    EXPECT_TRUE(SameOutput(src, 30, 20, mode, mode + 8)) << mode;
    EXPECT_TRUE(SameOutput(src, 30, 20, mode, mode - 8)) << mode;
    EXPECT_TRUE(SameOutput(src, 30, 20, mode, mode - 64)) << mode;
  }
  for (int32_t mode : {5, 6, 7}) EXPECT_TRUE(SameOutput(src, 70, 20, mode, RASTRUM_RESIZE_BILINEAR)) << mode;
  EXPECT_FALSE(SameOutput(src, 30, 20, RASTRUM_RESIZE_NEAREST, RASTRUM_RESIZE_BILINEAR));
}

// ---- Pixel layouts ----

constexpr SizeCase kLayoutSizes[] = {{1, 1, 1, 1},     {1, 1, 5, 3},     {37, 29, 1, 1},
                                     {37, 29, 13, 11}, {61, 33, 99, 35}, {203, 41, 67, 40}};

// Channel k of a packed image as its own plane.
Image Plane(const Image& packed, int k) {
  Image plane(packed.width(), packed.height(), 1);
  for (int y = 0; y < packed.height(); ++y)
    for (int x = 0; x < packed.width(); ++x) *plane.at(x, y) = packed.at(x, y)[k];
  return plane;
}

TEST(ResizeLayouts, ChannelsResizeIndependently) {
  // C3 channel k, AC4 byte k and P3 plane k all equal C1 on plane k; AC4
  // leaves every fourth byte as it was.
  for (const SizeCase& s : kLayoutSizes)
    for (int32_t mode : {0, 1, 2, 3, 4}) {
      if (mode == 3 && (s.dstWidth > s.srcWidth || s.dstHeight > s.srcHeight)) continue;
      const Image src4(s.srcWidth, s.srcHeight, 4, 9, 31);
      Image src3(s.srcWidth, s.srcHeight, 3);
      ASSERT_EQ(RGB32ToRGB888(src4.data(), src4.step(), src3.data(), src3.step(), s.srcWidth, s.srcHeight), 0);
      Image dst3(s.dstWidth, s.dstHeight, 3, 3, 41), dst4(s.dstWidth, s.dstHeight, 4, 6, 43);
      const Image before3 = dst3, before4 = dst4;
      ASSERT_EQ(ResizeInto(Whole(src3), dst3, mode), 0);
      ASSERT_EQ(ResizeInto(Whole(src4), dst4, mode), 0);
      EXPECT_TRUE(dst3.OutsideUnchanged(before3));
      EXPECT_TRUE(dst4.OutsideUnchanged(before4));

      Image planeDst[3] = {Image(s.dstWidth, s.dstHeight, 1, 2, 51), Image(s.dstWidth, s.dstHeight, 1, 2, 52),
                           Image(s.dstWidth, s.dstHeight, 1, 2, 53)};
      const Image planeSrc[3] = {Plane(src3, 0), Plane(src3, 1), Plane(src3, 2)};
      ASSERT_EQ(ResizeP3(planeSrc[0].data(), planeSrc[1].data(), planeSrc[2].data(), planeSrc[0].step(), s.srcWidth,
                         s.srcHeight, planeDst[0].data(), planeDst[1].data(), planeDst[2].data(), planeDst[0].step(),
                         s.dstWidth, s.dstHeight, mode),
                0);
      for (int k = 0; k < 3; ++k) {
        Image single(s.dstWidth, s.dstHeight, 1, 2, 54);
        ASSERT_EQ(ResizeInto(Whole(planeSrc[k]), single, mode), 0);
        EXPECT_EQ(planeDst[k].Pixels(), single.Pixels()) << "P3 plane " << k << " mode " << mode;
        EXPECT_EQ(Plane(dst3, k).Pixels(), single.Pixels()) << "C3 channel " << k << " mode " << mode;
        EXPECT_EQ(Plane(dst4, k).Pixels(), single.Pixels()) << "AC4 byte " << k << " mode " << mode;
      }
      EXPECT_EQ(Plane(dst4, 3).Pixels(), Plane(before4, 3).Pixels()) << "fourth bytes written, mode " << mode;
    }
}

// Orders that keep, swap (the mirror driver's), rotate, take the fourth byte
// and repeat channels.
constexpr int32_t kOrders[][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {3, 2, 0}, {1, 1, 3}};

TEST(ResizeLayouts, SwapC4ToC3TakesEachByteFromItsOrderedChannel) {
  // Byte c equals C1 on plane order[c]; within 0..2 the bytes are those of
  // ResizeAC4 then SwapC4ToC3; nothing outside the pixels is written.
  for (const SizeCase& s : kLayoutSizes)
    for (int32_t mode : {0, 1, 2, 3, 4}) {
      if (mode == 3 && (s.dstWidth > s.srcWidth || s.dstHeight > s.srcHeight)) continue;
      const Image src4(s.srcWidth, s.srcHeight, 4, 9, 33);
      Image planes[4] = {Image(s.dstWidth, s.dstHeight, 1), Image(s.dstWidth, s.dstHeight, 1),
                         Image(s.dstWidth, s.dstHeight, 1), Image(s.dstWidth, s.dstHeight, 1)};
      for (int k = 0; k < 4; ++k) ASSERT_EQ(ResizeInto(Whole(Plane(src4, k)), planes[k], mode), 0);
      Image dst4(s.dstWidth, s.dstHeight, 4, 6, 45);
      ASSERT_EQ(ResizeInto(Whole(src4), dst4, mode), 0);
      for (const auto& order : kOrders) {
        Image dst(s.dstWidth, s.dstHeight, 3, 5, 47);
        const Image before = dst;
        ASSERT_EQ(ResizeSwapC4ToC3(src4.data(), src4.step(), s.srcWidth, s.srcHeight, dst.data(), dst.step(),
                                   s.dstWidth, s.dstHeight, mode, order),
                  0);
        EXPECT_TRUE(dst.OutsideUnchanged(before));
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(Plane(dst, c).Pixels(), planes[order[c]].Pixels())
              << "byte " << c << " of order " << order[0] << order[1] << order[2] << " mode " << mode << " "
              << s.srcWidth << "x" << s.srcHeight << " to " << s.dstWidth << "x" << s.dstHeight;
        if (order[0] == 3 || order[1] == 3 || order[2] == 3) continue;
        Image swapped(s.dstWidth, s.dstHeight, 3, 5, 47);
        ASSERT_EQ(SwapC4ToC3(dst4.data(), dst4.step(), swapped.data(), swapped.step(), s.dstWidth, s.dstHeight,
                             order),
                  0);
        EXPECT_EQ(dst.Pixels(), swapped.Pixels()) << "ResizeAC4 then SwapC4ToC3, mode " << mode;
      }
    }
}

TEST(ResizeLayouts, OnePixelSourceFillsTheDestination) {
  for (int bpp : {1, 3, 4})
    for (int32_t mode : {0, 1, 2, 4}) {
      const Image src(1, 1, bpp, 0, 61);
      Image dst(9, 4, bpp, 3, 62);
      const Image before = dst;
      ASSERT_EQ(ResizeInto(Whole(src), dst, mode), 0);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
          for (int c = 0; c < std::min(bpp, 3); ++c) ASSERT_EQ(dst.at(x, y)[c], src.at(0, 0)[c]) << mode;
      EXPECT_TRUE(dst.OutsideUnchanged(before));
    }
}

TEST(ResizeLayouts, ReductionToOnePixelIsTheMean) {
  const Image src(7, 5, 1, 4, 71);
  int sum = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) sum += *src.at(x, y);
  Image dst(1, 1, 1);
  ASSERT_EQ(ResizeInto(Whole(src), dst, RASTRUM_RESIZE_SUPERSAMPLE), 0);
  EXPECT_EQ(*dst.at(0, 0), std::lround(sum / 35.0));
}

// ---- Weight tables kept between calls ----

TEST(ResizeConcurrent, ThreadsResizingManyGeometriesGetTheirOwnResults) {
  // More geometries than tables are kept, in layouts that share sizes, so
  // threads keep replacing each other's tables while they use them.
  struct Job {
    int bpp;
    SizeCase size;
    int32_t mode;
  };
  const Job jobs[] = {{3, {96, 54, 40, 24}, 3}, {3, {96, 54, 40, 24}, 1}, {1, {96, 54, 40, 24}, 3},
                      {4, {96, 54, 40, 24}, 3}, {3, {64, 60, 40, 24}, 3}, {3, {40, 24, 96, 54}, 2}};
  std::vector<Image> sources, expected;
  for (const Job& job : jobs) {
    sources.emplace_back(job.size.srcWidth, job.size.srcHeight, job.bpp, 5, 91);
    expected.emplace_back(job.size.dstWidth, job.size.dstHeight, job.bpp, 3, 92);
    ASSERT_EQ(ResizeInto(Whole(sources.back()), expected.back(), job.mode), 0);
  }
  std::vector<std::string> failures(std::size(jobs));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < std::size(jobs); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        const size_t j = (t + round) % std::size(jobs);
        Image dst(jobs[j].size.dstWidth, jobs[j].size.dstHeight, jobs[j].bpp, 3, 92);
        if (ResizeInto(Whole(sources[j]), dst, jobs[j].mode) != 0 || dst.Pixels() != expected[j].Pixels()) {
          failures[t] = "job " + std::to_string(j) + " round " + std::to_string(round);
          return;
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
}

// ---- Every kernel level gives the bytes of the generic one ----

TEST(ResizeKernels, SelectedLevelMatchesGenericToTheByte) {
  // Widths around every vector step (16 and 32 bytes, 4 pixels, 16-sample
  // blocks) and their tails; area rows on a coarse grid (byte weights) and on
  // a fine one (301 to 50: 16-bit weights); reductions whose column blocks fit
  // their window and ones (4×) whose do not.
  const SizeCase sizes[] = {{67, 19, 33, 17},   {129, 40, 31, 21}, {45, 30, 91, 61},
                            {1920, 12, 800, 5}, {9, 9, 9, 9},      {253, 301, 101, 50}};
  for (int bpp : {1, 3, 4})
    for (const SizeCase& s : sizes)
      for (int32_t mode : {0, 1, 2, 3, 4}) {
        if (mode == 3 && (s.dstWidth > s.srcWidth || s.dstHeight > s.srcHeight)) continue;
        const Image src(s.srcWidth, s.srcHeight, bpp, 5, 81);
        Image selected(s.dstWidth, s.dstHeight, bpp, 3, 82), generic = selected;
        ASSERT_EQ(ResizeInto(Whole(src), selected, mode), 0);
        AtLevel("generic", [&] { ASSERT_EQ(ResizeInto(Whole(src), generic, mode), 0); });
        EXPECT_EQ(selected.Pixels(), generic.Pixels()) << "bpp " << bpp << " mode " << mode << " " << s.srcWidth;
        if (bpp != 4) continue;
        for (const auto& order : kOrders) {
          const auto swapInto = [&](Image& dst) {
            return ResizeSwapC4ToC3(src.data(), src.step(), s.srcWidth, s.srcHeight, dst.data(), dst.step(),
                                    s.dstWidth, s.dstHeight, mode, order);
          };
          Image swapped(s.dstWidth, s.dstHeight, 3, 3, 83), swappedGeneric = swapped;
          ASSERT_EQ(swapInto(swapped), 0);
          AtLevel("generic", [&] { ASSERT_EQ(swapInto(swappedGeneric), 0); });
          EXPECT_EQ(swapped.Pixels(), swappedGeneric.Pixels())
              << "swapped, order " << order[0] << order[1] << order[2] << " mode " << mode << " " << s.srcWidth;
        }
      }
}

TEST(ResizeKernels, EveryLevelMatchesGenericAtEverySourceAlignment) {
  // Rows on a step of whole cache lines, all at the same offset past one, so
  // the row pass's aligned steps and where its samples start follow the offset.
  constexpr int kWidth = 203, kHeight = 45, kStep = 832, kDstWidth = 83, kDstHeight = 20;
  const int32_t order[3] = {2, 1, 0};
  for (int offset : {0, 4, 8, 16, 28, 32, 48, 60, 63}) {
    SCOPED_TRACE(offset);
    const Placed src(static_cast<size_t>(kStep) * kHeight, offset, 91);
    for (int bpp : {3, 4}) {
      Image selected(kDstWidth, kDstHeight, 3, 3, 92), generic = selected;
      const auto resizeInto = [&](Image& dst) {
        return bpp == 3 ? ResizeC3(src.data(), kStep, kWidth, kHeight, dst.data(), dst.step(), kDstWidth,
                                   kDstHeight, RASTRUM_RESIZE_SUPERSAMPLE)
                        : ResizeSwapC4ToC3(src.data(), kStep, kWidth, kHeight, dst.data(), dst.step(), kDstWidth,
                                           kDstHeight, RASTRUM_RESIZE_SUPERSAMPLE, order);
      };
      ASSERT_EQ(resizeInto(selected), 0);
      AtLevel("generic", [&] { ASSERT_EQ(resizeInto(generic), 0); });
      EXPECT_EQ(selected.Pixels(), generic.Pixels()) << "bpp " << bpp;
    }
  }
}

// ---- Arguments ----

TEST(ResizeArguments, RejectedBeforeAnythingIsWritten) {
  Image src(8, 6, 3), dst(4, 3, 3);
  const Image before = dst;
  const uint8_t* s = src.data();
  uint8_t* d = dst.data();
  const int ss = src.step(), ds = dst.step();
  EXPECT_EQ(ResizeC3(nullptr, ss, 8, 6, d, ds, 4, 3, 1), RASTRUM_ERR_NULL);
  EXPECT_EQ(ResizeC3(s, ss, 8, 6, nullptr, ds, 4, 3, 1), RASTRUM_ERR_NULL);
  EXPECT_EQ(ResizeC3(nullptr, 0, 0, 6, d, ds, 4, 3, 1), RASTRUM_ERR_NULL);  // null outranks step and size
  EXPECT_EQ(ResizeC3(s, 0, 8, 6, d, ds, 4, 3, 1), RASTRUM_ERR_STEP);
  EXPECT_EQ(ResizeC3(s, ss, 8, 6, d, -ds, 4, 3, 1), RASTRUM_ERR_STEP);
  EXPECT_EQ(ResizeC3(s, -1, 0, 6, d, ds, 4, 3, 1), RASTRUM_ERR_STEP);  // step outranks size
  EXPECT_EQ(ResizeC3(s, ss, 0, 6, d, ds, 4, 3, 1), RASTRUM_ERR_SIZE);
  EXPECT_EQ(ResizeC3(s, ss, 8, -6, d, ds, 4, 3, 1), RASTRUM_ERR_SIZE);
  EXPECT_EQ(ResizeC3(s, ss, 8, 6, d, ds, 0, 3, 1), RASTRUM_ERR_SIZE);
  EXPECT_EQ(ResizeC3(s, ss, 8, 6, d, ds, 4, -3, 3), RASTRUM_ERR_SIZE);  // size outranks the mode
  EXPECT_EQ(ResizeC1(s, ss, 8, 6, d, ds, 4, 0, 1), RASTRUM_ERR_SIZE);
  // A source row whose samples 32-bit indices cannot reach is refused before
  // any byte of it is read.
  EXPECT_EQ(ResizeC3(s, ss, 0x2AAAAAAB, 6, d, ds, 4, 3, 1), RASTRUM_ERR_NO_MEMORY);
  EXPECT_EQ(ResizeAC4(s, 0, 8, 6, d, ds, 4, 3, 1), RASTRUM_ERR_STEP);
  const int32_t mirrorOrder[3] = {1, 0, 2}, beyond[3] = {0, 4, 1}, negative[3] = {-1, 0, 1};
  EXPECT_EQ(ResizeSwapC4ToC3(s, ss, 8, 6, d, ds, 4, 3, 3, nullptr), RASTRUM_ERR_NULL);
  EXPECT_EQ(ResizeSwapC4ToC3(s, ss, 8, 6, d, 0, 4, 3, 3, mirrorOrder), RASTRUM_ERR_STEP);
  EXPECT_EQ(ResizeSwapC4ToC3(s, ss, 8, 6, d, ds, 4, 3, 3, beyond), RASTRUM_ERR_CHANNEL_ORDER);
  EXPECT_EQ(ResizeSwapC4ToC3(s, ss, 8, 6, d, ds, 4, 3, 3, negative), RASTRUM_ERR_CHANNEL_ORDER);
  EXPECT_EQ(ResizeSwapC4ToC3(s, ss, 8, 6, d, ds, 0, 3, 3, beyond), RASTRUM_ERR_SIZE);  // size outranks the order
  EXPECT_EQ(ResizeSwapC4ToC3(s, ss, 4, 3, d, ds, 8, 6, 3, mirrorOrder), RASTRUM_ERR_INTERPOLATION);
  uint8_t* planes[3] = {d, d, d};
  for (int k = 0; k < 6; ++k) {
    const uint8_t* in[3] = {s, s, s};
    uint8_t* out[3] = {planes[0], planes[1], planes[2]};
    if (k < 3)
      in[k] = nullptr;
    else
      out[k - 3] = nullptr;
    EXPECT_EQ(ResizeP3(in[0], in[1], in[2], ss, 8, 6, out[0], out[1], out[2], ds, 4, 3, 1), RASTRUM_ERR_NULL) << k;
  }
  EXPECT_EQ(ResizeP3(s, s, s, ss, 8, 6, d, d, d, 0, 4, 3, 1), RASTRUM_ERR_STEP);
  EXPECT_EQ(ResizeP3(s, s, s, ss, 8, 0, d, d, d, ds, 4, 3, 1), RASTRUM_ERR_SIZE);
  EXPECT_EQ(dst.Pixels(), before.Pixels());
  EXPECT_TRUE(dst.OutsideUnchanged(before));
}

}  // namespace
