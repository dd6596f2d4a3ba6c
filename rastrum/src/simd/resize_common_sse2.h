// Steps of the resize kernels shared by the SSE2, SSSE3 and AVX2 files.
// Internal linkage: each file keeps the copy built with its own flags, so the
// linker cannot hand a lower level's kernels one built for a higher level.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../resize_kernels.h"
#include "resize_pairs.h"

namespace rastrum {
namespace {

// Two neighbouring weights in every pair of lanes, for pmaddwd or pmaddubsw.
inline __m128i BroadcastWeightPair(const int16_t* weights) {
  int32_t pair;
  std::memcpy(&pair, weights, sizeof pair);
  return _mm_set1_epi32(pair);
}

inline __m128i BroadcastWeightPair(const int8_t* weights) {
  int16_t pair;
  std::memcpy(&pair, weights, sizeof pair);
  return _mm_set1_epi16(pair);
}

// Four pixels' 32-bit sums (channels 0..3 in lanes 0..3 each) to 16 bytes,
// pixel p's channel c at byte 4p + c.
inline __m128i SumsToBytes(__m128i p0, __m128i p1, __m128i p2, __m128i p3) {
  return _mm_packus_epi16(_mm_packs_epi32(_mm_srai_epi32(p0, kColumnPassShift), _mm_srai_epi32(p1, kColumnPassShift)),
                          _mm_packs_epi32(_mm_srai_epi32(p2, kColumnPassShift), _mm_srai_epi32(p3, kColumnPassShift)));
}

// The column pass four destination pixels a step, kPairs tap pairs each when
// fixed (else plan.taps / 2). pairUp turns the samples of two neighbouring
// source pixels into (channel c of the first, channel c of the second) word
// pairs in lanes c = 0..3, so one pmaddwd weights both taps of every channel;
// store writes four pixels from SumsToBytes. Returns where it stopped.
template <ColumnLayout kLayout, int kPairs, class PairUp, class Store>
int32_t FilterColumnsSteps(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end, uint8_t* dst,
                           PairUp pairUp, Store store) {
  constexpr int kIn = SourceSamples(kLayout);
  const int32_t pairs = kPairs > 0 ? kPairs : plan.taps / 2;
  const std::ptrdiff_t nextPair = static_cast<std::ptrdiff_t>(plan.width) * 8;
  const auto pixelSums = [&](int32_t x) {
    const int16_t* s = samples + static_cast<std::ptrdiff_t>(plan.first[x]) * kIn;
    const int16_t* w = plan.pairWeights + static_cast<std::ptrdiff_t>(x) * 8;
    __m128i sum = _mm_set1_epi32(1 << (kColumnPassShift - 1));
    for (int32_t p = 0; p < pairs; ++p, w += nextPair) {
      const __m128i data = pairUp(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * p * kIn)));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(data, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w))));
    }
    return sum;
  };
  int32_t x = begin;
  for (; x + 4 <= end; x += 4)
    store(SumsToBytes(pixelSums(x), pixelSums(x + 1), pixelSums(x + 2), pixelSums(x + 3)),
          dst + static_cast<std::ptrdiff_t>(x) * DestinationBytes(kLayout));
  return x;
}

// The above with the pair count fixed where it is usual; the generic kernel
// does the pixels left over.
template <ColumnLayout kLayout, class PairUp, class Store>
void FilterColumnsFourAtATime(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end, uint8_t* dst,
                              PairUp pairUp, Store store) {
  const int32_t done = WithFixedPairs(plan.taps / 2, [&](auto pairs) {
    return FilterColumnsSteps<kLayout, decltype(pairs)::value>(samples, plan, begin, end, dst, pairUp, store);
  });
  FilterColumnsFor(ResizeAt(SimdLevel::kGeneric), kLayout)(samples, plan, done, end, dst);
}

}  // namespace
}  // namespace rastrum
