// AVX-512 inverse DCT of two blocks at once: the float AAN transform of the
// AVX2 kernel, step for step, with one block in each 256-bit half of a
// vector, so each block's samples are those the AVX2 kernel gives.
#include "avx512_intrinsics.h"

#include "../jpeg_dec_aan.h"
#include "../jpeg_dec_idct.h"

namespace rastrum {
namespace {

struct F16 {
  __m512 v;
};
inline F16 operator+(F16 a, F16 b) { return {_mm512_add_ps(a.v, b.v)}; }
inline F16 operator-(F16 a, F16 b) { return {_mm512_sub_ps(a.v, b.v)}; }
inline F16 operator*(F16 a, float s) { return {_mm512_mul_ps(a.v, _mm512_set1_ps(s))}; }

// The 8×8 transpose in each half. Within 128-bit lanes as at AVX2; the last
// step, across lanes, interleaves the lanes of two vectors half by half.
inline void Transpose8(F16& r0, F16& r1, F16& r2, F16& r3, F16& r4, F16& r5, F16& r6, F16& r7) {
  const __m512 t0 = _mm512_unpacklo_ps(r0.v, r1.v), t1 = _mm512_unpackhi_ps(r0.v, r1.v);
  const __m512 t2 = _mm512_unpacklo_ps(r2.v, r3.v), t3 = _mm512_unpackhi_ps(r2.v, r3.v);
  const __m512 t4 = _mm512_unpacklo_ps(r4.v, r5.v), t5 = _mm512_unpackhi_ps(r4.v, r5.v);
  const __m512 t6 = _mm512_unpacklo_ps(r6.v, r7.v), t7 = _mm512_unpackhi_ps(r6.v, r7.v);
  const __m512 s0 = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m512 s1 = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m512 s2 = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m512 s3 = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m512 s4 = _mm512_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m512 s5 = _mm512_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m512 s6 = _mm512_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m512 s7 = _mm512_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  // Lanes 0 and 2 of the first vector with lanes 0 and 2 of the second, and
  // lanes 1 and 3 likewise.
  const __m512i even = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
  const __m512i odd = _mm512_setr_epi32(4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
  r0.v = _mm512_permutex2var_ps(s0, even, s4);
  r1.v = _mm512_permutex2var_ps(s1, even, s5);
  r2.v = _mm512_permutex2var_ps(s2, even, s6);
  r3.v = _mm512_permutex2var_ps(s3, even, s7);
  r4.v = _mm512_permutex2var_ps(s0, odd, s4);
  r5.v = _mm512_permutex2var_ps(s1, odd, s5);
  r6.v = _mm512_permutex2var_ps(s2, odd, s6);
  r7.v = _mm512_permutex2var_ps(s3, odd, s7);
}

// Two rows of both blocks as 16-bit samples after the level shift; each
// 128-bit lane holds four samples of the first row, then four of the second.
inline __m512i PackRows(F16 a, F16 b) {
  const __m512i words = _mm512_packs_epi32(_mm512_cvtps_epi32(a.v), _mm512_cvtps_epi32(b.v));
  return _mm512_adds_epi16(words, _mm512_set1_epi16(128));
}

// Rows row..row + 3 of both outputs.
inline void StoreFourRows(F16 a, F16 b, F16 c, F16 d, uint8_t* dstA, int32_t stepA, uint8_t* dstB, int32_t stepB) {
  // Per lane, four bytes each of rows a, b, c, d; gathered into each row's
  // eight bytes, rows a to d of the first block and then of the second.
  const __m512i bytes = _mm512_packus_epi16(PackRows(a, b), PackRows(c, d));
  const __m512i rows =
      _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15), bytes);
  const auto store = [](uint8_t* dst, int32_t step, __m128i first, __m128i second) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), first);
    _mm_storeh_pd(reinterpret_cast<double*>(dst + step), _mm_castsi128_pd(first));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * step), second);
    _mm_storeh_pd(reinterpret_cast<double*>(dst + 3 * step), _mm_castsi128_pd(second));
  };
  store(dstA, stepA, _mm512_castsi512_si128(rows), _mm512_extracti32x4_epi32(rows, 1));
  store(dstB, stepB, _mm512_extracti32x4_epi32(rows, 2), _mm512_extracti32x4_epi32(rows, 3));
}

// Row u of both blocks, dequantised; the rows are cleared for the next blocks.
inline F16 LoadRows(int16_t* a, const float* dequantA, int16_t* b, const float* dequantB, int u) {
  __m128i* rowA = reinterpret_cast<__m128i*>(a + u * 8);
  __m128i* rowB = reinterpret_cast<__m128i*>(b + u * 8);
  const __m256i c = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(rowA)), _mm_loadu_si128(rowB), 1);
  _mm_storeu_si128(rowA, _mm_setzero_si128());
  _mm_storeu_si128(rowB, _mm_setzero_si128());
  const __m512 dequant = _mm512_insertf32x8(_mm512_castps256_ps512(_mm256_loadu_ps(dequantA + u * 8)),
                                            _mm256_loadu_ps(dequantB + u * 8), 1);
  return {_mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(c)), dequant)};
}

// kLow: rows 4..7 are zero, and after the transpose rows 4..7 again.
template <bool kLow>
void Idct8x8PairAvx512(const IdctBlock& a, const IdctBlock& b) {
  // Copied out first: the coefficient stores could otherwise alias them.
  int16_t* const ca = a.coefficients;
  int16_t* const cb = b.coefficients;
  const float* const qa = a.dequant;
  const float* const qb = b.dequant;
  uint8_t* const da = a.dst;
  uint8_t* const db = b.dst;
  const int32_t sa = a.step, sb = b.step;
  const F16 zero{_mm512_setzero_ps()};
  F16 v0 = LoadRows(ca, qa, cb, qb, 0), v1 = LoadRows(ca, qa, cb, qb, 1);
  F16 v2 = LoadRows(ca, qa, cb, qb, 2), v3 = LoadRows(ca, qa, cb, qb, 3);
  F16 v4 = kLow ? zero : LoadRows(ca, qa, cb, qb, 4), v5 = kLow ? zero : LoadRows(ca, qa, cb, qb, 5);
  F16 v6 = kLow ? zero : LoadRows(ca, qa, cb, qb, 6), v7 = kLow ? zero : LoadRows(ca, qa, cb, qb, 7);
  InverseAan8Of<kLow>(v0, v1, v2, v3, v4, v5, v6, v7);
  Transpose8(v0, v1, v2, v3, v4, v5, v6, v7);
  InverseAan8Of<kLow>(v0, v1, v2, v3, v4, v5, v6, v7);
  StoreFourRows(v0, v1, v2, v3, da, sa, db, sb);
  StoreFourRows(v4, v5, v6, v7, da + 4 * sa, sa, db + 4 * sb, sb);
}

}  // namespace

void UpgradeDecAvx512(DecKernels& table) {
  table.idct8x8Pair = Idct8x8PairAvx512<false>;
  table.idct8x8LowPair = Idct8x8PairAvx512<true>;
}

}  // namespace rastrum
