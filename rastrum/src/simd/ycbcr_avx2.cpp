// AVX2 JFIF RGB888 -> YCbCr 4:4:4, 32 pixels per step.
#include <immintrin.h>

#include "ycbcr_jpeg_row.h"

namespace rastrum {
namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr int32_t kLanes = 2;
  static constexpr SimdLevel kTailLevel = SimdLevel::kSsse3;
  static __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static Vector LoadLanes(const uint8_t* p) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load(p)), Load(p + 48), 1);
  }
  static void StorePacked(uint8_t* dst, Vector a, Vector b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(a, b));
  }
  static Vector Broadcast(const std::array<int8_t, 16>& bytes) {
    return _mm256_broadcastsi128_si256(Load(bytes.data()));
  }
  static Vector Set(int16_t value) { return _mm256_set1_epi16(value); }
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

void UpgradeYCbCrAvx2(YCbCrKernels& table) { table.rgb888ToYCbCrJpegRow = jpeg_simd::JpegConverter<Avx2>::Row; }

}  // namespace rastrum
