// AVX2 JFIF RGB888 -> YCbCr 4:4:4, 4:2:2 and 4:2:0, 32 pixels per step.
#include <immintrin.h>

#include "ycbcr_jpeg_subsampled.h"

namespace rastrum {
namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr int32_t kLanes = 2;
  static constexpr SimdLevel kTailLevel = SimdLevel::kSsse3;
  static __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  // 16 bytes at p in the low lane and 16 bytes laneBytes on in the high lane:
  // the high lane of a load laneBytes - 16 bytes on, blended in, which is
  // cheaper than inserting it.
  static Vector Lanes(const uint8_t* p, int32_t laneBytes) {
    const auto* low = reinterpret_cast<const __m256i*>(p);
    const auto* high = reinterpret_cast<const __m256i*>(p + laneBytes - 16);
    return _mm256_blend_epi32(_mm256_loadu_si256(low), _mm256_loadu_si256(high), 0xF0);
  }
  // Lane i holds the pixels 16 i on, so the packs of the halves are in order.
  static jpeg_simd::PixelBlock<Avx2> LoadBlock(const uint8_t* p) {
    return {Lanes(p, 48), Lanes(p + 8, 48), Lanes(p + 24, 48), Lanes(p + 32, 48)};
  }
  static jpeg_simd::PixelBlock<Avx2> LoadSplitBlock(const uint8_t* p) {
    return {Lanes(p, 24), Lanes(p + 8, 24), Lanes(p + 48, 24), Lanes(p + 56, 24)};
  }
  static Vector InOrder(Vector v) { return v; }
  static void Store(uint8_t* dst, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v); }
  static Vector PackBytes(Vector a, Vector b) { return _mm256_packus_epi16(a, b); }
  static Vector AvgBytes(Vector a, Vector b) { return _mm256_avg_epu8(a, b); }
  static Vector InterleaveLowBytes(Vector a, Vector b) { return _mm256_unpacklo_epi8(a, b); }
  static Vector InterleaveHighBytes(Vector a, Vector b) { return _mm256_unpackhi_epi8(a, b); }
  static Vector LowQwords(Vector a, Vector b) { return _mm256_unpacklo_epi64(a, b); }
  static Vector HighQwords(Vector a, Vector b) { return _mm256_unpackhi_epi64(a, b); }
  static Vector Broadcast(const std::array<int8_t, 16>& bytes) {
    return _mm256_broadcastsi128_si256(Load(bytes.data()));
  }
  static Vector Set(int16_t value) { return _mm256_set1_epi16(value); }
  static Vector Gather(Vector head, Vector headMask, Vector tail, Vector tailMask) {
    return Or(Shuffle(head, headMask), Shuffle(tail, tailMask));
  }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector Add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
  static Vector Shuffle(Vector a, Vector mask) { return _mm256_shuffle_epi8(a, mask); }
  static Vector MaddUbs(Vector a, Vector b) { return _mm256_maddubs_epi16(a, b); }
  static Vector MulHi(Vector a, Vector b) { return _mm256_mulhi_epi16(a, b); }
  static Vector MulHiUnsigned(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
  static Vector ShiftRightLogical(Vector a, int n) { return _mm256_srli_epi16(a, n); }
  static Vector ShiftRightArith(Vector a, int n) { return _mm256_srai_epi16(a, n); }
};

}  // namespace

void UpgradeYCbCrAvx2(YCbCrKernels& table) { jpeg_simd::JpegSubsampled<Avx2>::Install(table); }

}  // namespace rastrum
