// AVX2 channel kernels: eight pixels per in-lane shuffle, compacted with vpermd.
#include <immintrin.h>

#include "../channel_kernels.h"
#include "swap_c4_c3_ssse3.h"

namespace rastrum {
namespace {

void SwapC4ToC3RowAvx2(const uint8_t* src, uint8_t* dst, int32_t width, const int32_t order[3]) {
  const __m256i mask = _mm256_broadcastsi128_si256(SwapC4ToC3Mask(order));
  const __m256i compact = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  int32_t x = 0;
  // Each 32-byte store carries 24 bytes of pixels and 8 the next store
  // overwrites; the last block stores only its 24, so nothing lands past the row.
  for (; x + 32 <= width; x += 32) {
    const uint8_t* s = src + 4 * x;
    uint8_t* d = dst + 3 * x;
    __m256i v[4];
    for (int i = 0; i < 4; ++i) {
      const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * i));
      v[i] = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(in, mask), compact);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v[0]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 24), v[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 48), v[2]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 72), _mm256_castsi256_si128(v[3]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 88), _mm256_extracti128_si256(v[3], 1));
  }
  ChannelAt(SimdLevel::kSsse3).swapC4ToC3Row(src + 4 * x, dst + 3 * x, width - x, order);
}

}  // namespace

void UpgradeChannelAvx2(ChannelKernels& table) { table.swapC4ToC3Row = SwapC4ToC3RowAvx2; }

}  // namespace rastrum
