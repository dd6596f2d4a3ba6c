// SSE2 row pass of the resize: two source rows per pmaddwd, 16 bytes a step.
#include <emmintrin.h>

#include <cstring>

#include "../resize_kernels.h"

namespace rastrum {
namespace {

void FilterRowsSse2(const uint8_t* const* rows, const int16_t* weights, int32_t count, int32_t begin, int32_t end,
                    int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kRowPassShift - 1));
  int32_t i = begin;
  for (; i + 16 <= end; i += 16) {
    __m128i sum0 = round, sum1 = round, sum2 = round, sum3 = round;
    for (int32_t k = 0; k < count; k += 2) {
      int32_t pair;
      std::memcpy(&pair, weights + k, sizeof pair);
      const __m128i w = _mm_set1_epi32(pair);
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
      const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
      sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
      sum1 = _mm_add_epi32(sum1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
      sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
      sum3 = _mm_add_epi32(sum3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
    }
    const __m128i low = _mm_packs_epi32(_mm_srai_epi32(sum0, kRowPassShift), _mm_srai_epi32(sum1, kRowPassShift));
    const __m128i high = _mm_packs_epi32(_mm_srai_epi32(sum2, kRowPassShift), _mm_srai_epi32(sum3, kRowPassShift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), high);
  }
  ResizeAt(SimdLevel::kGeneric).filterRows(rows, weights, count, i, end, out);
}

}  // namespace

void UpgradeResizeSse2(ResizeKernels& table) { table.filterRows = FilterRowsSse2; }

}  // namespace rastrum
