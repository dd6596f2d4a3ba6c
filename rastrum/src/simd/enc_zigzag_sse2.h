// Zig-zag reordering of a quantised block with its nonzero mask, for the
// levels without a 16-bit permute (compiled with at least SSE2).
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "../enc_kernels.h"
#include "../jpeg_enc_tables.h"

namespace rastrum {

inline uint64_t ZigzagWithMask(const int16_t natural[kBlockSize], int16_t zigzag[kBlockSize]) {
  for (int k = 0; k < kBlockSize; ++k) zigzag[k] = natural[kZigzagToNatural[k]];
  const __m128i zero = _mm_setzero_si128();
  uint64_t nonzero = 0;
  for (int k = 0; k < kBlockSize; k += 16) {
    const __m128i a = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(zigzag + k)), zero);
    const __m128i b = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(zigzag + k + 8)), zero);
    nonzero |= static_cast<uint64_t>(~_mm_movemask_epi8(_mm_packs_epi16(a, b)) & 0xFFFF) << k;
  }
  return nonzero;
}

}  // namespace rastrum
