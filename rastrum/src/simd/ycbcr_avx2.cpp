// AVX2 JFIF RGB888 -> YCbCr 4:4:4: 32 pixels per step, each 128-bit lane
// converting eight, exact (see ycbcr_jpeg_constants.h).
#include <immintrin.h>

#include "../ycbcr_kernels.h"
#include "ycbcr_jpeg_constants.h"

namespace rastrum {
namespace {

using namespace jpeg_simd;

inline __m256i Load2(const std::array<int8_t, 16>& lane0, const std::array<int8_t, 16>& lane1) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lane0.data()))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane1.data())), 1);
}

inline __m256i Load2(const uint8_t* lane0, const uint8_t* lane1) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lane0))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane1)), 1);
}

inline __m256i Pair(const int16_t (&c)[2]) {
  return _mm256_set1_epi32(static_cast<int32_t>(uint32_t(uint16_t(c[0])) | (uint32_t(uint16_t(c[1])) << 16)));
}

struct Masks {
  __m256i lo[3], hi[3];
};

inline __m256i TruncQuotients(__m256i numerator, __m256 scale, __m256 bias) {
  return _mm256_cvttps_epi32(_mm256_fmadd_ps(_mm256_cvtepi32_ps(numerator), scale, bias));
}

// (dRG or dBG) + 257 + mulhi(other difference, coefficient), halved.
inline __m256i HalfSum(__m256i half, __m256i other, int16_t coefficient) {
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(half, _mm256_set1_epi16(kChromaBias)),
                                       _mm256_mulhi_epi16(other, _mm256_set1_epi16(coefficient)));
  return _mm256_srai_epi16(sum, 1);
}

struct Sixteen {
  __m256i y, cb, cr;  // words, pixels 0..7 in lane 0 and 8..15 in lane 1
};

// Sixteen pixels of 48 bytes: lane 0 gets bytes 0..23, lane 1 bytes 24..47,
// read without touching anything past byte 47.
inline Sixteen Convert16(const uint8_t* s, const Masks& m) {
  const __m256i head = Load2(s, s + 24), tail = Load2(s + 16, s + 32);
  __m256i bgr[3];
  for (int k = 0; k < 3; ++k)
    bgr[k] = _mm256_or_si256(_mm256_shuffle_epi8(head, m.lo[k]), _mm256_shuffle_epi8(tail, m.hi[k]));
  const __m256i dRG = _mm256_sub_epi16(bgr[2], bgr[1]);
  const __m256i dBG = _mm256_sub_epi16(bgr[0], bgr[1]);
  const __m256i dBG2 = _mm256_add_epi16(dBG, dBG);
  const __m256i yPair = Pair(kYOverW);
  const __m256 yScale = _mm256_set1_ps(kYScale), yBias = _mm256_set1_ps(kYBias);
  const __m256i lo = TruncQuotients(_mm256_madd_epi16(_mm256_unpacklo_epi16(dRG, dBG2), yPair), yScale, yBias);
  const __m256i hi = TruncQuotients(_mm256_madd_epi16(_mm256_unpackhi_epi16(dRG, dBG2), yPair), yScale, yBias);
  const __m256i luma =
      _mm256_add_epi16(_mm256_packs_epi32(lo, hi), _mm256_sub_epi16(bgr[1], _mm256_set1_epi16(kYUnbias)));
  return {luma, HalfSum(dBG, dRG, kCbRedDiff), HalfSum(dRG, dBG, kCrBlueDiff)};
}

inline void StoreBytes(uint8_t* dst, __m256i first, __m256i second) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                      _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8));
}

void Rgb888ToYCbCrJpegRowAvx2(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t width) {
  Masks m;
  for (int k = 0; k < 3; ++k) {
    const PixelWordMasks lane0 = ChannelWordMasks(k, 0), lane1 = ChannelWordMasks(k, 8);
    m.lo[k] = Load2(lane0.fromLo, lane1.fromLo);
    m.hi[k] = Load2(lane0.fromHi, lane1.fromHi);
  }
  int32_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const Sixteen p = Convert16(src + 3 * x, m), q = Convert16(src + 3 * x + 48, m);
    StoreBytes(y + x, p.y, q.y);
    StoreBytes(cb + x, p.cb, q.cb);
    StoreBytes(cr + x, p.cr, q.cr);
  }
  YCbCrAt(SimdLevel::kSsse3).rgb888ToYCbCrJpegRow(src + 3 * x, y + x, cb + x, cr + x, width - x);
}

}  // namespace

void UpgradeYCbCrAvx2(YCbCrKernels& table) { table.rgb888ToYCbCrJpegRow = Rgb888ToYCbCrJpegRowAvx2; }

}  // namespace rastrum
