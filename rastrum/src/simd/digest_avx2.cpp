// AVX2 row digests: 16 pixels a step as two halves of eight, each half's four
// pixel pairs multiplied in the 64-bit lanes of its own sums.
#include <immintrin.h>

#include <cstddef>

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

// kRows rows side by side, sharing each step's key loads, so that a desktop
// not in cache is read as that many streams at once (as in the AVX-512
// kernel; two rows, as sixteen registers hold no more sums, and one in a
// 32-bit build).
template <int kRows>
void DigestRowGroup(const uint8_t* src, std::ptrdiff_t step, int32_t width, const uint32_t* key, uint64_t* digests) {
  Sums low[kRows], high[kRows];  // pixels 0..7 and 8..15 of each 16: lanes 0..3 and 4..7
  int32_t x = 0;
  for (; x + 16 <= width; x += 16)
    for (int r = 0; r < kRows; ++r) {
      const uint8_t* pixels = src + r * step + 4 * x;
      low[r].Add(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels)), key + x);
      high[r].Add(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 32)), key + x + 8);
    }
  if (x < width) {
    const int32_t left = width - x;
    for (int r = 0; r < kRows; ++r) {
      const uint8_t* pixels = src + r * step + 4 * x;
      low[r].Add(LoadFirst(pixels, left < 8 ? left : 8), key + x);
      high[r].Add(LoadFirst(pixels + 32, left > 8 ? left - 8 : 0), key + x + 8);
    }
  }
  for (int r = 0; r < kRows; ++r) {
    auto* out = reinterpret_cast<__m256i*>(digests + 16 * r);
    _mm256_storeu_si256(out, low[r].first);
    _mm256_storeu_si256(out + 1, high[r].first);
    _mm256_storeu_si256(out + 2, low[r].second);
    _mm256_storeu_si256(out + 3, high[r].second);
  }
}

void DigestRowsAvx2(const uint8_t* src, std::ptrdiff_t step, int32_t width, int32_t height, const uint32_t* key,
                    uint64_t* digests) {
  constexpr int kGroup = kManyVectorRegisters ? 2 : 1;
  DigestInGroups<kGroup>(DigestRowGroup<kGroup>, DigestRowGroup<1>, src, step, width, height, key, digests);
}

}  // namespace

void UpgradeDigestAvx2(DigestKernels& table) { table.digestRows = DigestRowsAvx2; }

}  // namespace rastrum
