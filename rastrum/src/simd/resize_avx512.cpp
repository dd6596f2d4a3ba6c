// AVX-512 column pass of the resize: 16 destination samples at once, their
// tap pairs gathered from a 64-sample window with one vpermt2w each, so the
// cost no longer grows with the number of pixels but with the samples.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include "../resize_kernels.h"

// GCC 12 takes the undefined pass-through operand inside its own AVX-512
// intrinsics for an uninitialised read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace rastrum {
namespace {

template <int kIn>
void FilterColumnsAvx512(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end, uint8_t* dst) {
  const ColumnBlocks& blocks = plan.blocks;
  const int32_t pairs = plan.taps / 2;
  // Whole blocks from the row's start; AC4 skips every fourth byte.
  const __mmask16 write = kIn == 4 ? 0x7777 : 0xFFFF;
  const __m512i round = _mm512_set1_epi32(1 << (kColumnPassShift - 1));
  int32_t done = begin;
  if (begin == 0) {
    const int32_t count = std::min<int64_t>(blocks.count, int64_t(end) * kIn / kColumnBlockSamples);
    for (int32_t b = 0; b < count; ++b) {
      const int16_t* window = samples + blocks.windowStart[b];
      const __m512i low = _mm512_loadu_si512(window), high = _mm512_loadu_si512(window + 32);
      const std::ptrdiff_t at = std::ptrdiff_t(b) * pairs * 2 * kColumnBlockSamples;
      __m512i sum = round;
      for (int32_t p = 0; p < pairs; ++p) {
        const __m512i index = _mm512_loadu_si512(blocks.index + at + p * 2 * kColumnBlockSamples);
        const __m512i weights = _mm512_loadu_si512(blocks.weights + at + p * 2 * kColumnBlockSamples);
        sum = _mm512_add_epi32(sum, _mm512_madd_epi16(_mm512_permutex2var_epi16(low, index, high), weights));
      }
      const __m512i clamped = _mm512_max_epi32(_mm512_srai_epi32(sum, kColumnPassShift), _mm512_setzero_si512());
      _mm_mask_storeu_epi8(dst + std::ptrdiff_t(b) * kColumnBlockSamples, write, _mm512_cvtusepi32_epi8(clamped));
    }
    // A pixel split by the last block is recomputed whole below.
    done = count * kColumnBlockSamples / kIn;
  }
  const ResizeKernels& below = ResizeAt(SimdLevel::kAvx2);
  const auto rest = kIn == 1 ? below.filterColumnsC1 : kIn == 3 ? below.filterColumnsC3 : below.filterColumnsAC4;
  rest(samples, plan, done, end, dst);
}

}  // namespace

void UpgradeResizeAvx512(ResizeKernels& table) {
  table.filterColumnsC1 = FilterColumnsAvx512<1>;
  table.filterColumnsC3 = FilterColumnsAvx512<3>;
  table.filterColumnsAC4 = FilterColumnsAvx512<4>;
  table.usesColumnBlocks = true;
}

}  // namespace rastrum
