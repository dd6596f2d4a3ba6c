/*
 * Writes generated pictures to the test temp directory and reads them back, checking sides up to
 * and just past the 16384 limit, and that writing refuses pixel buffers of the wrong length.
 */
#include "png_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vexa {
namespace {

std::string TempPath(const std::string& name) { return testing::TempDir() + "png_file_test_" + name; }

struct SizeCase {
  int width;
  int height;
  bool readable;  // a side above 16384 is refused before its pixels are allocated
};

class PngSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(PngSizeTest, WrittenPixelsReadBackUpToTheLargestSide) {
  const SizeCase c = GetParam();
  Bgr888Image image{c.width, c.height, std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height * 3)};
  // Byte i holds i * 7 + 1 modulo 256, so the three bytes of a pixel differ and a swap of channels
  // would show.
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i * 7 + 1);
  const std::string path = TempPath("size.png");
  ASSERT_TRUE(WritePngBgr(path, image));
  Bgr888Image back;
  EXPECT_EQ(ReadPngBgr(path, back), c.readable);
  if (c.readable) {
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.pixels, image.pixels);
  } else {
    // back starts empty, and a refused read leaves it so.
    EXPECT_TRUE(back.pixels.empty());
  }
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngSizeTest,
                         testing::Values(SizeCase{3, 2, true}, SizeCase{16384, 1, true}, SizeCase{1, 16384, true},
                                         SizeCase{16385, 1, false}, SizeCase{1, 16385, false}));

TEST(WritePngBgrTest, RefusesPixelsThatDoNotMatchTheSize) {
  const std::string path = TempPath("mismatch.png");
  // A 2x2 picture needs 12 bytes, so 0, 11 and 13 are each refused.
  for (const size_t bytes : {size_t{0}, size_t{11}, size_t{13}}) {
    EXPECT_FALSE(WritePngBgr(path, {2, 2, std::vector<uint8_t>(bytes)})) << bytes << " bytes for 2x2";
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vexa
