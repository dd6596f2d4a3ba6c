// SSSE3 JFIF RGB888 -> YCbCr 4:4:4: sixteen pixels per step, eight per word
// vector, exact (see ycbcr_jpeg_constants.h).
#include <tmmintrin.h>

#include "../ycbcr_kernels.h"
#include "ycbcr_jpeg_constants.h"

namespace rastrum {
namespace {

using namespace jpeg_simd;

inline __m128i Load(const std::array<int8_t, 16>& bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

inline __m128i Pair(const int16_t (&c)[2]) {
  return _mm_set1_epi32(static_cast<int32_t>(uint32_t(uint16_t(c[0])) | (uint32_t(uint16_t(c[1])) << 16)));
}

struct Masks {
  __m128i lo[3], hi[3];
};

// Eight pixels' B, G, R as words; the pixels' bytes are lo[0..15], hi[0..7].
inline void GatherWords(__m128i lo, __m128i hi, const Masks& m, __m128i (&bgr)[3]) {
  for (int k = 0; k < 3; ++k) bgr[k] = _mm_or_si128(_mm_shuffle_epi8(lo, m.lo[k]), _mm_shuffle_epi8(hi, m.hi[k]));
}

inline __m128i TruncQuotients(__m128i numerator, __m128 scale, __m128 bias) {
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(numerator), scale), bias));
}

struct Eight {
  __m128i y, cb, cr;  // words
};

// (dRG or dBG) + 257 + mulhi(other difference, coefficient), halved.
inline __m128i HalfSum(__m128i half, __m128i other, int16_t coefficient) {
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(half, _mm_set1_epi16(kChromaBias)),
                                    _mm_mulhi_epi16(other, _mm_set1_epi16(coefficient)));
  return _mm_srai_epi16(sum, 1);
}

inline Eight Convert8(const __m128i (&bgr)[3]) {
  const __m128i dRG = _mm_sub_epi16(bgr[2], bgr[1]);
  const __m128i dBG = _mm_sub_epi16(bgr[0], bgr[1]);
  const __m128i dBG2 = _mm_add_epi16(dBG, dBG);
  const __m128i yPair = Pair(kYOverW);
  const __m128 yScale = _mm_set1_ps(kYScale), yBias = _mm_set1_ps(kYBias);
  const __m128i lo = TruncQuotients(_mm_madd_epi16(_mm_unpacklo_epi16(dRG, dBG2), yPair), yScale, yBias);
  const __m128i hi = TruncQuotients(_mm_madd_epi16(_mm_unpackhi_epi16(dRG, dBG2), yPair), yScale, yBias);
  const __m128i luma = _mm_add_epi16(_mm_packs_epi32(lo, hi), _mm_sub_epi16(bgr[1], _mm_set1_epi16(kYUnbias)));
  return {luma, HalfSum(dBG, dRG, kCbRedDiff), HalfSum(dRG, dBG, kCrBlueDiff)};
}

void Rgb888ToYCbCrJpegRowSsse3(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t width) {
  Masks m;
  for (int k = 0; k < 3; ++k) {
    const PixelWordMasks masks = ChannelWordMasks(k, 0);
    m.lo[k] = Load(masks.fromLo);
    m.hi[k] = Load(masks.fromHi);
  }
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i* s = reinterpret_cast<const __m128i*>(src + 3 * x);
    const __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1), c = _mm_loadu_si128(s + 2);
    __m128i first[3], second[3];
    GatherWords(a, b, m, first);
    GatherWords(_mm_alignr_epi8(c, b, 8), _mm_srli_si128(c, 8), m, second);
    const Eight p = Convert8(first), q = Convert8(second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), _mm_packus_epi16(p.y, q.y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x), _mm_packus_epi16(p.cb, q.cb));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x), _mm_packus_epi16(p.cr, q.cr));
  }
  YCbCrAt(SimdLevel::kGeneric).rgb888ToYCbCrJpegRow(src + 3 * x, y + x, cb + x, cr + x, width - x);
}

}  // namespace

void UpgradeYCbCrSsse3(YCbCrKernels& table) { table.rgb888ToYCbCrJpegRow = Rgb888ToYCbCrJpegRowSsse3; }

}  // namespace rastrum
