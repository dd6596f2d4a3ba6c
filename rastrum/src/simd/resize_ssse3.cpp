// SSSE3 resize kernels: the row pass with byte weights (pmaddubsw), and the
// column pass with one pshufb and pmaddwd per pixel and tap pair.
#include "../resize_kernels.h"
#include "resize_common_ssse3.h"
#include "resize_pairs.h"

namespace rastrum {
namespace {

struct Wide128 {
  using Vector = __m128i;
  static Vector Broadcast(const int8_t* weights) { return BroadcastWeightPair(weights); }
};

template <int kPairs>
struct FilterRowsSmallSsse3Steps {
  static int32_t Run(const uint8_t* const* rows, const int8_t* weights, int32_t count, int32_t begin, int32_t end,
                     int16_t* out) {
    const RowPairs<kPairs, int8_t, Wide128> pairs(rows, weights, count);
    int32_t i = begin;
    for (; i + 16 <= end; i += 16) {
      __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
      for (int32_t p = 0; p < pairs.count(); ++p) {
        const __m128i w = pairs.weights(p);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs.first(p) + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs.second(p) + i));
        low = _mm_add_epi16(low, _mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), w));
        high = _mm_add_epi16(high, _mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), w));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), high);
    }
    return i;
  }
};

void FilterRowsSmallSsse3(const uint8_t* const* rows, const int8_t* weights, int32_t count, int32_t begin, int32_t end,
                          int16_t* out) {
  const int32_t done = RowSteps<int8_t, FilterRowsSmallSsse3Steps>(rows, weights, count, begin, end, out);
  ResizeAt(SimdLevel::kSse2).filterRowsSmall(rows, weights, count, done, end, out);
}

template <int kIn, int kOut>
void FilterColumnsSsse3(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end, uint8_t* dst) {
  const __m128i mask = ColumnPairMask<kIn>();
  FilterColumnsFourAtATime<kIn>(
      samples, plan, begin, end, dst, [mask](__m128i v) { return _mm_shuffle_epi8(v, mask); },
      StoreFourPixels<kIn, kOut>);
}

}  // namespace

void UpgradeResizeSsse3(ResizeKernels& table) {
  table.filterRowsSmall = FilterRowsSmallSsse3;
  table.filterColumnsC1 = FilterColumnsSsse3<1, 1>;
  table.filterColumnsC3 = FilterColumnsSsse3<3, 3>;
  table.filterColumnsAC4 = FilterColumnsSsse3<4, 3>;
}

}  // namespace rastrum
