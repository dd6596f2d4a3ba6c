// AVX2 channel kernels: eight pixels per in-lane shuffle, joined with vpermd
// and blends into full 32-byte stores.
#include <immintrin.h>

#include "../channel_kernels.h"
#include "swap_c4_c3_ssse3.h"

namespace rastrum {
namespace {

// The dwords of `first` as placed by firstOrder, except those flagged in
// kFromSecond, which come from `second` as placed by secondOrder.
template <int kFromSecond>
__m256i Join(__m256i first, __m256i firstOrder, __m256i second, __m256i secondOrder) {
  return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(first, firstOrder),
                            _mm256_permutevar8x32_epi32(second, secondOrder), kFromSecond);
}

void SwapC4ToC3RowAvx2(const uint8_t* src, uint8_t* dst, int32_t width, const int32_t order[3]) {
  const __m256i mask = _mm256_broadcastsi128_si256(SwapC4ToC3Mask(order));
  // After the in-lane shuffle each vector holds 6 packed dwords (0-2, 4-6).
  // Store i takes the rest of vector i (placed by low<i>) and the start of
  // vector i + 1 (placed by high<i>).
  const __m256i low0 = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0), high0 = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1);
  const __m256i low1 = _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 0), high1 = _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 4);
  const __m256i low2 = _mm256_setr_epi32(5, 6, 0, 0, 0, 0, 0, 0), high2 = _mm256_setr_epi32(0, 0, 0, 1, 2, 4, 5, 6);
  int32_t x = 0;
  for (; x + 32 <= width; x += 32) {
    // Written out rather than looped over arrays, which GCC keeps on the stack.
    const __m256i* s = reinterpret_cast<const __m256i*>(src + 4 * x);
    const __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(s), mask);
    const __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(s + 1), mask);
    const __m256i c = _mm256_shuffle_epi8(_mm256_loadu_si256(s + 2), mask);
    const __m256i e = _mm256_shuffle_epi8(_mm256_loadu_si256(s + 3), mask);
    __m256i* d = reinterpret_cast<__m256i*>(dst + 3 * x);
    _mm256_storeu_si256(d, Join<0xC0>(a, low0, b, high0));
    _mm256_storeu_si256(d + 1, Join<0xF0>(b, low1, c, high1));
    _mm256_storeu_si256(d + 2, Join<0xFC>(c, low2, e, high2));
  }
  ChannelAt(SimdLevel::kSsse3).swapC4ToC3Row(src + 4 * x, dst + 3 * x, width - x, order);
}

}  // namespace

void UpgradeChannelAvx2(ChannelKernels& table) { table.swapC4ToC3Row = SwapC4ToC3RowAvx2; }

}  // namespace rastrum
