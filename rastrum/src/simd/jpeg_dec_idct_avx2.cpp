// AVX2 inverse DCT: the float AAN transform on all eight lanes per vector,
// one 8×8 transpose between the passes.
#include <immintrin.h>

#include "../jpeg_dec_aan.h"
#include "../jpeg_dec_idct.h"

namespace rastrum {
namespace {

struct F8 {
  __m256 v;
};
inline F8 operator+(F8 a, F8 b) { return {_mm256_add_ps(a.v, b.v)}; }
inline F8 operator-(F8 a, F8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline F8 operator*(F8 a, float s) { return {_mm256_mul_ps(a.v, _mm256_set1_ps(s))}; }

template <bool kLow>
inline void Aan(F8* v) {
  if constexpr (kLow)
    InverseAan8Low(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  else
    InverseAan8(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

inline void Transpose8(F8* r) {
  __m256 t[8], s[8];
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = _mm256_unpacklo_ps(r[2 * i].v, r[2 * i + 1].v);
    t[2 * i + 1] = _mm256_unpackhi_ps(r[2 * i].v, r[2 * i + 1].v);
  }
  for (int i = 0; i < 2; ++i) {
    s[4 * i + 0] = _mm256_shuffle_ps(t[4 * i], t[4 * i + 2], _MM_SHUFFLE(1, 0, 1, 0));
    s[4 * i + 1] = _mm256_shuffle_ps(t[4 * i], t[4 * i + 2], _MM_SHUFFLE(3, 2, 3, 2));
    s[4 * i + 2] = _mm256_shuffle_ps(t[4 * i + 1], t[4 * i + 3], _MM_SHUFFLE(1, 0, 1, 0));
    s[4 * i + 3] = _mm256_shuffle_ps(t[4 * i + 1], t[4 * i + 3], _MM_SHUFFLE(3, 2, 3, 2));
  }
  for (int i = 0; i < 4; ++i) {
    r[i].v = _mm256_permute2f128_ps(s[i], s[i + 4], 0x20);
    r[i + 4].v = _mm256_permute2f128_ps(s[i], s[i + 4], 0x31);
  }
}

// Two rows as sixteen 16-bit samples before the level shift, in row order.
inline __m256i PackRows(F8 a, F8 b) {
  const __m256i words = _mm256_packs_epi32(_mm256_cvtps_epi32(a.v), _mm256_cvtps_epi32(b.v));
  return _mm256_adds_epi16(_mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0)), _mm256_set1_epi16(128));
}

// kLow: rows 4..7 and, after the transpose, rows 4..7 again are zero.
template <bool kLow>
void Idct8x8Avx2(int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step) {
  F8 v[8];  // row u of the block: horizontal frequency u, lanes the vertical frequencies
  for (int u = 0; u < (kLow ? 4 : 8); ++u) {
    __m128i* row = reinterpret_cast<__m128i*>(coefficients + u * 8);
    const __m128i c = _mm_loadu_si128(row);
    _mm_storeu_si128(row, _mm_setzero_si128());
    v[u].v = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(c)), _mm256_loadu_ps(dequant + u * 8));
  }
  if constexpr (kLow)
    for (int u = 4; u < 8; ++u) v[u].v = _mm256_setzero_ps();
  Aan<kLow>(v);
  Transpose8(v);
  Aan<kLow>(v);
  for (int row = 0; row < 8; row += 4) {
    // Bytes 0..7 row, 8..15 row + 2, 16..23 row + 1, 24..31 row + 3.
    const __m256i bytes = _mm256_packus_epi16(PackRows(v[row], v[row + 1]), PackRows(v[row + 2], v[row + 3]));
    const __m128i first = _mm256_castsi256_si128(bytes), second = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + row * step), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (row + 1) * step), second);
    _mm_storeh_pd(reinterpret_cast<double*>(dst + (row + 2) * step), _mm_castsi128_pd(first));
    _mm_storeh_pd(reinterpret_cast<double*>(dst + (row + 3) * step), _mm_castsi128_pd(second));
  }
}

}  // namespace

void UpgradeDecAvx2(DecKernels& table) {
  table.idct8x8 = Idct8x8Avx2<false>;
  table.idct8x8Low = Idct8x8Avx2<true>;
}

}  // namespace rastrum
