/*
 * Checks MirrorRGB888 and MirrorRGB32 pixel by pixel against the source position that each mode's
 * flipX and flipY select, in 3- and 4-byte layouts. In the 4-byte layout the fourth byte must stay
 * in place, and bytes outside the image must be untouched. A second test fixes the return codes
 * for sizes below the minimum, a null pointer and a zero stride, and the single-column and
 * single-row cases that do succeed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rastrum.h"
#include "test_images.h"

using rastrum_test::Image;

namespace {

struct MirrorCase {
  int mode;
  bool flipX, flipY;
};

class MirrorTest : public testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorTest, MovesPixelsAndKeepsFourthBytes) {
  const auto [mode, flipX, flipY] = GetParam();
  for (int bpp : {3, 4}) {
    const auto mirror = bpp == 3 ? MirrorRGB888 : MirrorRGB32;
    // 200 pixels of 3 bytes are longer than the block a vertical mirror
    // exchanges rows through.
    for (const auto& [w, h] :
         {std::pair{2, 2}, std::pair{5, 3}, std::pair{6, 7}, std::pair{33, 4}, std::pair{200, 3}}) {
      Image image(w, h, bpp, 5, w * 31 + h);
      const Image before = image;
      ASSERT_EQ(mirror(image.data(), image.step(), w, h, mode), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // flipX maps column x to w - 1 - x, so in a 5-wide image x = 0 takes column 4.
          const uint8_t* from = before.at(flipX ? w - 1 - x : x, flipY ? h - 1 - y : y);
          for (int k = 0; k < 3; ++k) ASSERT_EQ(image.at(x, y)[k], from[k]) << w << "x" << h << " at " << x << "," << y;
          if (bpp == 4) {
            // The fourth byte is compared at the same position before the mirror, not at the
            // mirrored source.
            ASSERT_EQ(image.at(x, y)[3], before.at(x, y)[3]) << "fourth byte moved at " << x << "," << y;
          }
        }
      EXPECT_TRUE(image.OutsideUnchanged(before));
    }
  }
}

// Mode is taken modulo 4 into 0..3, negative modes included; 3 acts as 0.
INSTANTIATE_TEST_SUITE_P(Modes, MirrorTest,
                         testing::Values(MirrorCase{0, false, true}, MirrorCase{1, true, false},
                                         MirrorCase{2, true, true}, MirrorCase{3, false, true},
                                         MirrorCase{4, false, true}, MirrorCase{6, true, true},
                                         MirrorCase{-1, false, true}, MirrorCase{-3, true, false},
                                         MirrorCase{-2, true, true}));

TEST(Mirror, BelowTheMinimumChangesNothing) {
  struct Case {
    int width, height, mode;
  };
  for (const auto mirror : {MirrorRGB888, MirrorRGB32}) {
    Image image(4, 4, 4);
    const Image before = image;
    // A single row with modes 0, 3, 4 or 2, a single column with modes 1 or 2, and zero sizes each
    // return -6.
    for (const Case c : {Case{4, 1, 0}, Case{4, 1, 3}, Case{4, 1, 4}, Case{1, 4, 1}, Case{1, 4, 2}, Case{4, 1, 2},
                         Case{0, 4, 0}, Case{4, 0, 1}})
      EXPECT_EQ(mirror(image.data(), image.step(), c.width, c.height, c.mode), -6)
          << c.width << "x" << c.height << " mode " << c.mode;
    EXPECT_EQ(mirror(nullptr, 16, 4, 4, 0), -8);
    EXPECT_EQ(mirror(image.data(), 0, 4, 4, 0), -14);
    // Refused calls leave every byte as it was.
    EXPECT_EQ(image.Pixels(), before.Pixels());
  }
  // A single column flips upside down and a single row left-right.
  uint8_t column[6] = {1, 2, 3, 4, 5, 6};
  // For a 1x2 image in mode 0, the two rows swap, so the second pixel's 4, 5, 6 move to the top.
  ASSERT_EQ(MirrorRGB888(column, 3, 1, 2, 0), 0);
  EXPECT_EQ(column[0], 4);
  uint8_t row[8] = {1, 2, 3, 9, 4, 5, 6, 8};
  // For a 2x1 image in mode 1, the two pixels' first three bytes swap while the fourth bytes 9 and
  // 8 stay put.
  ASSERT_EQ(MirrorRGB32(row, 8, 2, 1, 1), 0);
  EXPECT_EQ((std::vector<int>(row, row + 8)), (std::vector<int>{4, 5, 6, 9, 1, 2, 3, 8}));
}

}  // namespace
