// AVX2 encoder kernels: the DCT and quantisation of two blocks at once, one
// per 128-bit lane.
#include <immintrin.h>

#include "../enc_kernels.h"
#include "enc_fdct.h"
#include "enc_zigzag_sse2.h"

namespace rastrum {
namespace {

RASTRUM_FDCT_OPS(Avx2Ops, __m256i, _mm256, si256);
using Lanes = FdctLanes<Avx2Ops>;

inline __m128i Load(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
inline __m256i Broadcast(const uint16_t* row) { return _mm256_broadcastsi128_si256(Load(row)); }

// Blocks a and b share the divisors.
void FdctQuantizePair(int16_t* a, int16_t* b, const QuantDivisors& divisors, int16_t* zigzagA, int16_t* zigzagB,
                      uint64_t* nonzero) {
  __m256i r[8];
  for (int i = 0; i < 8; ++i) r[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(Load(a + 8 * i)), Load(b + 8 * i), 1);
  Lanes::Forward(r);
  for (int i = 0; i < 8; ++i) {
    const __m256i q = Lanes::Quantize(r[i], Broadcast(divisors.reciprocal + 8 * i),
                                      Broadcast(divisors.correction + 8 * i), Broadcast(divisors.scale + 8 * i));
    _mm_store_si128(reinterpret_cast<__m128i*>(a + 8 * i), _mm256_castsi256_si128(q));
    _mm_store_si128(reinterpret_cast<__m128i*>(b + 8 * i), _mm256_extracti128_si256(q, 1));
  }
  nonzero[0] = ZigzagWithMask(a, zigzagA);
  nonzero[1] = ZigzagWithMask(b, zigzagB);
}

void FdctQuantizeMcuAvx2(int16_t blocks[kMcuBlocks * kBlockSize], const QuantDivisors& luma,
                         const QuantDivisors& chroma, int16_t zigzag[kMcuBlocks * kBlockSize],
                         uint64_t nonzero[kMcuBlocks]) {
  for (int b = 0; b < kMcuBlocks; b += 2)
    FdctQuantizePair(blocks + b * kBlockSize, blocks + (b + 1) * kBlockSize, b < 4 ? luma : chroma,
                     zigzag + b * kBlockSize, zigzag + (b + 1) * kBlockSize, nonzero + b);
}

}  // namespace

void UpgradeEncAvx2(EncKernels& table) { table.fdctQuantizeMcu = FdctQuantizeMcuAvx2; }

}  // namespace rastrum
