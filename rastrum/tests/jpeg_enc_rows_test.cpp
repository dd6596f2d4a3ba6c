// Streams made with kept MCU rows: byte for byte those of JpegEncEncodeRGB888
// however the image changes between them, with unchanged rows copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "jpeg_enc_support.h"
#include "rastrum.h"
#include "simd_levels.h"
#include "test_images.h"

using rastrum_test::AtLevel;
using rastrum_test::EncContext;
using rastrum_test::EncodeRgb;
using rastrum_test::Image;
using rastrum_test::SyntheticImage;

namespace {

// Owns a JpegEncRows.
class KeptRows {
 public:
  KeptRows() { EXPECT_EQ(JpegEncRowsInit(&rows_), 0); }
  ~KeptRows() { JpegEncRowsRelease(rows_); }
  KeptRows(const KeptRows&) = delete;
  KeptRows& operator=(const KeptRows&) = delete;
  JpegEncRows* get() const { return rows_; }

 private:
  JpegEncRows* rows_ = nullptr;
};

std::vector<uint8_t> EncodeKeeping(JpegEncContext* context, JpegEncRows* rows, const Image& image,
                                   const std::vector<uint8_t>* changed, int32_t capacity = 1 << 20) {
  std::vector<uint8_t> stream(static_cast<size_t>(capacity));
  const int32_t length = JpegEncEncodeRGB888Rows(context, rows, image.data(), image.step(),
                                                 changed ? changed->data() : nullptr, stream.data(), capacity);
  stream.resize(static_cast<size_t>(std::max(length, 0)));
  return stream;
}

// Paints a random rectangle and marks the MCU rows it touches.
void PaintRectangle(Image& image, std::mt19937& random, std::vector<uint8_t>& changed) {
  const int w = image.width(), h = image.height();
  const int x0 = static_cast<int>(random() % w), y0 = static_cast<int>(random() % h);
  const int x1 = std::min(w, x0 + 1 + static_cast<int>(random() % 40));
  const int y1 = std::min(h, y0 + 1 + static_cast<int>(random() % 24));
  const uint8_t shade = static_cast<uint8_t>(random());
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) image.at(x, y)[c] = static_cast<uint8_t>(shade + 40 * c + x);
  for (int row = y0 / 16; row <= (y1 - 1) / 16; ++row) changed[static_cast<size_t>(row)] = 1;
}

// Frames of an image changing a few rectangles at a time (sizes with partial
// MCUs at the right and bottom): every level's stream equals the plain one.
TEST(JpegEncRows, StreamsEqualThePlainEncoderAsTheImageChanges) {
  for (const char* level : {"generic", "sse2", "ssse3", "avx2", "avx512"})
    AtLevel(level, [&] {
      for (const auto& [width, height] : {std::pair{200, 100}, std::pair{64, 48}, std::pair{17, 5}}) {
        Image image = SyntheticImage(width, height);
        EncContext context(width, height, 90);
        ASSERT_TRUE(context.ok());
        KeptRows rows;
        std::mt19937 random(static_cast<uint32_t>(width * 7 + height));
        std::vector<uint8_t> changed(static_cast<size_t>((height + 15) / 16), 1);
        for (int frame = 0; frame < 12; ++frame) {
          ASSERT_EQ(EncodeKeeping(context.get(), rows.get(), image, &changed), EncodeRgb(context.get(), image))
              << level << " " << width << "x" << height << " frame " << frame;
          std::fill(changed.begin(), changed.end(), 0);
          for (int k = static_cast<int>(random() % 3); k > 0; --k) PaintRectangle(image, random, changed);
        }
      }
    });
}

// A row marked unchanged is copied, not coded: with every row marked so, the
// stream is the last one even though the pixels differ; rows marked changed
// are coded again.
TEST(JpegEncRows, RowsMarkedUnchangedAreCopied) {
  Image image = SyntheticImage(96, 64);
  EncContext context(96, 64, 85);
  KeptRows rows;
  const std::vector<uint8_t> first = EncodeKeeping(context.get(), rows.get(), image, nullptr);
  ASSERT_FALSE(first.empty());
  for (int x = 0; x < 96; ++x) image.at(x, 40)[1] ^= 0x80;  // MCU row 2
  std::vector<uint8_t> none(4, 0);
  EXPECT_EQ(EncodeKeeping(context.get(), rows.get(), image, &none), first);
  std::vector<uint8_t> row2 = {0, 0, 1, 0};
  const std::vector<uint8_t> plain = EncodeRgb(context.get(), image);
  EXPECT_NE(plain, first);
  EXPECT_EQ(EncodeKeeping(context.get(), rows.get(), image, &row2), plain);
}

// A row whose pixels are unchanged but whose DC values start elsewhere (the
// row before it ends on other ones) is coded again.
TEST(JpegEncRows, ARowStartingFromOtherDcValuesIsCodedAgain) {
  Image image = SyntheticImage(32, 48);
  EncContext context(32, 48, 90);
  KeptRows rows;
  ASSERT_FALSE(EncodeKeeping(context.get(), rows.get(), image, nullptr).empty());
  // The last MCU of row 0 turns white: its DC, where row 1 starts from, moves.
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) std::fill(image.at(x, y), image.at(x, y) + 3, uint8_t{255});
  std::vector<uint8_t> changed = {1, 0, 0};
  EXPECT_EQ(EncodeKeeping(context.get(), rows.get(), image, &changed), EncodeRgb(context.get(), image));
}

// Rows kept for another quality or size, or by a call that failed, are not
// copied.
TEST(JpegEncRows, RowsOfAnotherQualitySizeOrFailedCallAreNotCopied) {
  Image image = SyntheticImage(64, 32), other = SyntheticImage(64, 32);
  for (int x = 0; x < 64; ++x) other.at(x, 3)[0] ^= 0xFF;
  const std::vector<uint8_t> none(2, 0);
  KeptRows rows;
  EncContext q90(64, 32, 90), q50(64, 32, 50);
  ASSERT_FALSE(EncodeKeeping(q90.get(), rows.get(), image, nullptr).empty());
  EXPECT_EQ(EncodeKeeping(q50.get(), rows.get(), other, &none), EncodeRgb(q50.get(), other));

  EncContext wider(80, 32, 50);
  Image wide = SyntheticImage(80, 32);
  EXPECT_EQ(EncodeKeeping(wider.get(), rows.get(), wide, &none), EncodeRgb(wider.get(), wide));

  ASSERT_FALSE(EncodeKeeping(q90.get(), rows.get(), image, nullptr).empty());
  EXPECT_TRUE(EncodeKeeping(q90.get(), rows.get(), other, nullptr, 700).empty());  // past the header only
  EXPECT_EQ(EncodeKeeping(q90.get(), rows.get(), other, &none), EncodeRgb(q90.get(), other));
}

TEST(JpegEncRows, RejectsMissingArguments) {
  EncContext context(16, 16, 90);
  KeptRows rows;
  Image image(16, 16, 3);
  std::vector<uint8_t> stream(4096);
  EXPECT_LT(JpegEncEncodeRGB888Rows(nullptr, rows.get(), image.data(), image.step(), nullptr, stream.data(), 4096), 0);
  EXPECT_LT(JpegEncEncodeRGB888Rows(context.get(), nullptr, image.data(), image.step(), nullptr, stream.data(), 4096),
            0);
  EXPECT_LT(JpegEncEncodeRGB888Rows(context.get(), rows.get(), nullptr, image.step(), nullptr, stream.data(), 4096), 0);
  EXPECT_LT(JpegEncEncodeRGB888Rows(context.get(), rows.get(), image.data(), image.step(), nullptr, nullptr, 4096), 0);
  EXPECT_LT(JpegEncRowsInit(nullptr), 0);
}

}  // namespace
