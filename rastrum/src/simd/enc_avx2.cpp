// AVX2 encoder kernels: the DCT, quantisation and zig-zag order of two blocks
// at once, one per 128-bit lane, and RGB888 conversion of rows y and y + 8
// together.
#include <immintrin.h>

#include "../enc_kernels.h"
#include "../jpeg_huffman_block.h"
#include "enc_fdct.h"
#include "enc_rgb.h"
#include "enc_zigzag.h"

namespace rastrum {
namespace {

RASTRUM_FDCT_OPS(Avx2Ops, __m256i, _mm256, si256);
using Lanes = FdctLanes<Avx2Ops>;

// Two lanes: each 128-bit lane carries the rows of a different block.
struct Avx2BlockOps : Avx2Ops {
  static constexpr int kLanes = 2;
  static V Zero() { return _mm256_setzero_si256(); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V Shuffle8(V a, V mask) { return _mm256_shuffle_epi8(a, mask); }
  // pshufb works per lane, so the 16-byte pattern is broadcast to both lanes and each block is
  // shuffled alike.
  static V Mask(const int8_t* bytes) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
  }
  static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  static V HAdd16(V a, V b) { return _mm256_hadd_epi16(a, b); }
  // The low lane is read from p and the high lane from p + laneStride, which counts bytes here.
  static V LoadLanes(const uint8_t* p, std::ptrdiff_t laneStride) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + laneStride), reinterpret_cast<const __m128i*>(p));
  }
  // The low lane is written to p and the high lane to p + laneStride, which counts int16_t
  // elements here.
  static void StoreLanes(int16_t* p, std::ptrdiff_t laneStride, V v) {
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(p + laneStride), reinterpret_cast<__m128i*>(p), v);
  }
  static V CmpEqZero16(V a) { return _mm256_cmpeq_epi16(a, _mm256_setzero_si256()); }
  static V Packs16(V a, V b) { return _mm256_packs_epi16(a, b); }
  static uint32_t MoveMask8(V a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
};

// This is an aligned load, so every block row and divisor row passed to it must be 16-byte
// aligned.
inline __m128i Load(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
// Both blocks use the same eight divisors of a row, so the row is copied into both lanes.
inline __m256i Broadcast(const uint16_t* row) { return _mm256_broadcastsi128_si256(Load(row)); }

// Blocks a and b share the divisors.
void FdctQuantizePair(int16_t* a, int16_t* b, const QuantDivisors& divisors, int16_t* zigzagA, int16_t* zigzagB,
                      uint64_t* nonzero) {
  // r[i] holds row i of block a in its low lane and row i of block b in its high lane.
  __m256i r[8];
  #pragma GCC unroll 8
  for (int i = 0; i < 8; ++i)
    r[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(Load(a + 8 * i)), Load(b + 8 * i), 1);
  Lanes::Forward(r);
  #pragma GCC unroll 8
  for (int i = 0; i < 8; ++i)
    r[i] = Lanes::Quantize(r[i], Broadcast(divisors.reciprocal + 8 * i), Broadcast(divisors.correction + 8 * i),
                           Broadcast(divisors.scale + 8 * i));
  __m256i out[8];
  // out[j] holds zig-zag positions 8j to 8j + 7, with block a in the low lane and block b in the
  // high lane.
  ZigzagLanes<Avx2BlockOps>::Reorder(r, out);
  #pragma GCC unroll 8
  // storeu2 takes the high address first, so block b's lane goes to zigzagB.
  for (int j = 0; j < 8; ++j)
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(zigzagB + 8 * j), reinterpret_cast<__m128i*>(zigzagA + 8 * j),
                         out[j]);
  ZigzagLanes<Avx2BlockOps>::NonzeroMasks(out, nonzero);
}

void FdctQuantizeMcuAvx2(int16_t blocks[kMcuBlocks * kBlockSize], const QuantDivisors& luma,
                         const QuantDivisors& chroma, int16_t zigzag[kMcuBlocks * kBlockSize],
                         uint64_t nonzero[kMcuBlocks]) {
  // Blocks are paired as b and b + 1. Pairs from 0 to 3 use luma divisors and every later pair
  // uses chroma. The pairs never mix the two kinds only while the luma count stays even.
  for (int b = 0; b < kMcuBlocks; b += 2)
    FdctQuantizePair(blocks + b * kBlockSize, blocks + (b + 1) * kBlockSize, b < 4 ? luma : chroma,
                     zigzag + b * kBlockSize, zigzag + (b + 1) * kBlockSize, nonzero + b);
}

}  // namespace

void UpgradeEncAvx2(EncKernels& table) {
  table.fdctQuantizeMcus = EachMcu<FdctQuantizeMcuAvx2>;
  table.rgbToMcu = RgbLanes<Avx2BlockOps>::Convert;
  table.encodeMcu = EncodeMcuInline;  // with lzcnt and shlx
}

}  // namespace rastrum
