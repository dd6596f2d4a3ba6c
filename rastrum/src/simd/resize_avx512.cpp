// AVX-512 resize kernels: the byte-weight row pass 64 bytes a step, and the
// column pass 16 destination samples at once, their tap pairs gathered from a
// 64-sample window with one vpermt2w each, so its cost grows with the samples
// rather than with a load and shuffle per pixel.
#include "avx512_intrinsics.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "../resize_kernels.h"
#include "resize_pairs.h"

namespace rastrum {
namespace {

struct Wide512 {
  using Vector = __m512i;
  static constexpr int32_t kBytes = 64;
  static Vector Broadcast(const int8_t* weights) {
    int16_t pair;
    std::memcpy(&pair, weights, sizeof pair);
    return _mm512_set1_epi16(pair);
  }
  static Vector Zero() { return _mm512_setzero_si512(); }
  static Vector Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  static Vector UnpackLo8(Vector a, Vector b) { return _mm512_unpacklo_epi8(a, b); }
  static Vector UnpackHi8(Vector a, Vector b) { return _mm512_unpackhi_epi8(a, b); }
  static Vector MaddUbs(Vector a, Vector b) { return _mm512_maddubs_epi16(a, b); }
  static Vector Add16(Vector a, Vector b) { return _mm512_add_epi16(a, b); }
  // Unpacking works within 128-bit lanes: low holds columns 0-7 of each
  // 16-column lane, high 8-15; the lanes' halves go back in order.
  static void Store(int16_t* out, Vector low, Vector high) {
    _mm512_storeu_si512(out, _mm512_permutex2var_epi64(low, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), high));
    _mm512_storeu_si512(out + 32, _mm512_permutex2var_epi64(low, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), high));
  }
};

// Block b's 16 sums of each of kRows rows, each still carrying
// kColumnPassShift fraction bits; kPairs tap pairs when fixed, else pairs. The
// rows share the block's index and weight loads, which bound this pass.
template <int kIn, int kPairs, int kRows>
inline void BlockSums(const int16_t* const* samples, const ColumnBlocks& blocks, int32_t variablePairs, int64_t b,
                      __m512i* sums) {
  const int32_t pairs = kPairs > 0 ? kPairs : variablePairs;
  __m512i low[kRows], high[kRows];
  for (int r = 0; r < kRows; ++r) {
    const int16_t* window = samples[r] + blocks.windowStart[b];
    low[r] = _mm512_loadu_si512(window);
    high[r] = _mm512_loadu_si512(window + 32);
    sums[r] = _mm512_set1_epi32(1 << (kColumnPassShift - 1));
  }
  const int16_t* weights = blocks.weights + b * pairs * 2 * kColumnBlockSamples;
  // Each tap pair reads two pixels further into the window than the last.
  __m512i index = _mm512_loadu_si512(blocks.index + b * 2 * kColumnBlockSamples);
  for (int32_t p = 0; p < pairs; ++p, weights += 2 * kColumnBlockSamples) {
    // Kept in a register: folded into each row's multiply, it would be
    // loaded once per row again.
    const __m512i load = _mm512_loadu_si512(weights);
    const __m512i weight = kRows > 1 ? HeldInRegister(load) : load;
    for (int r = 0; r < kRows; ++r)
      sums[r] = _mm512_add_epi32(sums[r], _mm512_madd_epi16(_mm512_permutex2var_epi16(low[r], index, high[r]), weight));
    index = _mm512_add_epi16(index, _mm512_set1_epi16(2 * kIn));
  }
  for (int r = 0; r < kRows; ++r) sums[r] = _mm512_srai_epi32(sums[r], kColumnPassShift);
}

// Blocks count destination bytes: kC4ToC3 sums only the three it writes,
// straight from the four samples in the order asked for. Row k reads
// samples[k] and writes dst[k].
template <ColumnLayout kLayout, int kRows>
void FilterColumnRows(const int16_t* const* samples, const ColumnPlan& plan, int32_t begin, int32_t end,
                      uint8_t* const* dst) {
  constexpr int kIn = SourceSamples(kLayout), kBytes = DestinationBytes(kLayout);
  const ColumnBlocks& blocks = plan.blocks;
  const FilterColumnsKernel pixels = FilterColumnsFor(ResizeAt(SimdLevel::kAvx2), kLayout);
  const auto pixelsOfRows = [&](int32_t from, int32_t to) {
    for (int r = 0; r < kRows; ++r) pixels(samples[r], plan, from, to, dst[r]);
  };
  // The whole blocks inside [begin, end); pixels the blocks split are done
  // whole by the level below, writing the same bytes again.
  const int64_t firstBlock = (int64_t(begin) * kBytes + kColumnBlockSamples - 1) / kColumnBlockSamples;
  const int64_t lastBlock = std::min<int64_t>(blocks.count, int64_t(end) * kBytes / kColumnBlockSamples);
  if (firstBlock >= lastBlock) return pixelsOfRows(begin, end);
  // The level below is called only for pixels it has to do: a call for none
  // still costs its setup, down through every level, twice a row.
  const auto blockBegin = static_cast<int32_t>((firstBlock * kColumnBlockSamples + kBytes - 1) / kBytes);
  if (begin < blockBegin) pixelsOfRows(begin, blockBegin);
  WithFixedPairs(plan.taps / 2, [&](auto fixed) {
    constexpr int kPairs = decltype(fixed)::value;
    const int32_t pairs = plan.taps / 2;
    // AC4 skips every fourth byte.
    constexpr __mmask64 kWrite = kLayout == ColumnLayout::kAC4 ? 0x7777777777777777ull : ~0ull;
    // packs and packus interleave their 128-bit lanes; this puts them back.
    const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    int64_t b = firstBlock;
    for (; b + 4 <= lastBlock; b += 4) {
      __m512i sums[4][kRows];
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) BlockSums<kIn, kPairs, kRows>(samples, blocks, pairs, b + k, sums[k]);
      for (int r = 0; r < kRows; ++r) {
        const __m512i low = _mm512_packs_epi32(sums[0][r], sums[1][r]);
        const __m512i high = _mm512_packs_epi32(sums[2][r], sums[3][r]);
        const __m512i bytes = _mm512_permutexvar_epi32(order, _mm512_packus_epi16(low, high));
        _mm512_mask_storeu_epi8(dst[r] + b * kColumnBlockSamples, kWrite, bytes);
      }
    }
    for (; b < lastBlock; ++b) {
      __m512i sums[kRows];
      BlockSums<kIn, kPairs, kRows>(samples, blocks, pairs, b, sums);
      for (int r = 0; r < kRows; ++r)
        _mm_mask_storeu_epi8(dst[r] + b * kColumnBlockSamples, static_cast<__mmask16>(kWrite),
                             _mm512_cvtusepi32_epi8(_mm512_max_epi32(sums[r], _mm512_setzero_si512())));
    }
  });
  const auto blockEnd = static_cast<int32_t>(lastBlock * kColumnBlockSamples / kBytes);
  if (blockEnd < end) pixelsOfRows(blockEnd, end);
}

template <ColumnLayout kLayout>
void FilterColumnsAvx512(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end, uint8_t* dst) {
  FilterColumnRows<kLayout, 1>(&samples, plan, begin, end, &dst);
}

template <ColumnLayout kLayout>
void FilterColumnPairsAvx512(const int16_t* const samples[2], const ColumnPlan& plan, int32_t begin, int32_t end,
                             uint8_t* const dst[2]) {
  FilterColumnRows<kLayout, 2>(samples, plan, begin, end, dst);
}

}  // namespace

void UpgradeResizeAvx512(ResizeKernels& table) {
  table.filterRowsSmall = FilterRowsSmallWith<Wide512, SimdLevel::kAvx2>;
  table.filterColumnsC1 = FilterColumnsAvx512<ColumnLayout::kC1>;
  table.filterColumnsC3 = FilterColumnsAvx512<ColumnLayout::kC3>;
  table.filterColumnsAC4 = FilterColumnsAvx512<ColumnLayout::kAC4>;
  table.filterColumnsC4ToC3 = FilterColumnsAvx512<ColumnLayout::kC4ToC3>;
  table.filterColumnPairsC1 = FilterColumnPairsAvx512<ColumnLayout::kC1>;
  table.filterColumnPairsC3 = FilterColumnPairsAvx512<ColumnLayout::kC3>;
  table.filterColumnPairsAC4 = FilterColumnPairsAvx512<ColumnLayout::kAC4>;
  table.filterColumnPairsC4ToC3 = FilterColumnPairsAvx512<ColumnLayout::kC4ToC3>;
  table.usesColumnBlocks = true;
}

}  // namespace rastrum
