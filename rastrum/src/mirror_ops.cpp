// In-place mirror exports. Pixels of kStride bytes exchange their first kMoved
// bytes; for 4-byte pixels the fourth byte stays where it is.
#include <algorithm>
#include <cstddef>

#include "image_checks.h"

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

template <int kMoved>
inline void SwapPixels(uint8_t* a, uint8_t* b) {
  std::swap_ranges(a, a + kMoved, b);
}

// Pixel x of row a exchanged with pixel width - 1 - x of row b, for x < count.
template <int kStride, int kMoved>
void SwapReversed(uint8_t* a, uint8_t* b, int32_t width, int32_t count) {
  uint8_t* q = b + static_cast<std::ptrdiff_t>(width - 1) * kStride;
  for (int32_t x = 0; x < count; ++x, a += kStride, q -= kStride) SwapPixels<kMoved>(a, q);
}

template <int kStride, int kMoved>
void SwapRows(uint8_t* a, uint8_t* b, int32_t width) {
  if constexpr (kStride == kMoved) {
    std::swap_ranges(a, a + static_cast<std::ptrdiff_t>(width) * kStride, b);
  } else {
    for (int32_t x = 0; x < width; ++x, a += kStride, b += kStride) SwapPixels<kMoved>(a, b);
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
