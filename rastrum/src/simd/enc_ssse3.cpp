// SSSE3 encoder kernels: RGB888 to an MCU's blocks, one row per register, and
// the DCT and quantisation of one block with its zig-zag order by byte shuffles.
#include <tmmintrin.h>

#include "../enc_kernels.h"
#include "enc_fdct.h"
#include "enc_rgb.h"
#include "enc_zigzag.h"

namespace rastrum {
namespace {

// The same lane-wise ops as SSE2; the byte shuffle and the helpers below come from Ssse3BlockOps.
RASTRUM_FDCT_OPS(Ssse3Ops, __m128i, _mm, si128);

struct Ssse3BlockOps : Ssse3Ops {
  // One lane: RgbLanes converts two rows a step over eight steps, and NonzeroMasks fills a single
  // mask.
  static constexpr int kLanes = 1;
  static V Zero() { return _mm_setzero_si128(); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V Shuffle8(V a, V mask) { return _mm_shuffle_epi8(a, mask); }
  static V Mask(const int8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
  static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  // Adds neighbouring 16-bit pairs, which gives the horizontal half of the 2x2 chroma sums.
  static V HAdd16(V a, V b) { return _mm_hadd_epi16(a, b); }
  // The lane stride is ignored because there is only one lane; rows of RGB888 have no alignment,
  // so the load is unaligned.
  static V LoadLanes(const uint8_t* p, std::ptrdiff_t) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void StoreLanes(int16_t* p, std::ptrdiff_t, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // A zero element becomes all ones, Packs16 keeps it as a 0xFF byte, and MoveMask8 turns it into
  // one bit, which NonzeroMasks inverts.
  static V CmpEqZero16(V a) { return _mm_cmpeq_epi16(a, _mm_setzero_si128()); }
  static V Packs16(V a, V b) { return _mm_packs_epi16(a, b); }
  static uint32_t MoveMask8(V a) { return static_cast<uint32_t>(_mm_movemask_epi8(a)); }
};

inline __m128i Load(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }

void FdctQuantizeMcuSsse3(int16_t blocks[kMcuBlocks * kBlockSize], const QuantDivisors& luma,
                          const QuantDivisors& chroma, int16_t zigzag[kMcuBlocks * kBlockSize],
                          uint64_t nonzero[kMcuBlocks]) {
  for (int b = 0; b < kMcuBlocks; ++b) {
    const int16_t* block = blocks + b * kBlockSize;
    // Blocks 0..3 are luma, the rest chroma.
    const QuantDivisors& divisors = b < 4 ? luma : chroma;
    __m128i r[8], out[8];
    #pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) r[i] = Load(block + 8 * i);
    FdctLanes<Ssse3Ops>::Forward(r);
    #pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
      r[i] = FdctLanes<Ssse3Ops>::Quantize(r[i], Load(divisors.reciprocal + 8 * i),
                                           Load(divisors.correction + 8 * i), Load(divisors.scale + 8 * i));
    // Uses 36 byte shuffles, where SSE2 gathers each element: out[j] holds zig-zag positions
    // 8j..8j+7.
    ZigzagLanes<Ssse3BlockOps>::Reorder(r, out);
    #pragma GCC unroll 8
    // An aligned store, so zigzag must be 16-byte aligned.
    for (int j = 0; j < 8; ++j) _mm_store_si128(reinterpret_cast<__m128i*>(zigzag + b * kBlockSize + 8 * j), out[j]);
    // With one lane, this writes the mask of block b only.
    ZigzagLanes<Ssse3BlockOps>::NonzeroMasks(out, nonzero + b);
  }
}

}  // namespace

void UpgradeEncSsse3(EncKernels& table) {
  // SSSE3 adds the RGB conversion, which needs the byte shuffle, and replaces the SSE2 transform
  // with the shuffle-based zig-zag.
  table.rgbToMcu = RgbLanes<Ssse3BlockOps>::Convert;
  table.fdctQuantizeMcus = EachMcu<FdctQuantizeMcuSsse3>;
}

}  // namespace rastrum
