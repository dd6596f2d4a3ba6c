// SSE2 chroma kernels: 16 chroma samples per step; sums are taken in 16-bit
// words so the averages are exact.
#include <emmintrin.h>

#include "../chroma_kernels.h"

namespace rastrum {
namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Words a[2i] + a[2i + 1] of 16 bytes.
inline __m128i PairSums(__m128i a) {
  return _mm_add_epi16(_mm_and_si128(a, _mm_set1_epi16(0xFF)), _mm_srli_epi16(a, 8));
}

void Down2x2RowSse2(const uint8_t* row0, const uint8_t* row1, uint8_t* dst, int32_t count) {
  const __m128i three = _mm_set1_epi16(3);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i sum = _mm_add_epi16(PairSums(Load(row0 + 2 * i + 16 * h)), PairSums(Load(row1 + 2 * i + 16 * h)));
      half[h] = _mm_srli_epi16(_mm_add_epi16(sum, three), 2);
    }
    Store(dst + i, _mm_packus_epi16(half[0], half[1]));
  }
  ChromaAt(SimdLevel::kGeneric).down2x2Row(row0 + 2 * i, row1 + 2 * i, dst + i, count - i);
}

void Down2x1RowSse2(const uint8_t* row, uint8_t* dst, int32_t count) {
  const __m128i low = _mm_set1_epi16(0xFF);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i a = Load(row + 2 * i + 16 * h);
      half[h] = _mm_avg_epu16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8));  // (a + b + 1) >> 1
    }
    Store(dst + i, _mm_packus_epi16(half[0], half[1]));
  }
  ChromaAt(SimdLevel::kGeneric).down2x1Row(row + 2 * i, dst + i, count - i);
}

void MergePairsRowSse2(const uint8_t* even, const uint8_t* odd, uint8_t* dst, int32_t count) {
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i a = Load(even + i), b = Load(odd + i);
    Store(dst + 2 * i, _mm_unpacklo_epi8(a, b));
    Store(dst + 2 * i + 16, _mm_unpackhi_epi8(a, b));
  }
  ChromaAt(SimdLevel::kGeneric).mergePairsRow(even + i, odd + i, dst + 2 * i, count - i);
}

void PackYCbYCrRowSse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t pairs) {
  int32_t i = 0;
  for (; i + 16 <= pairs; i += 16) {
    const __m128i chroma[2] = {_mm_unpacklo_epi8(Load(cb + i), Load(cr + i)),
                               _mm_unpackhi_epi8(Load(cb + i), Load(cr + i))};
    for (int h = 0; h < 2; ++h) {
      const __m128i luma = Load(y + 2 * i + 16 * h);
      Store(dst + 4 * i + 32 * h, _mm_unpacklo_epi8(luma, chroma[h]));
      Store(dst + 4 * i + 32 * h + 16, _mm_unpackhi_epi8(luma, chroma[h]));
    }
  }
  ChromaAt(SimdLevel::kGeneric).packYCbYCrRow(y + 2 * i, cb + i, cr + i, dst + 4 * i, pairs - i);
}

}  // namespace

void UpgradeChromaSse2(ChromaKernels& table) {
  table.down2x2Row = Down2x2RowSse2;
  table.down2x1Row = Down2x1RowSse2;
  table.mergePairsRow = MergePairsRowSse2;
  table.packYCbYCrRow = PackYCbYCrRowSse2;
}

}  // namespace rastrum
