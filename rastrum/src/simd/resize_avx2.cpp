// AVX2 resize passes: the row pass 32 bytes a step, the column pass two
// destination pixels per register (one per 128-bit lane).
#include <immintrin.h>

#include "../resize_kernels.h"
#include "resize_common_ssse3.h"
#include "resize_pairs.h"

namespace rastrum {
namespace {

// Wide256 gives FilterRowsSmallWith its 32-byte vector operations.
struct Wide256 {
  using Vector = __m256i;
  static constexpr int32_t kBytes = 32;
  template <class Weight>
  static Vector Broadcast(const Weight* weights) {
    // The weight pair is built in 128 bits and copied to both lanes, since unpack and madd work
    // per lane.
    return _mm256_broadcastsi128_si256(BroadcastWeightPair(weights));
  }
  static Vector Zero() { return _mm256_setzero_si256(); }
  static Vector Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static Vector UnpackLo8(Vector a, Vector b) { return _mm256_unpacklo_epi8(a, b); }
  static Vector UnpackHi8(Vector a, Vector b) { return _mm256_unpackhi_epi8(a, b); }
  static Vector MaddUbs(Vector a, Vector b) { return _mm256_maddubs_epi16(a, b); }
  static Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
  // Unpacking works within 128-bit lanes: low holds columns 0-7 and 16-23,
  // high 8-15 and 24-31.
  static void Store(int16_t* out, Vector low, Vector high) {
    // 0x20 joins the low lanes of low and high (columns 0-7, then 8-15); 0x31 joins the high lanes
    // (16-23, then 24-31).
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_permute2x128_si256(low, high, 0x31));
  }
};

template <int kPairs, class Weight>
using RowPairs256 = RowPairs<kPairs, Weight, Wide256>;

template <int kPairs>
struct FilterRowsAvx2Steps {
  // Handles 32 columns per step from begin and returns the first column it did not reach; that is
  // end minus fewer than 32.
  static int32_t Run(const uint8_t* const* rows, const int16_t* weights, int32_t count, int32_t begin, int32_t end,
                     int16_t* out) {
    const RowPairs256<kPairs, int16_t> pairs(rows, weights, count);
    const __m256i zero = _mm256_setzero_si256();
    // Adding 2^(kRowPassShift-1) before the arithmetic shift rounds the sum to nearest instead of
    // toward minus infinity.
    const __m256i round = _mm256_set1_epi32(1 << (kRowPassShift - 1));
    int32_t i = begin;
    for (; i + 32 <= end; i += 32) {
      // Unpacking works within lanes: sum0 holds columns 0-3 and 16-19, sum1
      // 4-7 and 20-23, sum2 8-11 and 24-27, sum3 12-15 and 28-31.
      __m256i sum0 = round, sum1 = round, sum2 = round, sum3 = round;
      for (int32_t p = 0; p < pairs.count(); ++p) {
        const __m256i w = pairs.weights(p);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs.first(p) + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs.second(p) + i));
        // Interleaving the bytes of the two rows and zero-extending them to words gives (first,
        // second) pairs, so each madd adds first*w0 + second*w1 in 32 bits.
        const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
        sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
        sum1 = _mm256_add_epi32(sum1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
        sum2 = _mm256_add_epi32(sum2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
        sum3 = _mm256_add_epi32(sum3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
      }
      // The sums are shifted down and saturated to int16; packs works per lane, so low and high
      // are left in lane order, and Store puts that right.
      const __m256i low =
          _mm256_packs_epi32(_mm256_srai_epi32(sum0, kRowPassShift), _mm256_srai_epi32(sum1, kRowPassShift));
      const __m256i high =
          _mm256_packs_epi32(_mm256_srai_epi32(sum2, kRowPassShift), _mm256_srai_epi32(sum3, kRowPassShift));
      Wide256::Store(out + i, low, high);
    }
    return i;
  }
};

void FilterRowsAvx2(const uint8_t* const* rows, const int16_t* weights, int32_t count, int32_t begin, int32_t end,
                    int16_t* out) {
  const int32_t done = RowSteps<int16_t, FilterRowsAvx2Steps>(rows, weights, count, begin, end, out);
  // The columns left over, fewer than 32, go to the SSE2 row kernel.
  if (done < end) ResizeAt(SimdLevel::kSse2).filterRows(rows, weights, count, done, end, out);
}

// Sums of destination pixels x (low lane) and x + 1 (high lane); kPairs
// tap pairs when fixed, else plan.taps / 2.
template <ColumnLayout kLayout, int kPairs>
inline __m256i PixelPairSums(const int16_t* samples, const ColumnPlan& plan, int32_t x, __m256i mask) {
  constexpr int kIn = SourceSamples(kLayout);
  const int16_t* s0 = samples + static_cast<std::ptrdiff_t>(plan.first[x]) * kIn;
  const int16_t* s1 = samples + static_cast<std::ptrdiff_t>(plan.first[x + 1]) * kIn;
  // pairWeights holds 8 words per pixel for each pair, and a pair's block is plan.width * 8 words
  // long; pixel x+1's weights follow x's, so one 256-bit load fills the low lane with x's and the
  // high lane with x+1's.
  const int16_t* w = plan.pairWeights + static_cast<std::ptrdiff_t>(x) * 8;
  const std::ptrdiff_t nextPair = static_cast<std::ptrdiff_t>(plan.width) * 8;
  const int32_t pairs = kPairs > 0 ? kPairs : plan.taps / 2;
  __m256i sum = _mm256_set1_epi32(1 << (kColumnPassShift - 1));
  for (int32_t p = 0; p < pairs; ++p, w += nextPair) {
    // Each lane gets 8 samples starting at tap 2p of its pixel's own first source pixel; the mask
    // then pairs them by channel for madd.
    const __m256i data = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 2 * p * kIn))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + 2 * p * kIn)), 1);
    const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
    // The mask holds the same 16 bytes in both lanes, so each lane shuffles its own pixel's
    // samples.
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi8(data, mask), weights));
  }
  return sum;
}

template <ColumnLayout kLayout, int kPairs>
int32_t FilterColumnsAvx2Steps(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end,
                               uint8_t* dst) {
  const __m256i mask = _mm256_broadcastsi128_si256(ColumnPairMask<kLayout>(plan.order));
  int32_t x = begin;
  // Two calls give pixels x, x+1 and x+2, x+3 in lane order, so SumsToBytes packs them as x..x+3.
  for (; x + 4 <= end; x += 4) {
    const __m256i first = PixelPairSums<kLayout, kPairs>(samples, plan, x, mask);
    const __m256i second = PixelPairSums<kLayout, kPairs>(samples, plan, x + 2, mask);
    const __m128i bytes = SumsToBytes(_mm256_castsi256_si128(first), _mm256_extracti128_si256(first, 1),
                                      _mm256_castsi256_si128(second), _mm256_extracti128_si256(second, 1));
    StoreFourPixels<kLayout>(bytes, dst + static_cast<std::ptrdiff_t>(x) * DestinationBytes(kLayout));
  }
  return x;
}

template <ColumnLayout kLayout>
void FilterColumnsAvx2(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end, uint8_t* dst) {
  // The call returns where the four-pixel steps stopped, which is fewer than 4 pixels short of
  // end.
  const int32_t done = WithFixedPairs(plan.taps / 2, [&](auto pairs) {
    return FilterColumnsAvx2Steps<kLayout, decltype(pairs)::value>(samples, plan, begin, end, dst);
  });
  // The SSSE3 kernel for the same layout finishes the remaining pixels.
  if (done < end) FilterColumnsFor(ResizeAt(SimdLevel::kSsse3), kLayout)(samples, plan, done, end, dst);
}

}  // namespace

void UpgradeResizeAvx2(ResizeKernels& table) {
  table.filterRows = FilterRowsAvx2;
  // The small row pass uses the shared template with 32-byte vectors and SimdLevel::kSsse3 as its
  // level argument; filterRows keeps the 32-column kernel above.
  table.filterRowsSmall = FilterRowsSmallWith<Wide256, SimdLevel::kSsse3>;
  table.filterColumnsC1 = FilterColumnsAvx2<ColumnLayout::kC1>;
  table.filterColumnsC3 = FilterColumnsAvx2<ColumnLayout::kC3>;
  table.filterColumnsAC4 = FilterColumnsAvx2<ColumnLayout::kAC4>;
  table.filterColumnsC4ToC3 = FilterColumnsAvx2<ColumnLayout::kC4ToC3>;
}

}  // namespace rastrum
