// SSE2 encoder kernels: the DCT and quantisation one block per register set.
#include <emmintrin.h>

#include "../enc_kernels.h"
#include "../jpeg_zigzag.h"
#include "enc_fdct.h"

namespace rastrum {
namespace {

// The shared FDCT ops instantiated on 128-bit registers, so FdctLanes works on one block at a
// time, each __m128i holding one row of eight 16-bit values.
RASTRUM_FDCT_OPS(Sse2Ops, __m128i, _mm, si128);
using Lanes = FdctLanes<Sse2Ops>;

// An aligned load: block and the divisor tables must start on 16-byte boundaries.
inline __m128i Load(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }

// Without a byte shuffle the zig-zag order is gathered element by element.
uint64_t ZigzagWithMask(const int16_t natural[kBlockSize], int16_t zigzag[kBlockSize]) {
  // Gathered with scalar reads because SSE2 has no byte shuffle to permute within a register.
  for (int k = 0; k < kBlockSize; ++k) zigzag[k] = natural[kZigzagToNatural[k]];
  const __m128i zero = _mm_setzero_si128();
  uint64_t nonzero = 0;
  for (int k = 0; k < kBlockSize; k += 16) {
    const __m128i a = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(zigzag + k)), zero);
    const __m128i b = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(zigzag + k + 8)), zero);
    // cmpeq gives 0xFFFF for each zero; packs_epi16 turns it into a byte of 0xFF, and movemask
    // takes one bit per element. Inverting and keeping 16 bits leaves set bits for the nonzero
    // positions, e.g. only zigzag[0] nonzero gives 1 at k = 0.
    nonzero |= static_cast<uint64_t>(~_mm_movemask_epi8(_mm_packs_epi16(a, b)) & 0xFFFF) << k;
  }
  return nonzero;
}

uint64_t FdctQuantizeBlock(int16_t block[kBlockSize], const QuantDivisors& divisors, int16_t zigzag[kBlockSize]) {
  __m128i r[8];
  #pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) r[i] = Load(block + 8 * i);
  Lanes::Forward(r);
  #pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    const __m128i q = Lanes::Quantize(r[i], Load(divisors.reciprocal + 8 * i), Load(divisors.correction + 8 * i),
                                      Load(divisors.scale + 8 * i));
    // The quotients overwrite the samples in natural order, which ZigzagWithMask then reads, so
    // the caller's block is consumed.
    _mm_store_si128(reinterpret_cast<__m128i*>(block + 8 * i), q);
  }
  return ZigzagWithMask(block, zigzag);
}

void FdctQuantizeMcuSse2(int16_t blocks[kMcuBlocks * kBlockSize], const QuantDivisors& luma,
                         const QuantDivisors& chroma, int16_t zigzag[kMcuBlocks * kBlockSize],
                         uint64_t nonzero[kMcuBlocks]) {
  // Blocks 0..3 take the luma divisors, the rest the chroma ones.
  for (int b = 0; b < kMcuBlocks; ++b)
    nonzero[b] = FdctQuantizeBlock(blocks + b * kBlockSize, b < 4 ? luma : chroma, zigzag + b * kBlockSize);
}

void SamplesToBlockSse2(const uint8_t* src, std::ptrdiff_t step, int16_t block[kBlockSize]) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
  for (int y = 0; y < 8; ++y) {
    const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + y * step));
    // Eight bytes widened to 16 bits and shifted by 128, so 0..255 becomes -128..127.
    _mm_store_si128(reinterpret_cast<__m128i*>(block + 8 * y), _mm_sub_epi16(_mm_unpacklo_epi8(row, zero), bias));
  }
}

}  // namespace

void UpgradeEncSse2(EncKernels& table) {
  table.fdctQuantizeMcus = EachMcu<FdctQuantizeMcuSse2>;
  table.samplesToBlock = SamplesToBlockSse2;
}

}  // namespace rastrum
