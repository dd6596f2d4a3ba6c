// SSSE3 resize kernels: the row pass with byte weights (pmaddubsw), and the
// column pass with one pshufb and pmaddwd per pixel and tap pair.
#include "../resize_kernels.h"
#include "resize_common_ssse3.h"

namespace rastrum {
namespace {

void FilterRowsSmallSsse3(const uint8_t* const* rows, const int8_t* weights, int32_t count, int32_t begin, int32_t end,
                          int16_t* out) {
  int32_t i = begin;
  for (; i + 16 <= end; i += 16) {
    __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
    for (int32_t k = 0; k < count; k += 2) {
      const __m128i w = BroadcastWeightPair(weights + k);
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
      low = _mm_add_epi16(low, _mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), w));
      high = _mm_add_epi16(high, _mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), w));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), high);
  }
  ResizeAt(SimdLevel::kGeneric).filterRowsSmall(rows, weights, count, i, end, out);
}

template <int kIn>
inline __m128i PixelSums(const int16_t* samples, const ColumnPlan& plan, int32_t x, __m128i mask) {
  const int16_t* s = samples + static_cast<std::ptrdiff_t>(plan.first[x]) * kIn;
  const int16_t* w = plan.weights + static_cast<std::ptrdiff_t>(x) * plan.taps;
  __m128i sum = _mm_set1_epi32(1 << (kColumnPassShift - 1));
  for (int32_t t = 0; t < plan.taps; t += 2) {
    const __m128i pairs = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + t * kIn)), mask);
    sum = _mm_add_epi32(sum, _mm_madd_epi16(pairs, BroadcastWeightPair(w + t)));
  }
  return sum;
}

template <int kIn, int kOut>
void FilterColumnsSsse3(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end, uint8_t* dst) {
  const __m128i mask = ColumnPairMask<kIn>();
  int32_t x = begin;
  for (; x + 4 <= end; x += 4) {
    const __m128i bytes =
        SumsToBytes(PixelSums<kIn>(samples, plan, x, mask), PixelSums<kIn>(samples, plan, x + 1, mask),
                    PixelSums<kIn>(samples, plan, x + 2, mask), PixelSums<kIn>(samples, plan, x + 3, mask));
    StoreFourPixels<kIn, kOut>(bytes, dst + static_cast<std::ptrdiff_t>(x) * kIn);
  }
  const FilterColumnsKernel tail = FilterColumnsFor(ResizeAt(SimdLevel::kGeneric), kIn);
  tail(samples, plan, x, end, dst);
}

}  // namespace

void UpgradeResizeSsse3(ResizeKernels& table) {
  table.filterRowsSmall = FilterRowsSmallSsse3;
  table.filterColumnsC1 = FilterColumnsSsse3<1, 1>;
  table.filterColumnsC3 = FilterColumnsSsse3<3, 3>;
  table.filterColumnsAC4 = FilterColumnsSsse3<4, 3>;
}

}  // namespace rastrum
