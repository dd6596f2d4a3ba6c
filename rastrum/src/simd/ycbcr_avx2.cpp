// AVX2 JFIF RGB888 -> YCbCr 4:4:4, 32 pixels per step. Lane 1 converts the
// pixels 16 on from lane 0's, so the in-lane packs come out in order.
#include <immintrin.h>

#include "../ycbcr_kernels.h"
#include "ycbcr_jpeg_row.h"

namespace rastrum {
namespace {

struct Avx2 {
  using Vector = __m256i;
  static __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  // 16 bytes at p into lane 0 and 16 bytes at p + 48 into lane 1.
  static Vector LoadLanes(const uint8_t* p) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load(p)), Load(p + 48), 1);
  }
  static Vector Broadcast(const std::array<int8_t, 16>& bytes) {
    return _mm256_broadcastsi128_si256(Load(bytes.data()));
  }
  static Vector Set(int16_t value) { return _mm256_set1_epi16(value); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector Add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
  static Vector Sub(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
  static Vector Shuffle(Vector a, Vector mask) { return _mm256_shuffle_epi8(a, mask); }
  static Vector MaddUbs(Vector a, Vector b) { return _mm256_maddubs_epi16(a, b); }
  static Vector MulLo(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
  static Vector MulHi(Vector a, Vector b) { return _mm256_mulhi_epi16(a, b); }
  static Vector MulHiUnsigned(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
  static Vector ShiftRightLogical(Vector a, int n) { return _mm256_srli_epi16(a, n); }
  static Vector ShiftRightArith(Vector a, int n) { return _mm256_srai_epi16(a, n); }
};

using Converter = jpeg_simd::JpegConverter<Avx2>;

void Store(uint8_t* dst, __m256i first, __m256i second) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(first, second));
}

void Rgb888ToYCbCrJpegRowAvx2(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t width) {
  const Converter::Masks masks = Converter::MakeMasks();
  int32_t x = 0;
  // Pixels 0..7 | 16..23 and 8..15 | 24..31; the last byte read is byte 95.
  for (; x + 32 <= width; x += 32) {
    const uint8_t* s = src + 3 * x;
    const auto a = Converter::Convert(Avx2::LoadLanes(s), Avx2::LoadLanes(s + 8), masks);
    const auto b = Converter::Convert(Avx2::LoadLanes(s + 24), Avx2::LoadLanes(s + 32), masks);
    Store(y + x, a.y, b.y);
    Store(cb + x, a.cb, b.cb);
    Store(cr + x, a.cr, b.cr);
  }
  YCbCrAt(SimdLevel::kSsse3).rgb888ToYCbCrJpegRow(src + 3 * x, y + x, cb + x, cr + x, width - x);
}

}  // namespace

void UpgradeYCbCrAvx2(YCbCrKernels& table) { table.rgb888ToYCbCrJpegRow = Rgb888ToYCbCrJpegRowAvx2; }

}  // namespace rastrum
