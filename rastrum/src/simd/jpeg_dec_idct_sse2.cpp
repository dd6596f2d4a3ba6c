// SSE2 inverse DCT: the float AAN transform on four columns per vector, two
// 4×4 transposes between the passes.
#include <emmintrin.h>

#include "../jpeg_dec_aan.h"
#include "../jpeg_dec_idct.h"

namespace rastrum {
namespace {

struct F4 {
  __m128 v;
};
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, float s) { return {_mm_mul_ps(a.v, _mm_set1_ps(s))}; }

inline void Aan(F4* v) { InverseAan8(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); }

inline void Transpose4(F4* v) { _MM_TRANSPOSE4_PS(v[0].v, v[1].v, v[2].v, v[3].v); }

inline void StoreRow(F4 left, F4 right, uint8_t* dst) {
  const __m128i words = _mm_packs_epi32(_mm_cvtps_epi32(left.v), _mm_cvtps_epi32(right.v));
  const __m128i shifted = _mm_adds_epi16(words, _mm_set1_epi16(128));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(shifted, shifted));
}

void Idct8x8Sse2(const int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step) {
  // left/right: columns 0..3 and 4..7 of each row.
  F4 left[8], right[8];
  for (int row = 0; row < 8; ++row) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + row * 8));
    const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16);
    const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16);
    left[row].v = _mm_mul_ps(_mm_cvtepi32_ps(low), _mm_loadu_ps(dequant + row * 8));
    right[row].v = _mm_mul_ps(_mm_cvtepi32_ps(high), _mm_loadu_ps(dequant + row * 8 + 4));
  }
  Aan(left);
  Aan(right);
  // Transposed, the first four rows' halves become the left halves of the
  // transposed block, the last four's its right halves.
  for (F4* quarter : {left, left + 4, right, right + 4}) Transpose4(quarter);
  F4 top[8] = {left[0], left[1], left[2], left[3], right[0], right[1], right[2], right[3]};
  F4 bottom[8] = {left[4], left[5], left[6], left[7], right[4], right[5], right[6], right[7]};
  Aan(top);
  Aan(bottom);
  for (F4* quarter : {top, top + 4, bottom, bottom + 4}) Transpose4(quarter);
  for (int row = 0; row < 4; ++row) {
    StoreRow(top[row], top[row + 4], dst + row * step);
    StoreRow(bottom[row], bottom[row + 4], dst + (row + 4) * step);
  }
}

}  // namespace

void UpgradeDecSse2(DecKernels& table) { table.idct8x8 = Idct8x8Sse2; }

}  // namespace rastrum
