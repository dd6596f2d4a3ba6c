// SSE2 chroma kernels, 16 chroma samples per step.
#include <emmintrin.h>

#include "chroma_rows.h"

namespace rastrum {
namespace {

// The Isa layer over 128-bit vectors. Here pack and unpack already keep the row order, so no lane
// fix-up is needed.
struct Sse2 {
  using Vector = __m128i;
  static constexpr int32_t kBytes = 16;
  // The last 0 to 15 samples of each row, and rows shorter than 16, go to the generic kernels.
  static constexpr SimdLevel kTailLevel = SimdLevel::kGeneric;
  static Vector Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static Vector Set16(int16_t value) { return _mm_set1_epi16(value); }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector Add16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
  static Vector ShiftRight16(Vector a, int n) { return _mm_srli_epi16(a, n); }
  static Vector Avg16(Vector a, Vector b) { return _mm_avg_epu16(a, b); }
  // Each word's low byte plus its high byte. For example, the bytes 200 and 100 form the word
  // 0x64C8, and 0xC8 + 0x64 = 300.
  static Vector PairSums(Vector a) {
    return _mm_add_epi16(_mm_and_si128(a, _mm_set1_epi16(0xFF)), _mm_srli_epi16(a, 8));
  }
  // packus saturates to 0..255. Down2x2's words peak at (1020 + 3) >> 2 = 255, so it only narrows.
  static Vector PackInOrder(Vector a, Vector b) { return _mm_packus_epi16(a, b); }
  static void Interleave(Vector a, Vector b, Vector& first, Vector& second) {
    first = _mm_unpacklo_epi8(a, b);
    second = _mm_unpackhi_epi8(a, b);
  }
};

}  // namespace

void UpgradeChromaSse2(ChromaKernels& table) { chroma_simd::ChromaRows<Sse2>::Install(table); }

}  // namespace rastrum
