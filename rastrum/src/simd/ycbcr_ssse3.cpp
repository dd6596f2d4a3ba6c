// SSSE3 JFIF RGB888 -> YCbCr 4:4:4, sixteen pixels per step.
#include <tmmintrin.h>

#include "../ycbcr_kernels.h"
#include "ycbcr_jpeg_row.h"

namespace rastrum {
namespace {

struct Ssse3 {
  using Vector = __m128i;
  static Vector Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static Vector Broadcast(const std::array<int8_t, 16>& bytes) { return Load(bytes.data()); }
  static Vector Set(int16_t value) { return _mm_set1_epi16(value); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
  static Vector Sub(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
  static Vector Shuffle(Vector a, Vector mask) { return _mm_shuffle_epi8(a, mask); }
  static Vector MaddUbs(Vector a, Vector b) { return _mm_maddubs_epi16(a, b); }
  static Vector MulLo(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
  static Vector MulHi(Vector a, Vector b) { return _mm_mulhi_epi16(a, b); }
  static Vector MulHiUnsigned(Vector a, Vector b) { return _mm_mulhi_epu16(a, b); }
  static Vector ShiftRightLogical(Vector a, int n) { return _mm_srli_epi16(a, n); }
  static Vector ShiftRightArith(Vector a, int n) { return _mm_srai_epi16(a, n); }
};

using Converter = jpeg_simd::JpegConverter<Ssse3>;

void Store(uint8_t* dst, __m128i first, __m128i second) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(first, second));
}

void Rgb888ToYCbCrJpegRowSsse3(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t width) {
  const Converter::Masks masks = Converter::MakeMasks();
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const uint8_t* s = src + 3 * x;
    const auto a = Converter::Convert(Ssse3::Load(s), Ssse3::Load(s + 8), masks);
    const auto b = Converter::Convert(Ssse3::Load(s + 24), Ssse3::Load(s + 32), masks);
    Store(y + x, a.y, b.y);
    Store(cb + x, a.cb, b.cb);
    Store(cr + x, a.cr, b.cr);
  }
  YCbCrAt(SimdLevel::kGeneric).rgb888ToYCbCrJpegRow(src + 3 * x, y + x, cb + x, cr + x, width - x);
}

}  // namespace

void UpgradeYCbCrSsse3(YCbCrKernels& table) { table.rgb888ToYCbCrJpegRow = Rgb888ToYCbCrJpegRowSsse3; }

}  // namespace rastrum
