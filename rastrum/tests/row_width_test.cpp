#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

#include "rastrum.h"

namespace {

// A row of this many 4-byte pixels is past what 32-bit byte offsets address.
constexpr int32_t kTooWide = 0x30000000;

struct WideRowCase {
  const char* name;
  // Calls the primitive on src and dst, one row kTooWide pixels wide.
  std::function<int32_t(const uint8_t* src, uint8_t* dst)> call;
};

// With one row any step passes, so only the width stops these calls, and it
// must stop them before a byte is touched: the buffers are far smaller than
// the width says.
TEST(RowWidth, TooWideRowIsRefusedBeforeAnythingIsWritten) {
  static constexpr int32_t kOrder[3] = {2, 1, 0};
  const WideRowCase cases[] = {
      {"SwapC4ToC3", [](const uint8_t* s, uint8_t* d) { return SwapC4ToC3(s, 1, d, 1, kTooWide, 1, kOrder); }},
      {"RGB888ToRGB32", [](const uint8_t* s, uint8_t* d) { return RGB888ToRGB32(s, 1, d, 1, kTooWide, 1); }},
      {"BGR888ToRGB888", [](const uint8_t*, uint8_t* d) { return BGR888ToRGB888(d, 1, kTooWide, 1); }},
      {"FastCopyRGB32", [](const uint8_t* s, uint8_t* d) { return FastCopyRGB32(s, 1, d, 1, kTooWide, 1); }},
      {"FastSetC4", [](const uint8_t*, uint8_t* d) { return FastSetC4(1, 2, 3, 4, d, 1, kTooWide, 1); }},
      {"MirrorRGB32", [](const uint8_t*, uint8_t* d) { return MirrorRGB32(d, 1, kTooWide, 1, 1); }},
      {"RGB888ToYCbCr444PlanarJPEG",
       [](const uint8_t* s, uint8_t* d) { return RGB888ToYCbCr444PlanarJPEG(s, 1, d, d + 1, d + 2, 1, kTooWide, 1); }},
      {"YCbCr422InterleavedToPlanar",
       [](const uint8_t* s, uint8_t* d) {
         return YCbCr422InterleavedToPlanar(s, 1, d, 1, d + 1, 1, d + 2, 1, kTooWide, 1);
       }},
  };
  std::array<uint8_t, 64> src{}, dst{};
  for (size_t i = 0; i < dst.size(); ++i) dst[i] = static_cast<uint8_t>(i * 7 + 1);
  const auto before = dst;
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(src.data(), dst.data()), -6) << c.name;
    EXPECT_EQ(dst, before) << c.name;
  }
}

}  // namespace
