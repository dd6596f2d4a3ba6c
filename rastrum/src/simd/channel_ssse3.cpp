// SSSE3 channel kernels: one pshufb per four pixels.
#include <tmmintrin.h>

#include "../channel_kernels.h"
#include "swap_c4_c3_ssse3.h"

namespace rastrum {
namespace {

void SwapC4ToC3RowSsse3(const uint8_t* src, uint8_t* dst, int32_t width, const int32_t order[3]) {
  const __m128i mask = SwapC4ToC3Mask(order);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) SwapC4ToC3Block16(src + 4 * x, dst + 3 * x, mask);
  ChannelAt(SimdLevel::kGeneric).swapC4ToC3Row(src + 4 * x, dst + 3 * x, width - x, order);
}

void C3ToC4RowSsse3(const uint8_t* src, uint8_t* dst, int32_t width) {
  // Four pixels per step; the fourth destination bytes are kept by blending.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t x = 0;
  // 16 bytes are read for 12 used, so stop while 4 source bytes remain beyond.
  for (; x + 6 <= width; x += 4) {
    const __m128i pixels = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x)), spread);
    __m128i* out = reinterpret_cast<__m128i*>(dst + 4 * x);
    const __m128i old = _mm_loadu_si128(out);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(old, keep), pixels));
  }
  ChannelAt(SimdLevel::kGeneric).c3ToC4Row(src + 3 * x, dst + 4 * x, width - x);
}

void SwapOuter888RowSsse3(uint8_t* row, int32_t width) {
  const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int32_t x = 0;
  // Five pixels per 16 bytes; byte 15 belongs to the next pixel and stays put.
  for (; x + 6 <= width; x += 5) {
    __m128i* p = reinterpret_cast<__m128i*>(row + 3 * x);
    _mm_storeu_si128(p, _mm_shuffle_epi8(_mm_loadu_si128(p), swap));
  }
  ChannelAt(SimdLevel::kGeneric).swapOuter888Row(row + 3 * x, width - x);
}

}  // namespace

void UpgradeChannelSsse3(ChannelKernels& table) {
  table.swapC4ToC3Row = SwapC4ToC3RowSsse3;
  table.c3ToC4Row = C3ToC4RowSsse3;
  table.swapOuter888Row = SwapOuter888RowSsse3;
}

}  // namespace rastrum
