// AVX-512 JFIF RGB888 -> YCbCr 4:4:4, 64 pixels per step. Lane i converts the
// pixels 16 i on, so the in-lane packs come out in order.
// GCC 12 reports the _mm512_undefined_* placeholders inside its own
// intrinsics as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "../ycbcr_kernels.h"
#include "ycbcr_jpeg_row.h"

namespace rastrum {
namespace {

struct Avx512 {
  using Vector = __m512i;
  static __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  // 16 bytes at p, p + 48, p + 96 and p + 144 into lanes 0..3.
  static Vector LoadLanes(const uint8_t* p) {
    const Vector low = _mm512_inserti32x4(_mm512_castsi128_si512(Load(p)), Load(p + 48), 1);
    return _mm512_inserti32x4(_mm512_inserti32x4(low, Load(p + 96), 2), Load(p + 144), 3);
  }
  static Vector Broadcast(const std::array<int8_t, 16>& bytes) { return _mm512_broadcast_i32x4(Load(bytes.data())); }
  static Vector Set(int16_t value) { return _mm512_set1_epi16(value); }
  static Vector Or(Vector a, Vector b) { return _mm512_or_si512(a, b); }
  static Vector Add(Vector a, Vector b) { return _mm512_add_epi16(a, b); }
  static Vector Sub(Vector a, Vector b) { return _mm512_sub_epi16(a, b); }
  static Vector Shuffle(Vector a, Vector mask) { return _mm512_shuffle_epi8(a, mask); }
  static Vector MaddUbs(Vector a, Vector b) { return _mm512_maddubs_epi16(a, b); }
  static Vector MulLo(Vector a, Vector b) { return _mm512_mullo_epi16(a, b); }
  static Vector MulHi(Vector a, Vector b) { return _mm512_mulhi_epi16(a, b); }
  static Vector MulHiUnsigned(Vector a, Vector b) { return _mm512_mulhi_epu16(a, b); }
  static Vector ShiftRightLogical(Vector a, int n) { return _mm512_srli_epi16(a, static_cast<unsigned>(n)); }
  static Vector ShiftRightArith(Vector a, int n) { return _mm512_srai_epi16(a, static_cast<unsigned>(n)); }
};

using Converter = jpeg_simd::JpegConverter<Avx512>;

void Store(uint8_t* dst, __m512i first, __m512i second) { _mm512_storeu_si512(dst, _mm512_packus_epi16(first, second)); }

void Rgb888ToYCbCrJpegRowAvx512(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t width) {
  const Converter::Masks masks = Converter::MakeMasks();
  int32_t x = 0;
  // The last byte read is byte 191 of the 192 the 64 pixels span.
  for (; x + 64 <= width; x += 64) {
    const uint8_t* s = src + 3 * x;
    const auto a = Converter::Convert(Avx512::LoadLanes(s), Avx512::LoadLanes(s + 8), masks);
    const auto b = Converter::Convert(Avx512::LoadLanes(s + 24), Avx512::LoadLanes(s + 32), masks);
    Store(y + x, a.y, b.y);
    Store(cb + x, a.cb, b.cb);
    Store(cr + x, a.cr, b.cr);
  }
  YCbCrAt(SimdLevel::kAvx2).rgb888ToYCbCrJpegRow(src + 3 * x, y + x, cb + x, cr + x, width - x);
}

}  // namespace

void UpgradeYCbCrAvx512(YCbCrKernels& table) { table.rgb888ToYCbCrJpegRow = Rgb888ToYCbCrJpegRowAvx512; }

}  // namespace rastrum
