// The encoder's context set-up and its 623-byte stream header.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "jpeg_enc_support.h"

namespace rastrum_test {
namespace {

// libjpeg-turbo writes the same DQT, SOF0, DHT and SOS segments for a 4:2:0
// stream with the standard tables; only its APP0 density fields differ.
std::vector<uint8_t> ExpectedHeader(int width, int height, int quality) {
  Image image(width, height, 3);
  // The content does not matter, because only the leading kHeaderLength bytes are kept and they
  // hold no scan data.
  std::vector<uint8_t> header = CompressWithTurbo(image, std::clamp(quality, 1, 100));
  // The clamp gives quality 0 the tables of quality 1 and gives 150 those of 100, matching what
  // FollowTheQualityScaling checks of this encoder.
  header.resize(kHeaderLength);
  const uint8_t density[] = {2, 0, 70, 0, 70};
  // Offset 13 is where the reference's five APP0 density bytes start; replacing them with this
  // encoder's values lets every other header byte compare exactly.
  std::copy(std::begin(density), std::end(density), header.begin() + 13);
  return header;
}

struct HeaderCase {
  int width, height, quality;
};

class JpegEncHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(JpegEncHeader, MatchesTheStandardSegmentsForSizeAndQuality) {
  const HeaderCase c = GetParam();
  EncContext context(c.width, c.height, c.quality);
  ASSERT_TRUE(context.ok());
  const std::vector<uint8_t> stream = EncodeRgb(context.get(), SyntheticImage(c.width, c.height));
  // This keeps the header slice taken below inside the stream.
  ASSERT_GT(stream.size(), kHeaderLength);
  const std::vector<uint8_t> header(stream.begin(), stream.begin() + kHeaderLength);
  EXPECT_EQ(header, ExpectedHeader(c.width, c.height, c.quality));

  // The same context writes the same header whatever the content.
  Image noise(c.width, c.height, 3, 4, 99);
  // Noise of different content must still give the identical header prefix, showing that nothing
  // in the header depends on pixels.
  const std::vector<uint8_t> other = EncodeRgb(context.get(), noise);
  ASSERT_GT(other.size(), kHeaderLength);
  // Only the header prefix is compared; the scan data after it differs between the two images.
  EXPECT_TRUE(std::equal(header.begin(), header.end(), other.begin()));
}

// Qualities 0 and 150 lie outside 1..100 and exercise the clamping, and 17x17 leaves partial MCUs
// on the right and bottom.
INSTANTIATE_TEST_SUITE_P(SizesAndQualities, JpegEncHeader,
                         testing::Values(HeaderCase{16, 16, 0}, HeaderCase{16, 16, 1}, HeaderCase{16, 16, 50},
                                         HeaderCase{17, 17, 90}, HeaderCase{17, 17, 100}, HeaderCase{17, 17, 150},
                                         HeaderCase{800, 480, 0}, HeaderCase{800, 480, 1}, HeaderCase{800, 480, 50},
                                         HeaderCase{800, 480, 90}, HeaderCase{800, 480, 100},
                                         HeaderCase{800, 480, 150}));

// The tables straight from their definition: Annex K at quality 50, all ones
// at 100, and the clamp at 255 for quality 1.
TEST(JpegEncQuantTables, FollowTheQualityScaling) {
  const auto dqt = [](int quality, int table) {
    const std::vector<uint8_t> stream = EncodeRgb(SyntheticImage(16, 16), quality);
    // The luma table starts at 25 and the chroma table 69 bytes later: the 64 luma entries plus
    // the next DQT's marker, length and table-id bytes.
    const size_t start = table == 0 ? 25 : 94;
    return std::vector<uint8_t>(stream.begin() + start, stream.begin() + start + 64);
  };
  const std::vector<uint8_t> luma50 = dqt(50, 0);
  // Entries are stored in zigzag order, hence 16, 11, 12, 14, 12, 10 rather than the first row of
  // the Annex K table.
  EXPECT_EQ(std::vector<uint8_t>(luma50.begin(), luma50.begin() + 6), (std::vector<uint8_t>{16, 11, 12, 14, 12, 10}));
  EXPECT_EQ(luma50[63], 99);
  const std::vector<uint8_t> chroma50 = dqt(50, 1);
  EXPECT_EQ(std::vector<uint8_t>(chroma50.begin(), chroma50.begin() + 4), (std::vector<uint8_t>{17, 18, 18, 24}));
  // At quality 100 the scale factor is 0, so every entry falls to the minimum of 1.
  EXPECT_EQ(dqt(100, 0), std::vector<uint8_t>(64, 1));
  EXPECT_EQ(dqt(150, 1), std::vector<uint8_t>(64, 1));
  const std::vector<uint8_t> luma1 = dqt(1, 0);
  EXPECT_EQ(luma1[0], 255);  // 16 * 5000 / 100 = 800, clamped
  // Quality 0 is treated as quality 1.
  EXPECT_EQ(dqt(0, 0), luma1);
}

TEST(JpegEncInit, RefusesWhatTheStreamCannotCarry) {
  struct Case {
    int width, height, format;
  };
  const Case refused[] = {{16, 16, 0}, {16, 16, 2}, {0, 16, 1},     {16, 0, 1},
                          {-1, 16, 1}, {16, -5, 1}, {65536, 16, 1}, {16, 65536, 1}};
  for (const Case& c : refused) {
    // The handle points at itself, a non-null sentinel, so the check below proves that a refused
    // call leaves the caller's pointer untouched.
    JpegEncContext* handle = reinterpret_cast<JpegEncContext*>(&handle);
    JpegEncContext* const before = handle;
    EXPECT_EQ(JpegEncInit(&handle, c.width, c.height, c.format, 90), -1) << c.width << "x" << c.height;
    EXPECT_EQ(handle, before);
  }
  EXPECT_EQ(JpegEncInit(nullptr, 16, 16, 1, 90), -1);
  // 65535 is the largest value a 16-bit SOF0 dimension field holds, so it is accepted where 65536
  // is refused.
  EncContext widest(65535, 1, 90);
  EXPECT_TRUE(widest.ok());
  // Releasing a null context reports success.
  EXPECT_EQ(JpegEncRelease(nullptr), 0);
}

}  // namespace
}  // namespace rastrum_test
