// The 16-pixel SSSE3 step of SwapC4ToC3, shared by the SSSE3, AVX2 and AVX-512
// files. Each includer compiles its own copy with its own ISA flags, so the
// functions have internal linkage: the linker must never pick one file's copy
// for another (an AVX2-encoded copy in the SSSE3 kernel faults without AVX).
#pragma once

#include <tmmintrin.h>

#include <cstdint>

namespace rastrum {
namespace {

// Picks bytes order[0..2] of each of four 4-byte pixels into 12 packed bytes.
inline __m128i SwapC4ToC3Mask(const int32_t order[3]) {
  alignas(16) int8_t bytes[16];
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 3; ++k) bytes[3 * p + k] = static_cast<int8_t>(4 * p + order[k]);
  for (int i = 12; i < 16; ++i) bytes[i] = -1;
  return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// 64 source bytes to 48 destination bytes, nothing written beyond them.
inline void SwapC4ToC3Block16(const uint8_t* src, uint8_t* dst, __m128i mask) {
  const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), mask);
  const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)), mask);
  const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32)), mask);
  const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48)), mask);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(a, _mm_slli_si128(b, 12)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
}

}  // namespace
}  // namespace rastrum
