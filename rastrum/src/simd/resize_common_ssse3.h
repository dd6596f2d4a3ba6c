// Steps of the resize kernels shared by the SSSE3 and AVX2 files (both are
// compiled with at least SSSE3), with internal linkage for the reason given
// in resize_common_sse2.h.
#pragma once

#include <tmmintrin.h>

#include <cstdint>
#include <cstring>

#include "../resize_kernels.h"
#include "resize_common_sse2.h"

namespace rastrum {
namespace {

// Reorders the samples of two neighbouring source pixels into (channel of the
// first, the same channel of the second) word pairs in lanes c = 0..3, so one
// pmaddwd weights both taps of every channel. Lanes 0..2 take channels
// order[0..2] (kC4ToC3 permutes them), lane 3 the fourth channel.
template <ColumnLayout kLayout>
inline __m128i ColumnPairMask(const int32_t order[3]) {
  constexpr int kIn = SourceSamples(kLayout);
  alignas(16) int8_t bytes[16];
  for (int c = 0; c < 4; ++c)
    for (int tap = 0; tap < 2; ++tap) {
      const int channel = c < 3 ? order[c] : 3;
      const int word = channel < kIn ? tap * kIn + channel : 0;
      bytes[4 * c + 2 * tap] = static_cast<int8_t>(2 * word);
      bytes[4 * c + 2 * tap + 1] = static_cast<int8_t>(2 * word + 1);
    }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Stores four pixels given as 16 bytes, pixel p's lane c at byte 4p + c.
template <ColumnLayout kLayout>
inline void StoreFourPixels(__m128i bytes, uint8_t* dst) {
  if constexpr (kLayout == ColumnLayout::kC1) {
    const __m128i pick = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const int32_t packed = _mm_cvtsi128_si32(_mm_shuffle_epi8(bytes, pick));
    std::memcpy(dst, &packed, sizeof packed);
  } else if constexpr (DestinationBytes(kLayout) == 3) {
    const __m128i pick = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i packed = _mm_shuffle_epi8(bytes, pick);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), packed);
    const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
    std::memcpy(dst + 8, &last, sizeof last);
  } else {
    // Bytes 0..2 written, the fourth byte of every pixel kept.
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    __m128i* out = reinterpret_cast<__m128i*>(dst);
    const __m128i old = _mm_loadu_si128(out);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(old, keep), _mm_andnot_si128(keep, bytes)));
  }
}

}  // namespace
}  // namespace rastrum
