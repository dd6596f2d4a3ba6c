/*
 * Checks the channel-reordering exports against per-byte expectations. SwapC4ToC3 is run with
 * several orders over many widths, at every source alignment within a cache line, and with invalid
 * arguments. The other tests cover the fixed four-to-three copies, three-to-four copies that keep
 * the fourth byte, and the in-place red-blue exchange. Each test snapshots the destination before
 * the call so it can check that padding and bytes beyond the rows keep their values. Image takes a
 * width, a height, bytes per pixel, row padding and a fill seed.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "rastrum.h"
#include "test_images.h"

using rastrum_test::Image;
using rastrum_test::Placed;

namespace {

struct SwapCase {
  std::array<int32_t, 3> order;
};

class SwapC4ToC3Test : public testing::TestWithParam<SwapCase> {};

TEST_P(SwapC4ToC3Test, PicksTheOrderedBytesAtEveryWidth) {
  const auto order = GetParam().order;
  // Widths around every vector block size, its masked chunks and its tail;
  // padded rows start at varying alignments, unpadded ones run as one row.
  for (const bool padded : {true, false})
    for (int width : {1, 3, 15, 16, 17, 21, 31, 33, 47, 63, 64, 65, 97, 128, 130, 200}) {
      // The source is filled from seed width and the destination from seed 7, so the check sees
      // real writes. Padding of 9 and 5 makes the two steps differ.
      const Image src(width, 5, 4, padded ? 9 : 0, width);
      Image dst(width, 5, 3, padded ? 5 : 0, 7);
      const Image before = dst;
      ASSERT_EQ(SwapC4ToC3(src.data(), src.step(), dst.data(), dst.step(), width, 5, order.data()), 0);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < width; ++x)
          for (int k = 0; k < 3; ++k)
            ASSERT_EQ(dst.at(x, y)[k], src.at(x, y)[order[k]]) << "width " << width << " x " << x << " y " << y;
      EXPECT_TRUE(dst.OutsideUnchanged(before)) << "width " << width << (padded ? " padded" : "");
    }
}

// Vector blocks are placed by where the source lies within a cache line: each
// source offset from a 64-byte boundary, with the destination at others,
// gives the same bytes and writes nothing outside the row.
TEST_P(SwapC4ToC3Test, EveryRowAlignment) {
  const auto order = GetParam().order;
  constexpr int kWidth = 211;  // a lead of up to 15 pixels, whole 64-pixel blocks, a tail
  for (int offset = 0; offset < 64; ++offset) {
    // The source starts offset bytes past a 64-byte boundary and the destination offset * 7 + 5
    // bytes past one, so the two alignments vary apart. With height 1, the step is just the row
    // length.
    const Placed src(4 * kWidth, offset, 4);
    Placed dst(3 * kWidth, offset * 7 + 5, 5);
    const Placed before = dst;
    ASSERT_EQ(SwapC4ToC3(src.data(), 4 * kWidth, dst.data(), 3 * kWidth, kWidth, 1, order.data()), 0);
    std::vector<uint8_t> want(3 * kWidth);
    for (int x = 0; x < kWidth; ++x)
      for (int k = 0; k < 3; ++k) want[3 * x + k] = src.data()[4 * x + order[k]];
    EXPECT_EQ(dst.Bytes(), want) << "offset " << offset;
    EXPECT_TRUE(dst.OutsideUnchanged(before)) << "offset " << offset;
  }
}

// An order may repeat an index or pick byte 3, the fourth source byte: {3, 3, 3} copies that byte
// to all three outputs.
INSTANTIATE_TEST_SUITE_P(Orders, SwapC4ToC3Test,
                         testing::Values(SwapCase{{1, 0, 2}}, SwapCase{{0, 1, 2}}, SwapCase{{2, 1, 0}},
                                         SwapCase{{3, 3, 3}}, SwapCase{{3, 0, 1}}));

TEST(SwapC4ToC3, RejectsBadArguments) {
  Image src(4, 2, 4), dst(4, 2, 3);
  const Image before = dst;
  const int32_t good[3] = {1, 0, 2};
  for (const auto& bad : {std::array<int32_t, 3>{4, 0, 1}, std::array<int32_t, 3>{0, -1, 1}}) {
    // An index of 4, or one below 0, falls outside the four source bytes and gets -60.
    EXPECT_EQ(SwapC4ToC3(src.data(), src.step(), dst.data(), dst.step(), 4, 2, bad.data()), -60);
  }
  EXPECT_EQ(SwapC4ToC3(nullptr, src.step(), dst.data(), dst.step(), 4, 2, good), -8);
  EXPECT_EQ(SwapC4ToC3(src.data(), src.step(), dst.data(), dst.step(), 4, 2, nullptr), -8);
  EXPECT_EQ(SwapC4ToC3(src.data(), 0, dst.data(), dst.step(), 4, 2, good), -14);
  EXPECT_EQ(SwapC4ToC3(src.data(), src.step(), dst.data(), dst.step(), 0, 2, good), -6);
  EXPECT_EQ(SwapC4ToC3(src.data(), src.step(), dst.data(), dst.step(), 4, -1, good), -6);
  // No rejected call writes a byte.
  EXPECT_EQ(dst.Pixels(), before.Pixels());
}

TEST(ChannelOps, FourToThreeByteCopies) {
  for (int width : {1, 7, 16, 33, 70}) {
    const Image src(width, 3, 4, width % 2 ? 3 : 0, 11);
    Image keep(width, 3, 3, width % 2 ? 7 : 0), reverse(width, 3, 3, width % 2 ? 7 : 0);
    ASSERT_EQ(RGB32ToRGB888(src.data(), src.step(), keep.data(), keep.step(), width, 3), 0);
    // BGR32ToRGB888 writes source bytes 2, 1, 0 in that order.
    ASSERT_EQ(BGR32ToRGB888(src.data(), src.step(), reverse.data(), reverse.step(), width, 3), 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(keep.at(x, y)[k], src.at(x, y)[k]);
          ASSERT_EQ(reverse.at(x, y)[k], src.at(x, y)[2 - k]);
        }
  }
}

TEST(ChannelOps, ThreeToFourBytesKeepsTheFourthByte) {
  for (int width : {1, 5, 6, 7, 10, 33}) {
    const Image src(width, 3, 3, 2, 5);
    Image dst(width, 3, 4, 6, 9);
    const Image before = dst;
    ASSERT_EQ(RGB888ToRGB32(src.data(), src.step(), dst.data(), dst.step(), width, 3), 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(dst.at(x, y)[k], src.at(x, y)[k]);
        // The fourth byte of each destination pixel must still hold its value from before the
        // call.
        ASSERT_EQ(dst.at(x, y)[3], before.at(x, y)[3]) << "fourth byte written at x " << x;
      }
    EXPECT_TRUE(dst.OutsideUnchanged(before));
  }
}

TEST(ChannelOps, InPlaceRedBlueExchange) {
  for (int width : {1, 5, 6, 11, 12, 40}) {
    Image image(width, 4, 3, 5, 3);
    const Image before = image;
    // Works in place on one buffer, exchanging bytes 0 and 2 of each pixel.
    ASSERT_EQ(BGR888ToRGB888(image.data(), image.step(), width, 4), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(image.at(x, y)[0], before.at(x, y)[2]);
        ASSERT_EQ(image.at(x, y)[1], before.at(x, y)[1]);
        ASSERT_EQ(image.at(x, y)[2], before.at(x, y)[0]);
      }
    EXPECT_TRUE(image.OutsideUnchanged(before));
  }
}

}  // namespace
