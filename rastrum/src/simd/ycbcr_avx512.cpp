// AVX-512 JFIF RGB888 -> YCbCr 4:4:4, 64 pixels per step.
#include "avx512_intrinsics.h"

#include "ycbcr_jpeg_row.h"

namespace rastrum {
namespace {

struct Avx512 {
  using Vector = __m512i;
  static constexpr int32_t kLanes = 4;
  static constexpr SimdLevel kTailLevel = SimdLevel::kAvx2;
  static __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static Vector LoadLanes(const uint8_t* p) {
    const Vector low = _mm512_inserti32x4(_mm512_castsi128_si512(Load(p)), Load(p + 48), 1);
    return _mm512_inserti32x4(_mm512_inserti32x4(low, Load(p + 96), 2), Load(p + 144), 3);
  }
  static void StorePacked(uint8_t* dst, Vector a, Vector b) { _mm512_storeu_si512(dst, _mm512_packus_epi16(a, b)); }
  static Vector Broadcast(const std::array<int8_t, 16>& bytes) { return _mm512_broadcast_i32x4(Load(bytes.data())); }
  static Vector Set(int16_t value) { return _mm512_set1_epi16(value); }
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

void UpgradeYCbCrAvx512(YCbCrKernels& table) { table.rgb888ToYCbCrJpegRow = jpeg_simd::JpegConverter<Avx512>::Row; }

}  // namespace rastrum
