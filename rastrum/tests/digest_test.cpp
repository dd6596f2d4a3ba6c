#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "rastrum.h"
#include "simd_levels.h"
#include "test_images.h"

using rastrum_test::AtLevel;
using rastrum_test::Image;
using rastrum_test::Placed;

namespace {

constexpr int kWords = RASTRUM_ROW_DIGEST_WORDS;

std::vector<uint32_t> RandomKey(int width, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> key(RASTRUM_ROW_DIGEST_KEY_WORDS(width));
  for (uint32_t& word : key) word = random();
  return key;
}

std::vector<uint64_t> Digests(const uint8_t* src, int step, int width, int height, const std::vector<uint32_t>& key) {
  std::vector<uint64_t> digests(static_cast<size_t>(height) * kWords);
  EXPECT_EQ(DigestRowsC4(src, step, width, height, key.data(), digests.data()), 0);
  return digests;
}

std::vector<uint64_t> Digests(const Image& image, const std::vector<uint32_t>& key) {
  return Digests(image.data(), image.step(), image.width(), image.height(), key);
}

// The definition worked by hand for a row of two pixels: lane 0 multiplies
// them, each plus its key word; the lanes past the width multiply key words
// alone; the second half does the same with the key four words on.
TEST(DigestRowsC4, IsNhOfThePixelPairsWithTheKeyAndTheKeyShifted) {
  const uint32_t pixels[2] = {0xFFFFFFF0u, 0x12345678u};
  std::vector<uint32_t> key(RASTRUM_ROW_DIGEST_KEY_WORDS(2));
  for (size_t i = 0; i < key.size(); ++i) key[i] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
  const auto product = [](uint32_t a, uint32_t b) { return uint64_t{a} * b; };
  const std::vector<uint64_t> digest = Digests(reinterpret_cast<const uint8_t*>(pixels), 8, 2, 1, key);
  EXPECT_EQ(digest[0], product(pixels[0] + key[0], pixels[1] + key[1]));
  EXPECT_EQ(digest[8], product(pixels[0] + key[4], pixels[1] + key[5]));
  for (int lane = 1; lane < 8; ++lane) {
    EXPECT_EQ(digest[lane], product(key[2 * lane], key[2 * lane + 1])) << lane;
    EXPECT_EQ(digest[8 + lane], product(key[2 * lane + 4], key[2 * lane + 5])) << lane;
  }
}

// Widths around the vector steps and their masked tails, heights around the
// groups of rows digested side by side, rows at every alignment a kernel
// meets: every level gives the generic digests.
TEST(DigestRowsC4, EveryLevelGivesTheGenericDigests) {
  for (int width : {1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 63, 100, 211})
    for (int height : {1, 7, 8, 19}) {
      const Image image(width, height, 4, 5, static_cast<uint32_t>(width * 31 + height));
      const auto key = RandomKey(width, 7);
      std::vector<uint64_t> want;
      AtLevel("generic", [&] { want = Digests(image, key); });
      for (const char* level : {"sse2", "ssse3", "avx2", "avx512"})
        AtLevel(level,
                [&] { EXPECT_EQ(Digests(image, key), want) << level << " width " << width << " height " << height; });
    }
  constexpr int kWidth = 45;
  const auto key = RandomKey(kWidth, 3);
  for (int offset = 0; offset < 64; offset += 4) {
    const Placed row(4 * kWidth, offset, 11);
    std::vector<uint64_t> want;
    AtLevel("generic", [&] { want = Digests(row.data(), 4 * kWidth, kWidth, 1, key); });
    EXPECT_EQ(Digests(row.data(), 4 * kWidth, kWidth, 1, key), want) << "offset " << offset;
  }
}

// Any one byte changed anywhere in a row changes that row's digest and no
// other's; bytes past the width change nothing. Rows 5 and 9 lie inside and
// past the groups of rows the vector kernels digest side by side.
TEST(DigestRowsC4, ARowsDigestChangesWithAnyOfItsBytesAlone) {
  constexpr int kWidth = 37, kHeight = 10;
  const auto key = RandomKey(kWidth, 5);
  const auto rowOf = [](const std::vector<uint64_t>& digests, int row) {
    return std::vector<uint64_t>(digests.begin() + row * kWords, digests.begin() + (row + 1) * kWords);
  };
  for (const char* level : {"generic", "avx2", "avx512"})
    AtLevel(level, [&] {
      Image image(kWidth, kHeight, 4, 9, 2);
      const std::vector<uint64_t> before = Digests(image, key);
      for (const int row : {5, 9}) {
        for (int x = 0; x < 4 * kWidth; ++x)
          for (const uint8_t flip : {uint8_t{1}, uint8_t{0x80}, uint8_t{0xFF}}) {
            image.at(0, row)[x] ^= flip;
            const std::vector<uint64_t> after = Digests(image, key);
            image.at(0, row)[x] ^= flip;
            for (int other = 0; other < kHeight; ++other)
              if (other == row)
                ASSERT_NE(rowOf(after, row), rowOf(before, row))
                    << level << " row " << row << " byte " << x << " flip " << int{flip};
              else
                ASSERT_EQ(rowOf(after, other), rowOf(before, other)) << level << " row " << row << " other " << other;
          }
        image.at(kWidth, row)[0] ^= 0xFF;  // padding
        EXPECT_EQ(Digests(image, key), before) << level << " row " << row;
      }
    });
}

TEST(DigestRowsC4, EqualRowsGetEqualDigestsAndAnotherKeyOthers) {
  constexpr int kWidth = 50;
  Image image(kWidth, 4, 4, 3, 8);
  std::copy(image.at(0, 0), image.at(kWidth, 0), image.at(0, 3));
  const auto key = RandomKey(kWidth, 1);
  const std::vector<uint64_t> digests = Digests(image, key);
  EXPECT_TRUE(std::equal(digests.begin(), digests.begin() + kWords, digests.begin() + 3 * kWords));
  EXPECT_FALSE(std::equal(digests.begin(), digests.begin() + kWords, digests.begin() + kWords));
  EXPECT_NE(Digests(image, RandomKey(kWidth, 2)), digests);
}

TEST(DigestRowsC4, RejectsBadArguments) {
  const Image image(8, 2, 4);
  const auto key = RandomKey(8, 1);
  std::vector<uint64_t> digests(2 * kWords);
  const uint8_t* src = image.data();
  EXPECT_EQ(DigestRowsC4(nullptr, 32, 8, 2, key.data(), digests.data()), RASTRUM_ERR_NULL);
  EXPECT_EQ(DigestRowsC4(src, 32, 8, 2, nullptr, digests.data()), RASTRUM_ERR_NULL);
  EXPECT_EQ(DigestRowsC4(src, 32, 8, 2, key.data(), nullptr), RASTRUM_ERR_NULL);
  EXPECT_EQ(DigestRowsC4(src, 0, 8, 2, key.data(), digests.data()), RASTRUM_ERR_STEP);
  EXPECT_EQ(DigestRowsC4(src, 32, 0, 2, key.data(), digests.data()), RASTRUM_ERR_SIZE);
  EXPECT_EQ(DigestRowsC4(src, 32, 8, 0, key.data(), digests.data()), RASTRUM_ERR_SIZE);
}

}  // namespace
