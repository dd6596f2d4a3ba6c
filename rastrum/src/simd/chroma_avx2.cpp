// AVX2 chroma kernels: 32 chroma samples per step. In-lane packs and unpacks
// are put back in order with one cross-lane permute.
#include <immintrin.h>

#include "../chroma_kernels.h"

namespace rastrum {
namespace {

inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Packs two word vectors to bytes in their original order.
inline __m256i PackInOrder(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}

// Byte-interleaves a and b; first and second receive the two halves in order.
inline void Interleave(__m256i a, __m256i b, __m256i& first, __m256i& second) {
  const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
  first = _mm256_permute2x128_si256(lo, hi, 0x20);
  second = _mm256_permute2x128_si256(lo, hi, 0x31);
}

void Down2x2RowAvx2(const uint8_t* row0, const uint8_t* row1, uint8_t* dst, int32_t count) {
  const __m256i ones = _mm256_set1_epi8(1), three = _mm256_set1_epi16(3);
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m256i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(Load(row0 + 2 * i + 32 * h), ones),
                                           _mm256_maddubs_epi16(Load(row1 + 2 * i + 32 * h), ones));
      half[h] = _mm256_srli_epi16(_mm256_add_epi16(sum, three), 2);
    }
    Store(dst + i, PackInOrder(half[0], half[1]));
  }
  ChromaAt(SimdLevel::kSse2).down2x2Row(row0 + 2 * i, row1 + 2 * i, dst + i, count - i);
}

void Down2x1RowAvx2(const uint8_t* row, uint8_t* dst, int32_t count) {
  const __m256i low = _mm256_set1_epi16(0xFF);
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m256i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i a = Load(row + 2 * i + 32 * h);
      half[h] = _mm256_avg_epu16(_mm256_and_si256(a, low), _mm256_srli_epi16(a, 8));  // (a + b + 1) >> 1
    }
    Store(dst + i, PackInOrder(half[0], half[1]));
  }
  ChromaAt(SimdLevel::kSse2).down2x1Row(row + 2 * i, dst + i, count - i);
}

void MergePairsRowAvx2(const uint8_t* even, const uint8_t* odd, uint8_t* dst, int32_t count) {
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m256i first, second;
    Interleave(Load(even + i), Load(odd + i), first, second);
    Store(dst + 2 * i, first);
    Store(dst + 2 * i + 32, second);
  }
  ChromaAt(SimdLevel::kSse2).mergePairsRow(even + i, odd + i, dst + 2 * i, count - i);
}

void PackYCbYCrRowAvx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t pairs) {
  int32_t i = 0;
  for (; i + 32 <= pairs; i += 32) {
    __m256i chroma[2];
    Interleave(Load(cb + i), Load(cr + i), chroma[0], chroma[1]);
    for (int h = 0; h < 2; ++h) {
      __m256i first, second;
      Interleave(Load(y + 2 * i + 32 * h), chroma[h], first, second);
      Store(dst + 4 * i + 64 * h, first);
      Store(dst + 4 * i + 64 * h + 32, second);
    }
  }
  ChromaAt(SimdLevel::kSse2).packYCbYCrRow(y + 2 * i, cb + i, cr + i, dst + 4 * i, pairs - i);
}

}  // namespace

void UpgradeChromaAvx2(ChromaKernels& table) {
  table.down2x2Row = Down2x2RowAvx2;
  table.down2x1Row = Down2x1RowAvx2;
  table.mergePairsRow = MergePairsRowAvx2;
  table.packYCbYCrRow = PackYCbYCrRowAvx2;
}

}  // namespace rastrum
