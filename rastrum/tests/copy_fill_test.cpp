/*
 * Checks the byte copy and fill routines: the plain runs FastCopy and FastSet, and the rectangle
 * copies and fills for pixels of one, three and four bytes. Each test fills a destination with
 * known bytes, runs the routine, and compares every byte of the rectangle with the source or with
 * the wanted value. Bytes outside the rectangle are checked against a copy taken before the call.
 * The tests also pin the status codes: -8 for a null pointer, -6 for a length, width or height of
 * zero or below, and -14 for the steps 0 and -1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rastrum.h"
#include "test_images.h"

using rastrum_test::Image;

namespace {

// Copying 99 bytes to dst + 1 must leave the guard bytes 0xAB at dst[0] and dst[100], so neither
// the last source byte nor any byte past the length is written.
TEST(FastCopy, CopiesExactlyTheLength) {
  std::vector<uint8_t> src(100), dst(102, 0xAB);
  for (int i = 0; i < 100; ++i) src[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(FastCopy(src.data(), dst.data() + 1, 99), 0);
  EXPECT_EQ(std::vector<uint8_t>(dst.begin() + 1, dst.begin() + 100), std::vector<uint8_t>(src.begin(), src.end() - 1));
  EXPECT_EQ(dst[0], 0xAB);
  EXPECT_EQ(dst[100], 0xAB);
}

// FastSet takes only the low byte of 0x1FE, which is 0xFE. Indices 2 to 36 (35 bytes) take it,
// while 0, 1 and 37 to 39 keep 1.
TEST(FastSet, WritesTheLowByteLengthTimes) {
  std::vector<uint8_t> dst(40, 1);
  ASSERT_EQ(FastSet(0x1FE, dst.data() + 2, 35), 0);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(dst[i], i >= 2 && i < 37 ? 0xFE : 1) << i;
}

TEST(CopyFillRuns, RejectBadArguments) {
  uint8_t a[4] = {1, 2, 3, 4}, b[4] = {};
  EXPECT_EQ(FastCopy(nullptr, b, 4), -8);
  EXPECT_EQ(FastCopy(a, nullptr, 4), -8);
  EXPECT_EQ(FastCopy(a, b, 0), -6);
  EXPECT_EQ(FastCopy(a, b, -1), -6);
  EXPECT_EQ(FastSet(7, nullptr, 4), -8);
  EXPECT_EQ(FastSet(7, b, 0), -6);
  // Every failed call must leave b untouched.
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), std::vector<uint8_t>(4, 0));
}

// When copiedBytes is below bytesPerPixel, the trailing bytes of each destination pixel keep their
// old value.
struct RectCopyCase {
  int bytesPerPixel;
  decltype(&FastCopyC1) copy;
  int copiedBytes;  // of each pixel
};

class RectCopyTest : public testing::TestWithParam<RectCopyCase> {};

TEST_P(RectCopyTest, CopiesTheRectangleOnly) {
  const auto [bpp, copy, copied] = GetParam();
  for (int width : {1, 3, 17, 64}) {
    const Image big(width + 2, 6, bpp, 3, 5);
    Image dst(width, 4, bpp, 9, 6);
    const Image before = dst;
    // The source starts two pixels in and one row down in a wider image, so a copy that ignored
    // the source origin or step would fail the comparison below.
    ASSERT_EQ(copy(big.at(2, 1), big.step(), dst.data(), dst.step(), width, 4), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < bpp; ++k)
          ASSERT_EQ(dst.at(x, y)[k], k < copied ? big.at(x + 2, y + 1)[k] : before.at(x, y)[k]) << x << "," << y;
    EXPECT_TRUE(dst.OutsideUnchanged(before));
  }
  // Unpadded rows on both sides may be copied as one block.
  const Image src(7, 5, bpp, 0, 8);
  Image packed(7, 5, bpp, 0, 9);
  const Image packedBefore = packed;
  ASSERT_EQ(copy(src.data(), src.step(), packed.data(), packed.step(), 7, 5), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      for (int k = 0; k < bpp; ++k)
        ASSERT_EQ(packed.at(x, y)[k], k < copied ? src.at(x, y)[k] : packedBefore.at(x, y)[k]) << x << "," << y;
  EXPECT_TRUE(packed.OutsideUnchanged(packedBefore));

  Image dst(2, 2, bpp);
  EXPECT_EQ(copy(nullptr, 8, dst.data(), dst.step(), 2, 2), -8);
  // A zero source step returns -14, even with valid pointers and sizes.
  EXPECT_EQ(copy(dst.data(), 0, dst.data(), dst.step(), 2, 2), -14);
  EXPECT_EQ(copy(dst.data(), dst.step(), dst.data(), dst.step(), 0, 2), -6);
}

// RGB32 copies three of its four bytes, so the fourth byte of each pixel stays as it was.
INSTANTIATE_TEST_SUITE_P(Layouts, RectCopyTest,
                         testing::Values(RectCopyCase{1, FastCopyC1, 1}, RectCopyCase{3, FastCopyRGB888, 3},
                                         RectCopyCase{4, FastCopyRGB32, 3}));

// Fills write the pixel bytes given; for the 4-byte pixel without a fourth value
// the existing fourth byte stays.
struct FillCase {
  const char* name;
  int bytesPerPixel;
  std::vector<int> want;  // per pixel byte; -1 keeps the old byte
  // The instantiation's captureless lambdas convert to this pointer, and each lambda fixes the
  // colour its fill writes.
  int32_t (*fill)(uint8_t* dst, int32_t step, int32_t width, int32_t height);
};

class RectFillTest : public testing::TestWithParam<FillCase> {};

TEST_P(RectFillTest, FillsEveryPixel) {
  const FillCase& c = GetParam();
  for (int width : {1, 5, 33}) {
    Image dst(width, 3, c.bytesPerPixel, 5, 4);
    const Image before = dst;
    ASSERT_EQ(c.fill(dst.data(), dst.step(), width, 3), 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < c.bytesPerPixel; ++k)
          ASSERT_EQ(dst.at(x, y)[k], c.want[k] < 0 ? before.at(x, y)[k] : c.want[k]) << x << "," << y << " " << k;
    EXPECT_TRUE(dst.OutsideUnchanged(before));
  }
  Image dst(2, 2, c.bytesPerPixel);
  EXPECT_EQ(c.fill(nullptr, 8, 2, 2), -8);
  // A negative step such as -1 is rejected with the same -14 as a zero step.
  EXPECT_EQ(c.fill(dst.data(), -1, 2, 2), -14);
  EXPECT_EQ(c.fill(dst.data(), dst.step(), 2, 0), -6);
}

// Given 1, 2, 3, FastSetRGB888 and FastSetRGB32 store 3, 2, 1, with the first argument in the
// third byte, while FastSetC4 keeps its order. C4LowBytes shows that only each value's low byte is
// stored: -1 gives 0xFF, 256 gives 0, 0x180 gives 0x80 and 0x7712 gives 0x12.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RectFillTest,
    testing::Values(
        FillCase{"RGB888",
                 3,
                 {3, 2, 1},
                 [](uint8_t* d, int32_t s, int32_t w, int32_t h) { return FastSetRGB888(1, 2, 3, d, s, w, h); }},
        FillCase{"RGB32",
                 4,
                 {3, 2, 1, -1},
                 [](uint8_t* d, int32_t s, int32_t w, int32_t h) { return FastSetRGB32(1, 2, 3, d, s, w, h); }},
        FillCase{"C4",
                 4,
                 {1, 2, 3, 4},
                 [](uint8_t* d, int32_t s, int32_t w, int32_t h) { return FastSetC4(1, 2, 3, 4, d, s, w, h); }},
        FillCase{
            "C4LowBytes",
            4,
            {0xFF, 0, 0x80, 0x12},
            [](uint8_t* d, int32_t s, int32_t w, int32_t h) { return FastSetC4(-1, 256, 0x180, 0x7712, d, s, w, h); }}),
    [](const testing::TestParamInfo<FillCase>& param) { return std::string(param.param.name); });

}  // namespace
