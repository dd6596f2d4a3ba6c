// AVX-512 JFIF RGB888 -> YCbCr 4:4:4, 4:2:2 and 4:2:0, 64 pixels per step.
#include "avx512_intrinsics.h"

#include "ycbcr_jpeg_subsampled.h"

namespace rastrum {
namespace {

struct Avx512 {
  using Vector = __m512i;
  static constexpr int32_t kLanes = 4;
  static constexpr SimdLevel kTailLevel = SimdLevel::kAvx2;
  static __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  // Dword indices of four 16-byte lanes, lane i from dword first + step * i
  // of a pair of vectors.
  static Vector LaneIndices(int first, int step) {
    return _mm512_setr_epi32(first, first + 1, first + 2, first + 3, first + step, first + step + 1,
                             first + step + 2, first + step + 3, first + 2 * step, first + 2 * step + 1,
                             first + 2 * step + 2, first + 2 * step + 3, first + 3 * step, first + 3 * step + 1,
                             first + 3 * step + 2, first + 3 * step + 3);
  }
  // Three loads of the step's 192 bytes and a two-vector dword permute per
  // head and tail, instead of a load and an insert per lane. The compiler
  // keeps the index vectors out of the loop.
  static jpeg_simd::PixelBlock<Avx512> LoadSplitBlock(const uint8_t* p) {
    const Vector p0 = _mm512_loadu_si512(p), p1 = _mm512_loadu_si512(p + 64), p2 = _mm512_loadu_si512(p + 128);
    return {_mm512_permutex2var_epi32(p0, LaneIndices(0, 6), p1), _mm512_permutex2var_epi32(p0, LaneIndices(2, 6), p1),
            _mm512_permutex2var_epi32(p1, LaneIndices(8, 6), p2),
            _mm512_permutex2var_epi32(p1, LaneIndices(10, 6), p2)};
  }
  // The split halves, whose packs InOrder puts back in order with one qword permute.
  static jpeg_simd::PixelBlock<Avx512> LoadBlock(const uint8_t* p) { return LoadSplitBlock(p); }
  static Vector InOrder(Vector v) { return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), v); }
  static void Store(uint8_t* dst, Vector v) { _mm512_storeu_si512(dst, v); }
  static Vector PackBytes(Vector a, Vector b) { return _mm512_packus_epi16(a, b); }
  static Vector AvgBytes(Vector a, Vector b) { return _mm512_avg_epu8(a, b); }
  static Vector InterleaveLowBytes(Vector a, Vector b) { return _mm512_unpacklo_epi8(a, b); }
  static Vector InterleaveHighBytes(Vector a, Vector b) { return _mm512_unpackhi_epi8(a, b); }
  static Vector LowQwords(Vector a, Vector b) { return _mm512_unpacklo_epi64(a, b); }
  static Vector HighQwords(Vector a, Vector b) { return _mm512_unpackhi_epi64(a, b); }
  static Vector Broadcast(const std::array<int8_t, 16>& bytes) { return _mm512_broadcast_i32x4(Load(bytes.data())); }
  static Vector Set(int16_t value) { return _mm512_set1_epi16(value); }
  // The bytes the head's mask leaves zero come from the tail.
  static Vector Gather(Vector head, Vector headMask, Vector tail, Vector tailMask) {
    return _mm512_mask_shuffle_epi8(Shuffle(head, headMask), _mm512_movepi8_mask(headMask), tail, tailMask);
  }
  static Vector Or(Vector a, Vector b) { return _mm512_or_si512(a, b); }
  static Vector Add(Vector a, Vector b) { return _mm512_add_epi16(a, b); }
  static Vector Shuffle(Vector a, Vector mask) { return _mm512_shuffle_epi8(a, mask); }
  static Vector MaddUbs(Vector a, Vector b) { return _mm512_maddubs_epi16(a, b); }
  static Vector MulHi(Vector a, Vector b) { return _mm512_mulhi_epi16(a, b); }
  static Vector MulHiUnsigned(Vector a, Vector b) { return _mm512_mulhi_epu16(a, b); }
  static Vector ShiftRightLogical(Vector a, int n) { return _mm512_srli_epi16(a, static_cast<unsigned>(n)); }
  static Vector ShiftRightArith(Vector a, int n) { return _mm512_srai_epi16(a, static_cast<unsigned>(n)); }
};

}  // namespace

void UpgradeYCbCrAvx512(YCbCrKernels& table) { jpeg_simd::JpegSubsampled<Avx512>::Install(table); }

}  // namespace rastrum
