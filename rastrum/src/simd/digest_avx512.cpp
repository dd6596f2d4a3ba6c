// AVX-512 row digests: 16 pixels a step, their eight pixel pairs multiplied
// in the 64-bit lanes of the sums; the last pixels by one masked load.
#include "avx512_intrinsics.h"

#include <cstddef>

#include "../digest_kernels.h"

namespace rastrum {
namespace {

// kRows rows side by side, sharing each step's key loads. A desktop that is
// not in cache is then read as that many streams at once, which one core
// fetches faster than a single one, and each row's lines are asked for a few
// steps ahead: on an Intel Xeon a 1920x1080 desktop from memory takes 0.52 ms,
// against 0.83 ms row by row, and the same 0.30 ms either way from cache.
// (A prefetch past the image is harmless: it never faults.)
constexpr int32_t kPrefetchAhead = 512;

template <int kRows>
void DigestRowGroup(const uint8_t* src, std::ptrdiff_t step, int32_t width, const uint32_t* key, uint64_t* digests) {
  __m512i first[kRows], second[kRows];
  for (int r = 0; r < kRows; ++r) first[r] = second[r] = _mm512_setzero_si512();
  const auto add = [&](int32_t x, auto loadPixels) {
    const __m512i keyA = _mm512_loadu_si512(key + x), keyB = _mm512_loadu_si512(key + x + 4);
    for (int r = 0; r < kRows; ++r) {
      __builtin_prefetch(src + r * step + 4 * x + kPrefetchAhead);
      const __m512i pixels = loadPixels(src + r * step + 4 * x);
      const __m512i a = _mm512_add_epi32(pixels, keyA), b = _mm512_add_epi32(pixels, keyB);
      first[r] = _mm512_add_epi64(first[r], _mm512_mul_epu32(a, _mm512_srli_epi64(a, 32)));
      second[r] = _mm512_add_epi64(second[r], _mm512_mul_epu32(b, _mm512_srli_epi64(b, 32)));
    }
  };
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) add(x, [](const uint8_t* p) { return _mm512_loadu_si512(p); });
  if (x < width) {
    const auto mask = static_cast<__mmask16>((1u << (width - x)) - 1);
    add(x, [mask](const uint8_t* p) { return _mm512_maskz_loadu_epi32(mask, p); });
  }
  for (int r = 0; r < kRows; ++r) {
    _mm512_storeu_si512(digests + 16 * r, first[r]);
    _mm512_storeu_si512(digests + 16 * r + 8, second[r]);
  }
}

void DigestRowsAvx512(const uint8_t* src, std::ptrdiff_t step, int32_t width, int32_t height, const uint32_t* key,
                      uint64_t* digests) {
  // Eight rows keep sixteen sums in registers; a 32-bit build has eight.
  constexpr int kGroup = kManyVectorRegisters ? 8 : 1;
  DigestInGroups<kGroup>(DigestRowGroup<kGroup>, DigestRowGroup<1>, src, step, width, height, key, digests);
}

}  // namespace

void UpgradeDigestAvx512(DigestKernels& table) { table.digestRows = DigestRowsAvx512; }

}  // namespace rastrum
