// Plain C++ reference of the encoder's block kernels.
#include <algorithm>

#include "enc_kernels.h"
#include "jpeg_zigzag.h"
#include "jpeg_huffman_block.h"

namespace rastrum {
namespace {

// The vector kernels keep intermediates in 16-bit lanes that wrap, and pack
// 32-bit results back with saturation; the reference does the same.
inline int16_t Wrap16(int v) { return static_cast<int16_t>(v); }
inline int16_t Saturate16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The four luma blocks go top-left, top-right, bottom-left, bottom-right: pixel (9, 3) lands in
// block 1 at offset 3 * 8 + 1 = 25. Cb and Cr, blocks 4 and 5, take one sample per 2x2 group.
void RgbToMcu(const uint8_t* src, std::ptrdiff_t step, int16_t blocks[kMcuBlocks * kBlockSize]) {
  for (int y = 0; y < 16; ++y) {
    const uint8_t* row = src + y * step;
    int16_t* yRow = blocks + ((y / 8) * 2) * kBlockSize + (y % 8) * 8;
    for (int x = 0; x < 16; ++x) {
      const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      // The Y weights add up to 32768, so white gives (32768 * 255 + 16384) >> 15 = 255, which
      // becomes 127 after the level shift.
      yRow[(x / 8) * kBlockSize + x % 8] = static_cast<int16_t>(((kYR * r + kYG * g + kYB * b + kYRound) >> 15) - 128);
    }
  }
  int16_t* cb = blocks + 4 * kBlockSize;
  int16_t* cr = blocks + 5 * kBlockSize;
  for (int y = 0; y < 8; ++y) {
    const uint8_t* top = src + 2 * y * step;
    const uint8_t* bottom = top + step;
    for (int x = 0; x < 8; ++x) {
      // Each chroma sample spans two 3-byte pixels, which is six bytes of each source row.
      const int i = 6 * x;
      const int sb = top[i] + top[i + 3] + bottom[i] + bottom[i + 3];
      const int sg = top[i + 1] + top[i + 4] + bottom[i + 1] + bottom[i + 4];
      const int sr = top[i + 2] + top[i + 5] + bottom[i + 2] + bottom[i + 5];
      // The Cb weights add up to zero, and so do the Cr weights, so a grey 2x2 group gives (0 +
      // 32767) >> 16 = 0, already centred without subtracting 128.
      cb[y * 8 + x] = static_cast<int16_t>((kCbR * sr + kCbG * sg + kCbB * sb + kChromaRound) >> 16);
      cr[y * 8 + x] = static_cast<int16_t>((kCrR * sr + kCrG * sg + kCrB * sb + kChromaRound) >> 16);
    }
  }
}

void SamplesToBlock(const uint8_t* src, std::ptrdiff_t step, int16_t block[kBlockSize]) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) block[y * 8 + x] = static_cast<int16_t>(src[y * step + x] - 128);
}

// One 8-point pass over d[0], d[stride], ...; the row pass keeps two extra
// bits, the column pass removes them.
template <bool kRowPass>
void Dct8(int16_t* d, int stride) {
  // All eight inputs are read before any write, because the outputs go back in place over the same
  // positions.
  const int16_t d0 = d[0], d1 = d[stride], d2 = d[2 * stride], d3 = d[3 * stride], d4 = d[4 * stride],
                d5 = d[5 * stride], d6 = d[6 * stride], d7 = d[7 * stride];
  const int16_t t0 = Wrap16(d0 + d7), t7 = Wrap16(d0 - d7), t1 = Wrap16(d1 + d6), t6 = Wrap16(d1 - d6);
  const int16_t t2 = Wrap16(d2 + d5), t5 = Wrap16(d2 - d5), t3 = Wrap16(d3 + d4), t4 = Wrap16(d3 - d4);
  const int16_t t10 = Wrap16(t0 + t3), t13 = Wrap16(t0 - t3), t11 = Wrap16(t1 + t2), t12 = Wrap16(t1 - t2);
  // The row pass shifts by 11 and keeps two bits; the column pass shifts by 15, removing those two
  // bits along with the constants' 13 fractional bits.
  constexpr int kShift = kRowPass ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
  constexpr int kRound = 1 << (kShift - 1);
  if (kRowPass) {
    // Coefficients 0 and 4 need no constant: the row pass multiplies them by 4, and the column
    // pass adds 2 and shifts right by 2.
    d[0] = Wrap16(Wrap16(t10 + t11) * (1 << kPass1Bits));
    d[4 * stride] = Wrap16(Wrap16(t10 - t11) * (1 << kPass1Bits));
  } else {
    constexpr int kHalf = 1 << (kPass1Bits - 1);
    d[0] = Wrap16(Wrap16(Wrap16(t10 + t11) + kHalf) >> kPass1Bits);
    d[4 * stride] = Wrap16(Wrap16(Wrap16(t10 - t11) + kHalf) >> kPass1Bits);
  }
  d[2 * stride] = Saturate16((t13 * (kF0541 + kF0765) + t12 * kF0541 + kRound) >> kShift);
  d[6 * stride] = Saturate16((t13 * kF0541 + t12 * (kF0541 - kF1847) + kRound) >> kShift);

  const int16_t z3 = Wrap16(t4 + t6), z4 = Wrap16(t5 + t7);
  const int z3Part = z3 * (kF1175 - kF1961) + z4 * kF1175;
  const int z4Part = z3 * kF1175 + z4 * (kF1175 - kF0390);
  d[7 * stride] = Saturate16((t4 * (kF0298 - kF0899) + t7 * -kF0899 + z3Part + kRound) >> kShift);
  d[1 * stride] = Saturate16((t4 * -kF0899 + t7 * (kF1501 - kF0899) + z4Part + kRound) >> kShift);
  d[5 * stride] = Saturate16((t5 * (kF2053 - kF2562) + t6 * -kF2562 + z4Part + kRound) >> kShift);
  d[3 * stride] = Saturate16((t5 * -kF2562 + t6 * (kF3072 - kF2562) + z3Part + kRound) >> kShift);
}

// The block is transformed in place, rows first and then columns. The loop reads it in natural
// order through kZigzagToNatural, writes zig-zag order, and sets bit k of the mask when quotient k
// is nonzero.
uint64_t FdctQuantize(int16_t block[kBlockSize], const QuantDivisors& divisors, int16_t zigzag[kBlockSize]) {
  for (int row = 0; row < 8; ++row) Dct8<true>(block + 8 * row, 1);
  for (int column = 0; column < 8; ++column) Dct8<false>(block + column, 8);
  uint64_t nonzero = 0;
  for (int k = 0; k < kBlockSize; ++k) {
    const int n = kZigzagToNatural[k];
    const int x = block[n];
    const uint16_t magnitude = static_cast<uint16_t>(x < 0 ? -x : x);
    const uint16_t biased = static_cast<uint16_t>(magnitude + divisors.correction[n]);
    // With quant 1 the divisors are reciprocal 32768, correction 4 and scale 16384: x = 20 gives
    // high 12 and quotient 3, while x = 19 gives high 11 and quotient 2.
    const uint32_t high = (static_cast<uint32_t>(biased) * divisors.reciprocal[n]) >> 16;
    const int quotient = static_cast<int>((high * divisors.scale[n]) >> 16);
    zigzag[k] = static_cast<int16_t>(x < 0 ? -quotient : quotient);
    nonzero |= static_cast<uint64_t>(quotient != 0) << k;
  }
  return nonzero;
}

void FdctQuantizeMcu(int16_t blocks[kMcuBlocks * kBlockSize], const QuantDivisors& luma, const QuantDivisors& chroma,
                     int16_t zigzag[kMcuBlocks * kBlockSize], uint64_t nonzero[kMcuBlocks]) {
  for (int b = 0; b < kMcuBlocks; ++b)
    nonzero[b] = FdctQuantize(blocks + b * kBlockSize, b < 4 ? luma : chroma, zigzag + b * kBlockSize);
}

}  // namespace

// A divisor of 8 to 2040 gives a shift of 19 to 26 and a reciprocal between 2^15 and 2^16. For
// quant 3: divisor 24, shift 20, reciprocal 43690 with remainder 16. The remainder is above 12, so
// the reciprocal becomes 43691, with correction 12 and scale 4096; x = 36 then gives 2.
void SetQuantDivisor(QuantDivisors& divisors, int i, int quant) {
  // The DCT leaves coefficients scaled by 8.
  const uint32_t divisor = 8u * static_cast<uint32_t>(quant);
  int shift = 16 + (31 - __builtin_clz(divisor));
  uint32_t reciprocal = (1u << shift) / divisor;
  const uint32_t remainder = (1u << shift) % divisor;
  uint32_t correction = divisor / 2;
  if (remainder == 0) {
    // A power of two: the reciprocal would need 17 bits.
    reciprocal >>= 1;
    --shift;
  } else if (remainder <= divisor / 2) {
    ++correction;
  } else {
    ++reciprocal;
  }
  divisors.reciprocal[i] = static_cast<uint16_t>(reciprocal);
  divisors.correction[i] = static_cast<uint16_t>(correction);
  // A scale of 2^(32 - shift) makes the second high multiply complete the remaining shift - 16
  // bits.
  divisors.scale[i] = static_cast<uint16_t>(1u << (32 - shift));
}

void UpgradeEncGeneric(EncKernels& table) {
  table.rgbToMcu = RgbToMcu;
  table.samplesToBlock = SamplesToBlock;
  table.fdctQuantizeMcus = EachMcu<FdctQuantizeMcu>;
  table.encodeMcu = EncodeMcuInline;
}

// The tables are built once, on the first call. The level's numeric value indexes them, in the
// order generic, SSE2, SSSE3, AVX2, AVX-512.
const EncKernels& EncAt(SimdLevel level) {
  static const auto tables = BuildLevelTables<EncKernels>(
      {UpgradeEncGeneric, UpgradeEncSse2, UpgradeEncSsse3, UpgradeEncAvx2, UpgradeEncAvx512});
  return tables[static_cast<int>(level)];
}

const EncKernels& Enc() { return EncAt(SelectedLevel()); }

}  // namespace rastrum
