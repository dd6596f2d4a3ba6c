// AVX-512 encoder kernels: the DCT and quantisation of the four luma blocks
// at once, one per 128-bit lane, reordered to zig-zag with a 16-bit permute,
// and RGB888 conversion of four rows at once.

#include "avx512_intrinsics.h"

#include "../enc_kernels.h"
#include "../jpeg_zigzag.h"
#include "enc_fdct.h"
#include "enc_rgb.h"

namespace rastrum {
namespace {

RASTRUM_FDCT_OPS(Avx512Ops, __m512i, _mm512, si512);
using Lanes = FdctLanes<Avx512Ops>;

struct Avx512BlockOps : Avx512Ops {
  static constexpr int kLanes = 4;
  static V Zero() { return _mm512_setzero_si512(); }
  static V Or(V a, V b) { return _mm512_or_si512(a, b); }
  static V Shuffle8(V a, V mask) { return _mm512_shuffle_epi8(a, mask); }
  static V Mask(const int8_t* bytes) {
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
  }
  static V UnpackLo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
  static V UnpackHi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
  // No horizontal add at this width: pair sums in 32 bits, packed back (they
  // are at most 4 * 255).
  static V HAdd16(V a, V b) {
    const V one = _mm512_set1_epi16(1);
    return _mm512_packs_epi32(_mm512_madd_epi16(a, one), _mm512_madd_epi16(b, one));
  }
  static V LoadLanes(const uint8_t* p, std::ptrdiff_t laneStride) {
    const auto lane = [&](int l) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + l * laneStride)); };
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(lane(0)), lane(1), 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(lane(2)), lane(3), 1);
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
  }
  static void StoreLanes(int16_t* p, std::ptrdiff_t laneStride, V v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_castsi512_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + laneStride), _mm512_extracti32x4_epi32(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * laneStride), _mm512_extracti32x4_epi32(v, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 3 * laneStride), _mm512_extracti32x4_epi32(v, 3));
  }
};

inline __m128i Load(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }

// The zig-zag order as 16-bit permute indices into rows 0..3 | rows 4..7.
struct alignas(64) ZigzagIndices {
  int16_t index[kBlockSize];
};
constexpr ZigzagIndices kZigzagIndices = [] {
  ZigzagIndices indices{};
  for (int k = 0; k < kBlockSize; ++k) indices.index[k] = kZigzagToNatural[k];
  return indices;
}();

// Block b's 64 quotients from lane b of rows q[0..7]: its rows 0..3 and 4..7.
inline void GatherLane(const __m512i q[8], __m512i out[4][2]) {
  #pragma GCC unroll 2
  for (int half = 0; half < 2; ++half) {
    const __m512i* r = q + 4 * half;
    const __m512i t0 = _mm512_shuffle_i64x2(r[0], r[1], 0x44), t1 = _mm512_shuffle_i64x2(r[0], r[1], 0xEE);
    const __m512i t2 = _mm512_shuffle_i64x2(r[2], r[3], 0x44), t3 = _mm512_shuffle_i64x2(r[2], r[3], 0xEE);
    out[0][half] = _mm512_shuffle_i64x2(t0, t2, 0x88);
    out[1][half] = _mm512_shuffle_i64x2(t0, t2, 0xDD);
    out[2][half] = _mm512_shuffle_i64x2(t1, t3, 0x88);
    out[3][half] = _mm512_shuffle_i64x2(t1, t3, 0xDD);
  }
}

// Transforms and quantises the blocks at src[0..3], one per lane, and writes
// those of lanes 0..count-1 in zig-zag order: lane l's to zigzag + dst[l]
// blocks and its mask to nonzero[dst[l]].
void FdctQuantizeLanes(const int16_t* const src[4], const QuantDivisors& divisors, int count, const int dst[4],
                       int16_t* zigzag, uint64_t* nonzero) {
  __m512i r[8];
  #pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(Load(src[0] + 8 * i)), Load(src[1] + 8 * i), 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(Load(src[2] + 8 * i)), Load(src[3] + 8 * i), 1);
    r[i] = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
  }
  Lanes::Forward(r);
  #pragma GCC unroll 8
  for (int i = 0; i < 8; ++i)
    r[i] = Lanes::Quantize(r[i], _mm512_broadcast_i32x4(Load(divisors.reciprocal + 8 * i)),
                           _mm512_broadcast_i32x4(Load(divisors.correction + 8 * i)),
                           _mm512_broadcast_i32x4(Load(divisors.scale + 8 * i)));
  const __m512i firstIndices = _mm512_load_si512(kZigzagIndices.index);
  const __m512i secondIndices = _mm512_load_si512(kZigzagIndices.index + 32);
  __m512i blocks[4][2];
  GatherLane(r, blocks);
  #pragma GCC unroll 4
  for (int l = 0; l < count; ++l) {
    const __m512i first = _mm512_permutex2var_epi16(blocks[l][0], firstIndices, blocks[l][1]);
    const __m512i second = _mm512_permutex2var_epi16(blocks[l][0], secondIndices, blocks[l][1]);
    _mm512_store_si512(zigzag + dst[l] * kBlockSize, first);
    _mm512_store_si512(zigzag + dst[l] * kBlockSize + 32, second);
    nonzero[dst[l]] = static_cast<uint64_t>(_mm512_test_epi16_mask(first, first)) |
                      (static_cast<uint64_t>(_mm512_test_epi16_mask(second, second)) << 32);
  }
}

void FdctQuantizeMcusAvx512(int16_t* blocks, const QuantDivisors& luma, const QuantDivisors& chroma,
                            int16_t* zigzag, uint64_t* nonzero, int count) {
  static constexpr int kLumaDst[4] = {0, 1, 2, 3};
  for (int m = 0; m < count; ++m) {
    const int16_t* mcu = blocks + m * kMcuSamples;
    const int16_t* const src[4] = {mcu, mcu + kBlockSize, mcu + 2 * kBlockSize, mcu + 3 * kBlockSize};
    FdctQuantizeLanes(src, luma, 4, kLumaDst, zigzag + m * kMcuSamples, nonzero + m * kMcuBlocks);
  }
  // Cb and Cr of both MCUs in one transform; a single MCU's come twice and the
  // copy is dropped.
  static constexpr int kChromaDst[4] = {0, 1, kMcuBlocks, kMcuBlocks + 1};
  const int16_t* first = blocks + 4 * kBlockSize;
  const int16_t* last = first + (count - 1) * kMcuSamples;
  const int16_t* const src[4] = {first, first + kBlockSize, last, last + kBlockSize};
  FdctQuantizeLanes(src, chroma, 2 * count, kChromaDst, zigzag + 4 * kBlockSize, nonzero + 4);
}

}  // namespace

void UpgradeEncAvx512(EncKernels& table) {
  table.fdctQuantizeMcus = FdctQuantizeMcusAvx512;
  table.rgbToMcu = RgbLanes<Avx512BlockOps>::Convert;
}

}  // namespace rastrum
