#include "engine/desktop_damage.h"

#include <gtest/gtest.h>

#include <vector>

#include "real_codec_fixture.h"

namespace vexa::test {
namespace {

constexpr int32_t kWidth = 24, kHeight = 40;
// Rows are padded past their pixels, as the mirror file's may be.
constexpr int32_t kStride = 4 * kWidth + 12;

class DesktopDamageTest : public RealCodecTest {
 protected:
  DesktopDamageTest() : desktop(static_cast<size_t>(kStride) * kHeight) {
    for (size_t i = 0; i < desktop.size(); ++i) desktop[i] = static_cast<uint8_t>(i * 7 + i / 97);
  }
  bool Update() { return damage.Update(desktop.data(), kWidth, kHeight, kStride); }
  uint8_t& Byte(int32_t x, int32_t y, int32_t channel) {
    return desktop[static_cast<size_t>(y) * kStride + 4 * static_cast<size_t>(x) + channel];
  }
  std::vector<int32_t> ChangedRows() const {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < kHeight; ++y)
      if (damage.Changed(y, 1)) rows.push_back(y);
    return rows;
  }
  // Every row differs, as on a video.
  void ChangeAll() {
    for (int32_t y = 0; y < kHeight; ++y) Byte(kWidth / 2, y, 1) ^= 0x5A;
  }

  DesktopDamage damage{library.Api()};
  std::vector<uint8_t> desktop;
};

TEST_F(DesktopDamageTest, FlagsExactlyTheRowsThatChangedSinceTheLastDesktop) {
  EXPECT_FALSE(Update()) << "nothing kept to compare with";
  ASSERT_TRUE(Update());
  EXPECT_TRUE(ChangedRows().empty());
  Byte(0, 0, 0) ^= 1;
  Byte(kWidth - 1, kHeight - 1, 3) ^= 1;
  for (int32_t y = 17; y < 20; ++y) Byte(9, y, 2) ^= 0x80;
  desktop[kStride * 5 + 4 * kWidth] ^= 0xFF;  // padding, no pixel
  ASSERT_TRUE(Update());
  EXPECT_EQ(ChangedRows(), (std::vector<int32_t>{0, 17, 18, 19, kHeight - 1}));
  EXPECT_TRUE(damage.Changed(10, 8));
  EXPECT_FALSE(damage.Changed(1, 16));
  ASSERT_TRUE(Update());
  EXPECT_TRUE(ChangedRows().empty()) << "the changed rows were kept";
  Byte(3, 30, 1) ^= 1;
  ASSERT_TRUE(Update());
  EXPECT_EQ(ChangedRows(), (std::vector<int32_t>{30}));
}

TEST_F(DesktopDamageTest, ADesktopOfAnotherSizeHasEveryRowChanged) {
  ASSERT_FALSE(Update());
  ASSERT_TRUE(Update());
  EXPECT_FALSE(damage.Update(desktop.data(), kWidth - 1, kHeight, kStride));
  EXPECT_FALSE(damage.Update(desktop.data(), kWidth, kHeight, kStride)) << "the other size is the one kept";
  EXPECT_TRUE(Update());
}

TEST_F(DesktopDamageTest, ADesktopNewThroughoutIsTrackedAgainSoonAfterItStopsChanging) {
  ASSERT_FALSE(Update());
  ASSERT_TRUE(Update());
  for (int frame = 0; frame < 100; ++frame) {
    ChangeAll();
    EXPECT_FALSE(Update()) << frame;
  }
  // Still from here on: within about a second of frames the desktop is kept
  // again and told against the last one, not a stale one.
  int frames = 0;
  while (!Update()) ASSERT_LE(++frames, 40);
  EXPECT_TRUE(ChangedRows().empty());
  Byte(1, 2, 0) ^= 1;
  ASSERT_TRUE(Update());
  EXPECT_EQ(ChangedRows(), (std::vector<int32_t>{2}));
}

// However much of it still changes, a desktop that is no longer new
// throughout is tracked again within about a second, each changed row told
// against the frame before rather than one from the new-throughout spell.
TEST_F(DesktopDamageTest, ADesktopThatStopsBeingNewThroughoutIsToldAgainstTheFrameBefore) {
  const std::vector<std::vector<int32_t>> stillChanging = {
      {}, {2}, {5}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {kHeight - 1}};
  for (const std::vector<int32_t>& rows : stillChanging) {
    damage.Clear();
    ASSERT_FALSE(Update());
    for (int frame = 0; frame < 50; ++frame) {
      ChangeAll();
      ASSERT_FALSE(Update());
    }
    int frames = 0;
    bool tracked = false;
    while (!tracked) {
      ASSERT_LE(++frames, 40) << rows.size();
      for (int32_t y : rows) Byte(frames % kWidth, y, 0) ^= 0x11;
      tracked = Update();
    }
    EXPECT_EQ(ChangedRows(), rows);
  }
}

TEST_F(DesktopDamageTest, WithoutTheCodecsDigestsEveryRowIsTakenAsChanged) {
  const CodecApi withoutDigests{};
  DesktopDamage untracked{withoutDigests};
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(untracked.Update(desktop.data(), kWidth, kHeight, kStride));
}

TEST_F(DesktopDamageTest, ClearForgetsTheDesktop) {
  ASSERT_FALSE(Update());
  ASSERT_TRUE(Update());
  damage.Clear();
  EXPECT_FALSE(Update());
}

}  // namespace
}  // namespace vexa::test
