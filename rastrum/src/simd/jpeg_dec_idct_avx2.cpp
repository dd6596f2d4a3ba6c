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

// Named values rather than arrays, so that all of it stays in registers.
inline void Transpose8(F8& r0, F8& r1, F8& r2, F8& r3, F8& r4, F8& r5, F8& r6, F8& r7) {
  const __m256 t0 = _mm256_unpacklo_ps(r0.v, r1.v), t1 = _mm256_unpackhi_ps(r0.v, r1.v);
  const __m256 t2 = _mm256_unpacklo_ps(r2.v, r3.v), t3 = _mm256_unpackhi_ps(r2.v, r3.v);
  const __m256 t4 = _mm256_unpacklo_ps(r4.v, r5.v), t5 = _mm256_unpackhi_ps(r4.v, r5.v);
  const __m256 t6 = _mm256_unpacklo_ps(r6.v, r7.v), t7 = _mm256_unpackhi_ps(r6.v, r7.v);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  r0.v = _mm256_permute2f128_ps(s0, s4, 0x20);
  r1.v = _mm256_permute2f128_ps(s1, s5, 0x20);
  r2.v = _mm256_permute2f128_ps(s2, s6, 0x20);
  r3.v = _mm256_permute2f128_ps(s3, s7, 0x20);
  r4.v = _mm256_permute2f128_ps(s0, s4, 0x31);
  r5.v = _mm256_permute2f128_ps(s1, s5, 0x31);
  r6.v = _mm256_permute2f128_ps(s2, s6, 0x31);
  r7.v = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// Two rows as sixteen 16-bit samples after the level shift, in row order.
inline __m256i PackRows(F8 a, F8 b) {
  const __m256i words = _mm256_packs_epi32(_mm256_cvtps_epi32(a.v), _mm256_cvtps_epi32(b.v));
  return _mm256_adds_epi16(_mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0)), _mm256_set1_epi16(128));
}

// Rows row..row + 3 of the output.
inline void StoreFourRows(F8 a, F8 b, F8 c, F8 d, uint8_t* dst, int32_t step) {
  // Bytes 0..7 row a, 8..15 row c, 16..23 row b, 24..31 row d.
  const __m256i bytes = _mm256_packus_epi16(PackRows(a, b), PackRows(c, d));
  const __m128i first = _mm256_castsi256_si128(bytes), second = _mm256_extracti128_si256(bytes, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), first);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + step), second);
  _mm_storeh_pd(reinterpret_cast<double*>(dst + 2 * step), _mm_castsi128_pd(first));
  _mm_storeh_pd(reinterpret_cast<double*>(dst + 3 * step), _mm_castsi128_pd(second));
}

// Row u of the block (horizontal frequency u, lanes the vertical
// frequencies), dequantised; the row is cleared for the next block.
inline F8 LoadRow(int16_t* coefficients, const float* dequant, int u) {
  __m128i* row = reinterpret_cast<__m128i*>(coefficients + u * 8);
  const __m128i c = _mm_loadu_si128(row);
  _mm_storeu_si128(row, _mm_setzero_si128());
  return {_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(c)), _mm256_loadu_ps(dequant + u * 8))};
}

// kLow: rows 4..7 are zero, and after the transpose rows 4..7 again.
template <bool kLow>
void Idct8x8Avx2(int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step) {
  const F8 zero{_mm256_setzero_ps()};
  F8 v0 = LoadRow(coefficients, dequant, 0), v1 = LoadRow(coefficients, dequant, 1);
  F8 v2 = LoadRow(coefficients, dequant, 2), v3 = LoadRow(coefficients, dequant, 3);
  F8 v4 = kLow ? zero : LoadRow(coefficients, dequant, 4), v5 = kLow ? zero : LoadRow(coefficients, dequant, 5);
  F8 v6 = kLow ? zero : LoadRow(coefficients, dequant, 6), v7 = kLow ? zero : LoadRow(coefficients, dequant, 7);
  InverseAan8Of<kLow>(v0, v1, v2, v3, v4, v5, v6, v7);
  Transpose8(v0, v1, v2, v3, v4, v5, v6, v7);
  InverseAan8Of<kLow>(v0, v1, v2, v3, v4, v5, v6, v7);
  StoreFourRows(v0, v1, v2, v3, dst, step);
  StoreFourRows(v4, v5, v6, v7, dst + 4 * step, step);
}

}  // namespace

void UpgradeDecAvx2(DecKernels& table) {
  table.idct8x8 = Idct8x8Avx2<false>;
  table.idct8x8Low = Idct8x8Avx2<true>;
}

}  // namespace rastrum
