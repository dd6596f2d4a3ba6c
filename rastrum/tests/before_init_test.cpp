// A primitive called before ImgLibInitStatic already gives its result, and the
// initialiser then answers 1 every time it is called.
#include <gtest/gtest.h>

#include "rastrum.h"

TEST(BeforeInit, PrimitivesWorkAndInitReturnsOne) {
  const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t dst[6] = {};
  const int32_t order[3] = {1, 0, 2};
  ASSERT_EQ(SwapC4ToC3(src, 8, dst, 6, 2, 1, order), 0);
  const uint8_t expected[6] = {2, 1, 3, 6, 5, 7};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], expected[i]);
  EXPECT_EQ(ImgLibInitStatic(), 1);
  EXPECT_EQ(ImgLibInitStatic(), 1);
}
