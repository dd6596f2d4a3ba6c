// AVX2 chroma kernels, 32 chroma samples per step. In-lane packs and unpacks
// are put back in order with one cross-lane permute.
#include <immintrin.h>

#include "chroma_rows.h"

namespace rastrum {
namespace {

// The Isa layer that ChromaRows expects, over 256-bit vectors. AVX2 byte packs and unpacks work
// inside each 128-bit lane, so PackInOrder and Interleave each add a cross-lane step to put the
// bytes back in row order.
struct Avx2 {
  using Vector = __m256i;
  static constexpr int32_t kBytes = 32;
  // Rows shorter than 32 samples, and the last 0 to 31 samples of every row, are done by the SSE2
  // kernels.
  static constexpr SimdLevel kTailLevel = SimdLevel::kSse2;
  static Vector Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static Vector Set16(int16_t value) { return _mm256_set1_epi16(value); }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
  static Vector ShiftRight16(Vector a, int n) { return _mm256_srli_epi16(a, n); }
  static Vector Avg16(Vector a, Vector b) { return _mm256_avg_epu16(a, b); }
  // maddubs multiplies each unsigned byte by 1 and adds neighbouring products into a word, so each
  // sum is at most 510 and never saturates.
  static Vector PairSums(Vector a) { return _mm256_maddubs_epi16(a, _mm256_set1_epi8(1)); }
  // packus gives 64-bit quarters a0 b0 a1 b1, where a0 is a's lane 0 packed; 0xD8 picks quarters
  // 0, 2, 1, 3, giving a0 a1 b0 b1.
  static Vector PackInOrder(Vector a, Vector b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8); }
  static void Interleave(Vector a, Vector b, Vector& first, Vector& second) {
    const Vector lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
    // lo holds the pairs from bytes 0-7 of each lane and hi those from bytes 8-15. 0x20 joins
    // their low lanes, which are bytes 0-15 of a and b alternating, and 0x31 joins their high
    // lanes, which are bytes 16-31.
    first = _mm256_permute2x128_si256(lo, hi, 0x20);
    second = _mm256_permute2x128_si256(lo, hi, 0x31);
  }
};

}  // namespace

void UpgradeChromaAvx2(ChromaKernels& table) { chroma_simd::ChromaRows<Avx2>::Install(table); }

}  // namespace rastrum
