// In-place mirror exports. Pixels of kStride bytes exchange their first kMoved
// bytes; for 4-byte pixels the fourth byte stays where it is.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "image_checks.h"
#include "pixel_words.h"

using namespace rastrum;

namespace {

enum class MirrorAxis { kVertical, kHorizontal, kBoth };

// The mode is taken modulo 4 into 0..3 for negative values too; 3 acts as 0.
MirrorAxis AxisOfMode(int32_t mode) {
  switch (((mode % 4) + 4) % 4) {
    case 1:
      return MirrorAxis::kHorizontal;
    case 2:
      return MirrorAxis::kBoth;
    default:
      return MirrorAxis::kVertical;
  }
}

// Pixels a and b (distinct) exchange their first kMoved bytes; a 4-byte
// pixel goes as one word, which is faster than moving its 3 bytes.
template <int kStride, int kMoved>
inline void SwapPixels(uint8_t* a, uint8_t* b) {
  if constexpr (kStride == kMoved) {
    uint8_t held[kMoved];
    std::memcpy(held, a, kMoved);
    std::memcpy(a, b, kMoved);
    std::memcpy(b, held, kMoved);
  } else {
    static_assert(kStride == 4 && kMoved == 3);
    uint32_t wa, wb;
    std::memcpy(&wa, a, 4);
    std::memcpy(&wb, b, 4);
    const uint32_t na = BlendFourthBytes(wb, wa), nb = BlendFourthBytes(wa, wb);
    std::memcpy(a, &na, 4);
    std::memcpy(b, &nb, 4);
  }
}

// Pixel x of row a exchanged with pixel width - 1 - x of row b, for x < count.
template <int kStride, int kMoved>
void SwapReversed(uint8_t* a, uint8_t* b, int32_t width, int32_t count) {
  uint8_t* q = b + static_cast<std::ptrdiff_t>(width - 1) * kStride;
  for (int32_t x = 0; x < count; ++x, a += kStride, q -= kStride) SwapPixels<kStride, kMoved>(a, q);
}

// Rows a and b exchanged, whole rows a block at a time through a buffer, or
// with fourth bytes kept, two pixels per word.
template <int kStride, int kMoved>
void SwapRows(uint8_t* a, uint8_t* b, int32_t width) {
  if constexpr (kStride == kMoved) {
    uint8_t buffer[512];
    for (size_t n = kStride * static_cast<size_t>(width); n > 0;) {
      const size_t k = std::min(n, sizeof buffer);
      std::memcpy(buffer, a, k);
      std::memcpy(a, b, k);
      std::memcpy(b, buffer, k);
      a += k, b += k, n -= k;
    }
  } else {
    static_assert(kStride == 4 && kMoved == 3);
    int32_t x = 0;
    for (; x + 2 <= width; x += 2) {
      const uint64_t wa = LoadWord(a + 4 * x), wb = LoadWord(b + 4 * x);
      StoreWord(a + 4 * x, BlendFourthBytes(wb, wa));
      StoreWord(b + 4 * x, BlendFourthBytes(wa, wb));
    }
    if (x < width) SwapPixels<kStride, kMoved>(a + 4 * x, b + 4 * x);
  }
}

template <int kStride, int kMoved>
int32_t Mirror(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t mode) {
  const MirrorAxis axis = AxisOfMode(mode);
  const int32_t minWidth = axis == MirrorAxis::kVertical ? 1 : 2;
  const int32_t minHeight = axis == MirrorAxis::kHorizontal ? 1 : 2;
  if (int32_t status = CheckImageArgs({image}, {step}, width, height, minWidth, minHeight)) return status;
  switch (axis) {
    case MirrorAxis::kVertical:
      for (int32_t y = 0; y < height / 2; ++y)
        SwapRows<kStride, kMoved>(Row(image, step, y), Row(image, step, height - 1 - y), width);
      break;
    case MirrorAxis::kHorizontal:
      for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = Row(image, step, y);
        SwapReversed<kStride, kMoved>(row, row, width, width / 2);
      }
      break;
    case MirrorAxis::kBoth:
      for (int32_t y = 0; y < height / 2; ++y)
        SwapReversed<kStride, kMoved>(Row(image, step, y), Row(image, step, height - 1 - y), width, width);
      // An odd middle row is its own partner and only reverses.
      if (height % 2 != 0) {
        uint8_t* row = Row(image, step, height / 2);
        SwapReversed<kStride, kMoved>(row, row, width, width / 2);
      }
      break;
  }
  return RASTRUM_OK;
}

}  // namespace

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL MirrorRGB888(uint8_t* image, int32_t step, int32_t width, int32_t height,
                                              int32_t mode) {
  return Mirror<3, 3>(image, step, width, height, mode);
}

RASTRUM_API int32_t RASTRUM_CALL MirrorRGB32(uint8_t* image, int32_t step, int32_t width, int32_t height,
                                             int32_t mode) {
  return Mirror<4, 3>(image, step, width, height, mode);
}

}  // extern "C"
