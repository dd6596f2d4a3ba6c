// SSE2 resize kernels: the row pass with two source rows per pmaddwd, 16
// bytes a step, and the column pass for processors without pshufb.
#include <emmintrin.h>

#include "../resize_kernels.h"
#include "resize_common_sse2.h"

namespace rastrum {
namespace {

// Both row passes: with kShift fraction bits dropped from the sums (16-bit
// weights) or none (small byte weights, whose sums are exact).
template <int kShift, class Weight>
void FilterRowsSse2(const uint8_t* const* rows, const Weight* weights, int32_t count, int32_t begin, int32_t end,
                    int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(kShift > 0 ? 1 << (kShift - 1) : 0);
  int32_t i = begin;
  for (; i + 16 <= end; i += 16) {
    __m128i sum0 = round, sum1 = round, sum2 = round, sum3 = round;
    for (int32_t k = 0; k < count; k += 2) {
      const __m128i w = _mm_set1_epi32((weights[k] & 0xFFFF) | (int32_t(weights[k + 1]) << 16));
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
      const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
      sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
      sum1 = _mm_add_epi32(sum1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
      sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
      sum3 = _mm_add_epi32(sum3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
    }
    const __m128i low = _mm_packs_epi32(_mm_srai_epi32(sum0, kShift), _mm_srai_epi32(sum1, kShift));
    const __m128i high = _mm_packs_epi32(_mm_srai_epi32(sum2, kShift), _mm_srai_epi32(sum3, kShift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), high);
  }
  if constexpr (kShift > 0) {
    ResizeAt(SimdLevel::kGeneric).filterRows(rows, weights, count, i, end, out);
  } else {
    ResizeAt(SimdLevel::kGeneric).filterRowsSmall(rows, weights, count, i, end, out);
  }
}

// Without pshufb, the pairs come from unpacking the samples with themselves
// one pixel on, and pixels are stored byte by byte.
template <ColumnLayout kLayout>
void FilterColumnsSse2(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end, uint8_t* dst) {
  constexpr int kIn = SourceSamples(kLayout), kStride = DestinationBytes(kLayout);
  constexpr int kOut = kLayout == ColumnLayout::kC1 ? 1 : 3;
  const auto pairUp = [](__m128i v) { return _mm_unpacklo_epi16(v, _mm_srli_si128(v, 2 * kIn)); };
  const int32_t* order = plan.order;
  const auto store = [order](__m128i bytes, uint8_t* out) {
    alignas(16) uint8_t pixels[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels), bytes);
    for (int p = 0; p < 4; ++p)
      for (int c = 0; c < kOut; ++c) out[p * kStride + c] = pixels[4 * p + order[c]];
  };
  FilterColumnsFourAtATime<kLayout>(samples, plan, begin, end, dst, pairUp, store);
}

}  // namespace

void UpgradeResizeSse2(ResizeKernels& table) {
  table.filterRows = FilterRowsSse2<kRowPassShift, int16_t>;
  table.filterRowsSmall = FilterRowsSse2<0, int8_t>;
  table.filterColumnsC1 = FilterColumnsSse2<ColumnLayout::kC1>;
  table.filterColumnsC3 = FilterColumnsSse2<ColumnLayout::kC3>;
  table.filterColumnsAC4 = FilterColumnsSse2<ColumnLayout::kAC4>;
  table.filterColumnsC4ToC3 = FilterColumnsSse2<ColumnLayout::kC4ToC3>;
}

}  // namespace rastrum
