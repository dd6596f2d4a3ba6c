// SSSE3 JFIF RGB888 -> YCbCr 4:4:4, 4:2:2 and 4:2:0, sixteen pixels per step.
#include <tmmintrin.h>

#include "ycbcr_jpeg_subsampled.h"

namespace rastrum {
namespace {

struct Ssse3 {
  using Vector = __m128i;
  static constexpr int32_t kLanes = 1;
  static constexpr SimdLevel kTailLevel = SimdLevel::kGeneric;
  static Vector Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  // With one lane both layouts are the pixels in order.
  static jpeg_simd::PixelBlock<Ssse3> LoadBlock(const uint8_t* p) { return {Load(p), Load(p + 8), Load(p + 24), Load(p + 32)}; }
  // Each vector is one whole 16-byte register. The four overlapping loads at 0, 8, 24 and 32 end
  // at byte 47, so they cover the 48 bytes of sixteen 3-byte pixels and read nothing past them.
  static jpeg_simd::PixelBlock<Ssse3> LoadSplitBlock(const uint8_t* p) { return LoadBlock(p); }
  static Vector InOrder(Vector v) { return v; }
  static void Store(uint8_t* dst, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v); }
  static Vector PackBytes(Vector a, Vector b) { return _mm_packus_epi16(a, b); }
  static Vector AvgBytes(Vector a, Vector b) { return _mm_avg_epu8(a, b); }
  static Vector InterleaveLowBytes(Vector a, Vector b) { return _mm_unpacklo_epi8(a, b); }
  static Vector InterleaveHighBytes(Vector a, Vector b) { return _mm_unpackhi_epi8(a, b); }
  static Vector LowQwords(Vector a, Vector b) { return _mm_unpacklo_epi64(a, b); }
  static Vector HighQwords(Vector a, Vector b) { return _mm_unpackhi_epi64(a, b); }
  static Vector Broadcast(const std::array<int8_t, 16>& bytes) { return Load(bytes.data()); }
  static Vector Set(int16_t value) { return _mm_set1_epi16(value); }
  static Vector Gather(Vector head, Vector headMask, Vector tail, Vector tailMask) {
    // pshufb zeroes every byte whose mask byte has its high bit set, so the OR merges the two
    // shuffles only when each mask clears the bytes the other one fills.
    return Or(Shuffle(head, headMask), Shuffle(tail, tailMask));
  }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
  static Vector Shuffle(Vector a, Vector mask) { return _mm_shuffle_epi8(a, mask); }
  // Multiplies unsigned bytes of a by signed bytes of b and adds adjacent products into
  // signed-saturated 16-bit words.
  static Vector MaddUbs(Vector a, Vector b) { return _mm_maddubs_epi16(a, b); }
  static Vector MulHi(Vector a, Vector b) { return _mm_mulhi_epi16(a, b); }
  static Vector MulHiUnsigned(Vector a, Vector b) { return _mm_mulhi_epu16(a, b); }
  static Vector ShiftRightLogical(Vector a, int n) { return _mm_srli_epi16(a, n); }
  static Vector ShiftRightArith(Vector a, int n) { return _mm_srai_epi16(a, n); }
};

}  // namespace

// YCbCrAt passes this at the SSSE3 index after a null SSE2 entry, so the table Install edits
// starts as the generic one.
void UpgradeYCbCrSsse3(YCbCrKernels& table) { jpeg_simd::JpegSubsampled<Ssse3>::Install(table); }

}  // namespace rastrum
