// AVX-512 row digest: 16 pixels a step, their eight pixel pairs multiplied in
// the 64-bit lanes of the sums; the last pixels by one masked load.
#include "avx512_intrinsics.h"

#include "../digest_kernels.h"

namespace rastrum {
namespace {

void DigestRowAvx512(const uint8_t* row, int32_t width, const uint32_t* key, uint64_t* digest) {
  __m512i first = _mm512_setzero_si512(), second = _mm512_setzero_si512();
  const auto add = [&](__m512i pixels, int32_t x) {
    const __m512i a = _mm512_add_epi32(pixels, _mm512_loadu_si512(key + x));
    const __m512i b = _mm512_add_epi32(pixels, _mm512_loadu_si512(key + x + 4));
    first = _mm512_add_epi64(first, _mm512_mul_epu32(a, _mm512_srli_epi64(a, 32)));
    second = _mm512_add_epi64(second, _mm512_mul_epu32(b, _mm512_srli_epi64(b, 32)));
  };
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) add(_mm512_loadu_si512(row + 4 * x), x);
  if (x < width) add(_mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << (width - x)) - 1), row + 4 * x), x);
  _mm512_storeu_si512(digest, first);
  _mm512_storeu_si512(digest + 8, second);
}

}  // namespace

void UpgradeDigestAvx512(DigestKernels& table) { table.digestRow = DigestRowAvx512; }

}  // namespace rastrum
