// AVX2 row digest: 16 pixels a step as two halves of eight, each half's four
// pixel pairs multiplied in the 64-bit lanes of its own sums.
#include <immintrin.h>

#include "../digest_kernels.h"

namespace rastrum {
namespace {

struct Sums {
  __m256i first = _mm256_setzero_si256(), second = _mm256_setzero_si256();
  void Add(__m256i pixels, const uint32_t* key) {
    const __m256i a = _mm256_add_epi32(pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key)));
    const __m256i b = _mm256_add_epi32(pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key + 4)));
    first = _mm256_add_epi64(first, _mm256_mul_epu32(a, _mm256_srli_epi64(a, 32)));
    second = _mm256_add_epi64(second, _mm256_mul_epu32(b, _mm256_srli_epi64(b, 32)));
  }
};

// The first n (0..8) pixels of a half, zeros after them.
__m256i LoadFirst(const uint8_t* pixels, int32_t n) {
  const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  return _mm256_maskload_epi32(reinterpret_cast<const int*>(pixels), mask);
}

void DigestRowAvx2(const uint8_t* row, int32_t width, const uint32_t* key, uint64_t* digest) {
  Sums low, high;  // pixels 0..7 and 8..15 of each 16: lanes 0..3 and 4..7
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    low.Add(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x)), key + x);
    high.Add(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x + 32)), key + x + 8);
  }
  if (x < width) {
    const int32_t left = width - x;
    low.Add(LoadFirst(row + 4 * x, left < 8 ? left : 8), key + x);
    high.Add(LoadFirst(row + 4 * x + 32, left > 8 ? left - 8 : 0), key + x + 8);
  }
  auto* out = reinterpret_cast<__m256i*>(digest);
  _mm256_storeu_si256(out, low.first);
  _mm256_storeu_si256(out + 1, high.first);
  _mm256_storeu_si256(out + 2, low.second);
  _mm256_storeu_si256(out + 3, high.second);
}

}  // namespace

void UpgradeDigestAvx2(DigestKernels& table) { table.digestRow = DigestRowAvx2; }

}  // namespace rastrum
