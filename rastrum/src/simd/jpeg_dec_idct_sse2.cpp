// SSE2 inverse DCT: the float AAN transform on four lanes per vector, four
// 4×4 transposes between the passes.
#include <emmintrin.h>

#include "../jpeg_dec_aan.h"
#include "../jpeg_dec_idct.h"

namespace rastrum {
namespace {

// F4 gives a four-lane float vector the +, - and scalar * that the shared AAN templates use, so
// each vector carries four separate 1-D transforms side by side.
struct F4 {
  __m128 v;
};
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, float s) { return {_mm_mul_ps(a.v, _mm_set1_ps(s))}; }

inline void Aan(F4* v) { InverseAan8(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); }
inline void AanLow(F4* v) { InverseAan8Low(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); }

inline void Transpose4(F4* v) { _MM_TRANSPOSE4_PS(v[0].v, v[1].v, v[2].v, v[3].v); }

// The four int16 coefficients are sign-extended by pairing each word with itself and shifting
// right 16 (0xFFFD becomes 0xFFFDFFFD, then -3), converted to float and scaled by four dequant
// factors.
inline F4 LoadLow(const int16_t* coefficients, const float* dequant) {
  const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coefficients));
  return {_mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16)), _mm_loadu_ps(dequant))};
}

// Rounding to int32, then the signed pack, the +128 level shift with saturation and the unsigned
// pack clamp each sample to 0..255: -200 becomes -72, then 0, and 130 becomes 258, then 255.
inline void StoreRow(F4 left, F4 right, uint8_t* dst) {
  const __m128i words = _mm_packs_epi32(_mm_cvtps_epi32(left.v), _mm_cvtps_epi32(right.v));
  const __m128i shifted = _mm_adds_epi16(words, _mm_set1_epi16(128));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(shifted, shifted));
}

void Idct8x8Sse2(int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step) {
  // Row u of the block holds horizontal frequency u: low = vertical
  // frequencies 0..3, high = 4..7.
  F4 low[8], high[8];
  const __m128i zero = _mm_setzero_si128();
  for (int u = 0; u < 8; ++u) {
    __m128i* row = reinterpret_cast<__m128i*>(coefficients + u * 8);
    const __m128i c = _mm_loadu_si128(row);
    // Each row is cleared once read, so the coefficient buffer comes back all zero.
    _mm_storeu_si128(row, zero);
    low[u].v = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16)), _mm_loadu_ps(dequant + u * 8));
    high[u].v =
        _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16)), _mm_loadu_ps(dequant + u * 8 + 4));
  }
  Aan(low);   // now indexed by column x
  Aan(high);
  // Each 4×4 transpose swaps column and vertical frequency inside its quarter; with the regrouping
  // below it makes up the full 8×8 transpose.
  for (F4* quarter : {low, low + 4, high, high + 4}) Transpose4(quarter);
  // Indexed by vertical frequency: columns 0..3 and columns 4..7.
  F4 left[8] = {low[0], low[1], low[2], low[3], high[0], high[1], high[2], high[3]};
  F4 right[8] = {low[4], low[5], low[6], low[7], high[4], high[5], high[6], high[7]};
  Aan(left);
  Aan(right);
  for (int y = 0; y < 8; ++y) StoreRow(left[y], right[y], dst + y * step);
}

// Only the top-left 4×4 frequencies: one quarter of the loads, half the passes.
void Idct8x8LowSse2(int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step) {
  F4 low[8];
  // Only the first four coefficients of rows 0..3 are read and cleared; the others are left
  // untouched, so they must already be zero.
  for (int u = 0; u < 4; ++u) {
    low[u] = LoadLow(coefficients + u * 8, dequant + u * 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(coefficients + u * 8), _mm_setzero_si128());
  }
  AanLow(low);
  Transpose4(low);
  Transpose4(low + 4);
  const F4 zero{_mm_setzero_ps()};
  // Vertical frequencies 4..7 are zero, matching the low-frequency precondition.
  F4 left[8] = {low[0], low[1], low[2], low[3], zero, zero, zero, zero};
  F4 right[8] = {low[4], low[5], low[6], low[7], zero, zero, zero, zero};
  AanLow(left);
  AanLow(right);
  for (int y = 0; y < 8; ++y) StoreRow(left[y], right[y], dst + y * step);
}

}  // namespace

void UpgradeDecSse2(DecKernels& table) {
  table.idct8x8 = Idct8x8Sse2;
  table.idct8x8Low = Idct8x8LowSse2;
}

}  // namespace rastrum
