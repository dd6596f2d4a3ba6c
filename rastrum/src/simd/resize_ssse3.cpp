// SSSE3 resize kernels: the row pass with byte weights (pmaddubsw), and the
// column pass with one pshufb and pmaddwd per pixel and tap pair.
#include "../resize_kernels.h"
#include "resize_common_ssse3.h"
#include "resize_pairs.h"

namespace rastrum {
namespace {

// SSSE3 resize kernels. Wide128 supplies the 16-byte operations that FilterRowsSmallWith uses for
// the byte-weight row pass. FilterColumnsSsse3 builds one pshufb mask per call from the plan's
// order and hands it to the four-at-a-time column loop. UpgradeResizeSsse3 overwrites only the
// small row pass and the column entries of the table, so its filterRows entry keeps whatever it
// held before.
struct Wide128 {
  using Vector = __m128i;
  static constexpr int32_t kBytes = 16;
  static Vector Broadcast(const int8_t* weights) { return BroadcastWeightPair(weights); }
  static Vector Zero() { return _mm_setzero_si128(); }
  static Vector Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Vector UnpackLo8(Vector a, Vector b) { return _mm_unpacklo_epi8(a, b); }
  static Vector UnpackHi8(Vector a, Vector b) { return _mm_unpackhi_epi8(a, b); }
  // The row bytes are read as unsigned and the weights as signed, and each adjacent pair of
  // products is added into one saturating 16-bit word.
  static Vector MaddUbs(Vector a, Vector b) { return _mm_maddubs_epi16(a, b); }
  static Vector Add16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
  // low holds the sums for columns 0..7 and high those for 8..15, so writing high at out + 8 keeps
  // the columns in order.
  static void Store(int16_t* out, Vector low, Vector high) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), high);
  }
};

template <ColumnLayout kLayout>
void FilterColumnsSsse3(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end, uint8_t* dst) {
  // The mask is built once per call, outside the column loop.
  const __m128i mask = ColumnPairMask<kLayout>(plan.order);
  FilterColumnsFourAtATime<kLayout>(
      samples, plan, begin, end, dst, [mask](__m128i v) { return _mm_shuffle_epi8(v, mask); },
      StoreFourPixels<kLayout>);
}

}  // namespace

void UpgradeResizeSsse3(ResizeKernels& table) {
  // Row spans narrower than 16 bytes fall through to the SSE2 kernel.
  table.filterRowsSmall = FilterRowsSmallWith<Wide128, SimdLevel::kSse2>;
  table.filterColumnsC1 = FilterColumnsSsse3<ColumnLayout::kC1>;
  table.filterColumnsC3 = FilterColumnsSsse3<ColumnLayout::kC3>;
  table.filterColumnsAC4 = FilterColumnsSsse3<ColumnLayout::kAC4>;
  table.filterColumnsC4ToC3 = FilterColumnsSsse3<ColumnLayout::kC4ToC3>;
}

}  // namespace rastrum
