// SSSE3 JFIF RGB888 -> YCbCr 4:4:4, sixteen pixels per step.
#include <tmmintrin.h>

#include "ycbcr_jpeg_row.h"

namespace rastrum {
namespace {

struct Ssse3 {
  using Vector = __m128i;
  static constexpr int32_t kLanes = 1;
  static constexpr SimdLevel kTailLevel = SimdLevel::kGeneric;
  static Vector LoadLanes(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void StorePacked(uint8_t* dst, Vector a, Vector b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(a, b));
  }
  static Vector Broadcast(const std::array<int8_t, 16>& bytes) { return LoadLanes(bytes.data()); }
  static Vector Set(int16_t value) { return _mm_set1_epi16(value); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
  static Vector Shuffle(Vector a, Vector mask) { return _mm_shuffle_epi8(a, mask); }
  static Vector MaddUbs(Vector a, Vector b) { return _mm_maddubs_epi16(a, b); }
  static Vector MulHi(Vector a, Vector b) { return _mm_mulhi_epi16(a, b); }
  static Vector MulHiUnsigned(Vector a, Vector b) { return _mm_mulhi_epu16(a, b); }
  static Vector ShiftRightLogical(Vector a, int n) { return _mm_srli_epi16(a, n); }
  static Vector ShiftRightArith(Vector a, int n) { return _mm_srai_epi16(a, n); }
};

}  // namespace

void UpgradeYCbCrSsse3(YCbCrKernels& table) { table.rgb888ToYCbCrJpegRow = jpeg_simd::JpegConverter<Ssse3>::Row; }

}  // namespace rastrum
