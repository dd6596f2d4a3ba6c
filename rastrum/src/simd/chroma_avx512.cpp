// AVX-512 chroma kernels, 64 chroma samples per step. In-lane packs and
// unpacks are put back in order with one qword permute.
#include "avx512_intrinsics.h"

#include "chroma_rows.h"

namespace rastrum {
namespace {

struct Avx512 {
  using Vector = __m512i;
  static constexpr int32_t kBytes = 64;
  static constexpr SimdLevel kTailLevel = SimdLevel::kAvx2;
  static Vector Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  static void Store(uint8_t* p, Vector v) { _mm512_storeu_si512(p, v); }
  static Vector Set16(int16_t value) { return _mm512_set1_epi16(value); }
  static Vector And(Vector a, Vector b) { return _mm512_and_si512(a, b); }
  static Vector Add16(Vector a, Vector b) { return _mm512_add_epi16(a, b); }
  static Vector ShiftRight16(Vector a, int n) { return _mm512_srli_epi16(a, static_cast<unsigned>(n)); }
  static Vector Avg16(Vector a, Vector b) { return _mm512_avg_epu16(a, b); }
  static Vector PairSums(Vector a) { return _mm512_maddubs_epi16(a, _mm512_set1_epi8(1)); }
  static Vector PackInOrder(Vector a, Vector b) {
    return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packus_epi16(a, b));
  }
  static void Interleave(Vector a, Vector b, Vector& first, Vector& second) {
    const Vector lo = _mm512_unpacklo_epi8(a, b), hi = _mm512_unpackhi_epi8(a, b);
    first = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), hi);
    second = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), hi);
  }
};

}  // namespace

void UpgradeChromaAvx512(ChromaKernels& table) { chroma_simd::ChromaRows<Avx512>::Install(table); }

}  // namespace rastrum
