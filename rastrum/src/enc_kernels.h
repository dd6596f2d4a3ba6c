// Block kernels of the JPEG encoder: colour conversion into level-shifted
// blocks, and the forward DCT with quantisation.
//
// Every level computes exactly the integer arithmetic of the generic
// reference, so all levels write byte-identical streams:
// - Y = (9798 R + 19235 G + 3735 B + 16384) >> 15, minus 128;
// - Cb and Cr from the sums of R, G and B over each 2x2 group with 14-bit
//   coefficients: (cR sR + cG sG + cB sB + 32767) >> 16 (the mean and the
//   rounding in one shift);
// - the integer DCT of Loeffler, Ligtenberg and Moschytz with 13-bit
//   constants and two extra bits after the row pass, intermediates in 16 bits,
//   leaving coefficients scaled by 8;
// - quantisation by multiplying |x| + correction with a 16-bit reciprocal of
//   8 q and shifting, sign restored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jpeg_huffman_encode.h"
#include "simd_level.h"

namespace rastrum {

inline constexpr int kBlockSize = 64;

// Colour weights: Y in 15 bits, Cb and Cr in 14 bits applied to 2x2 sums.
inline constexpr int kYR = 9798, kYG = 19235, kYB = 3735, kYRound = 1 << 14;
inline constexpr int kCbR = -2765, kCbG = -5427, kCbB = 8192;
inline constexpr int kCrR = 8192, kCrG = -6860, kCrB = -1332;
inline constexpr int kChromaRound = (1 << 15) - 1;  // halves round down, so pure blue stays within 127

// DCT constants, 13 fractional bits.
inline constexpr int kConstBits = 13, kPass1Bits = 2;
inline constexpr int kF0298 = 2446, kF0390 = 3196, kF0541 = 4433, kF0765 = 6270, kF0899 = 7373, kF1175 = 9633,
                     kF1501 = 12299, kF1847 = 15137, kF1961 = 16069, kF2053 = 16819, kF2562 = 20995,
                     kF3072 = 25172;

// Reciprocals of a quantisation table in row-major order: quotient =
// ((|x| + correction) * reciprocal) >> s with 18 <= s <= 26, taken as two high
// multiplies, by reciprocal and then by scale = 2^(32 - s), as vectors do.
struct alignas(64) QuantDivisors {
  uint16_t reciprocal[kBlockSize];
  uint16_t correction[kBlockSize];
  uint16_t scale[kBlockSize];
};

// One quantisation table entry (1..255) into the divisors at index i.
void SetQuantDivisor(QuantDivisors& divisors, int i, int quant);

struct EncKernels {
  // 16x16 RGB888 pixels (blue, green, red) into the six blocks of an MCU.
  void (*rgbToMcu)(const uint8_t* src, std::ptrdiff_t step, int16_t blocks[kMcuBlocks * kBlockSize]);
  // 8x8 samples into one block, 128 subtracted.
  void (*samplesToBlock)(const uint8_t* src, std::ptrdiff_t step, int16_t block[kBlockSize]);
  // Forward DCT and quantisation of `count` (1 or 2) MCUs of six blocks each,
  // one after the other (clobbered), the first four of each with the luma
  // divisors; writes each block's quotients in zig-zag order and their
  // nonzero mask, bit k for zig-zag position k. Two MCUs' chroma blocks fill
  // a register as wide as four blocks.
  void (*fdctQuantizeMcus)(int16_t* blocks, const QuantDivisors& luma, const QuantDivisors& chroma,
                           int16_t* zigzag, uint64_t* nonzero, int count);
  // Huffman coding of an MCU's quantised blocks.
  EncodeMcuFn encodeMcu;
};

inline constexpr int kMcuSamples = kMcuBlocks * kBlockSize;

// fdctQuantizeMcus of a level that transforms one MCU at a time with kMcu.
template <void (*kMcu)(int16_t*, const QuantDivisors&, const QuantDivisors&, int16_t*, uint64_t*)>
void EachMcu(int16_t* blocks, const QuantDivisors& luma, const QuantDivisors& chroma, int16_t* zigzag,
             uint64_t* nonzero, int count) {
  for (int m = 0; m < count; ++m)
    kMcu(blocks + m * kMcuSamples, luma, chroma, zigzag + m * kMcuSamples, nonzero + m * kMcuBlocks);
}

const EncKernels& Enc();
const EncKernels& EncAt(SimdLevel level);

void UpgradeEncGeneric(EncKernels& table);
void UpgradeEncSse2(EncKernels& table);
void UpgradeEncSsse3(EncKernels& table);
void UpgradeEncAvx2(EncKernels& table);
void UpgradeEncAvx512(EncKernels& table);

}  // namespace rastrum
