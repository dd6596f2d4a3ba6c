#include <gtest/gtest.h>

#include "rastrum.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The level comes from RASTRUM_SIMD, set per CTest entry.
  ImgLibInitStatic();
  return RUN_ALL_TESTS();
}
