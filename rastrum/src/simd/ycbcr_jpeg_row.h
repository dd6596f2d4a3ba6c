// The vector JFIF RGB888 -> YCbCr 4:4:4 step, written once over a small
// per-ISA layer (Isa: 128-, 256- or 512-bit integer operations) and included
// only by files compiled for that ISA (Isa::kLanes 128-bit lanes; LoadBlock,
// the 48 bytes of 16 pixels per lane in some order of the lanes and halves,
// with InOrder, which puts the bytes packed from the halves' words back in
// pixel order; Gather, the bytes of a head and a tail vector picked by two
// pshufb masks; packs of words to bytes, stores, and the level whose kernel
// takes the tail of a row). Results are exactly those of the integer
// reference.
//
// With dRG = R - G and dBG = B - G (the coefficients sum to 1 for Y and to 0
// for Cb and Cr), the exact rounding of the decimal formulas is
//   Y  = G + floor((299 dRG + 114 dBG + 500) / 1000)
//   Cb = floor((-16874 dRG + 50000 dBG + 12850000) / 100000)
//   Cr = floor((50000 dRG - 8131 dBG + 12850000) / 100000)
// and everything below stays in 16-bit lanes:
//
// Y: with 299 = 8 * 37 + 3, 587 = 8 * 73 + 3 and 114 = 8 * 14 + 2,
//   x = floor((299 R + 587 G + 114 B + 500) / 8)
//     = 37 R + 73 G + 14 B + ((3 R + 3 G + 2 B + 500) >> 3)
// exactly, at most 31937, and Y = floor(x / 125) is a multiply-high by 33555
// and a shift by 6, exact below 32768. The weighted sums are pmaddubsw over the
// gathered byte pairs.
//
// Cb, Cr: each depends on one difference through a coefficient other than
// 1/2, so its fractions take few values, and over every reachable (dRG, dBG)
// floor((-11058 dRG + 32768 dBG + 257 * 32768) / 65536) equals Cb (and
// likewise -5329 dBG for Cr). Splitting the exact half off leaves
//   Cb = (dBG + 257 + mulhi(dRG, -22116)) >> 1
//   Cr = (dRG + 257 + mulhi(dBG, -10658)) >> 1
// The tests check every one of the 2^24 colours at every level.
#pragma once

#include <array>
#include <cstdint>

#include "../ycbcr_kernels.h"

namespace rastrum::jpeg_simd {

// pshufb masks that gather the byte pairs (channel first, channel second) of
// eight 3-byte pixels into words. The pixels' 24 bytes are bytes 0..15 of a
// head register and bytes 8..15 of a tail register loaded 8 bytes later.
struct PairMasks {
  std::array<int8_t, 16> head;
  std::array<int8_t, 16> tail;
};

constexpr PairMasks ChannelPairMasks(int first, int second) {
  PairMasks masks{};
  for (int p = 0; p < 8; ++p) {
    const int bytes[2] = {3 * p + first, 3 * p + second};
    for (int i = 0; i < 2; ++i) {
      masks.head[2 * p + i] = static_cast<int8_t>(bytes[i] < 16 ? bytes[i] : -1);
      masks.tail[2 * p + i] = static_cast<int8_t>(bytes[i] < 16 ? -1 : bytes[i] - 8);
    }
  }
  return masks;
}

inline constexpr PairMasks kRedGreen = ChannelPairMasks(2, 1);
inline constexpr PairMasks kBlueGreen = ChannelPairMasks(0, 1);

// pmaddubsw weights, one signed byte for each byte of a gathered pair.
constexpr std::array<int8_t, 16> WeightPairs(int first, int second) {
  std::array<int8_t, 16> weights{};
  for (int i = 0; i < 16; i += 2) {
    weights[i] = static_cast<int8_t>(first);
    weights[i + 1] = static_cast<int8_t>(second);
  }
  return weights;
}

// Sixteen pixels per 128-bit lane, as the head and tail vectors of two
// halves a and b (see Isa::LoadBlock and Isa::LoadSplitBlock).
template <class Isa>
struct PixelBlock {
  typename Isa::Vector aHead, aTail, bHead, bTail;
};

template <class Isa>
struct JpegConverter {
  using V = typename Isa::Vector;

  struct Masks {
    V redGreenHead, redGreenTail, blueGreenHead, blueGreenTail;
    V difference, lumaRedGreen, lumaBlue, fractionRedGreen, fractionBlue;
  };
  struct Words {
    V y, cb, cr;
  };

  static Masks MakeMasks() {
    return {Isa::Broadcast(kRedGreen.head),     Isa::Broadcast(kRedGreen.tail),     Isa::Broadcast(kBlueGreen.head),
            Isa::Broadcast(kBlueGreen.tail),    Isa::Broadcast(WeightPairs(1, -1)), Isa::Broadcast(WeightPairs(37, 73)),
            Isa::Broadcast(WeightPairs(14, 0)), Isa::Broadcast(WeightPairs(3, 3)),  Isa::Broadcast(WeightPairs(2, 0))};
  }

  // Per 128-bit lane: eight pixels from head bytes 0..15 and tail bytes 8..15.
  static Words Convert(V head, V tail, const Masks& m) {
    const V redGreen = Isa::Gather(head, m.redGreenHead, tail, m.redGreenTail);
    const V blueGreen = Isa::Gather(head, m.blueGreenHead, tail, m.blueGreenTail);
    const V dRG = Isa::MaddUbs(redGreen, m.difference);
    const V dBG = Isa::MaddUbs(blueGreen, m.difference);

    const V whole = Isa::Add(Isa::MaddUbs(redGreen, m.lumaRedGreen), Isa::MaddUbs(blueGreen, m.lumaBlue));
    const V fraction = Isa::Add(Isa::MaddUbs(redGreen, m.fractionRedGreen), Isa::MaddUbs(blueGreen, m.fractionBlue));
    const V eighths = Isa::Add(whole, Isa::ShiftRightArith(Isa::Add(fraction, Isa::Set(500)), 3));
    const V luma = Isa::ShiftRightLogical(Isa::MulHiUnsigned(eighths, Isa::Set(static_cast<int16_t>(33555))), 6);

    const V bias = Isa::Set(257);
    const V cb = Isa::ShiftRightArith(Isa::Add(Isa::Add(dBG, bias), Isa::MulHi(dRG, Isa::Set(-22116))), 1);
    const V cr = Isa::ShiftRightArith(Isa::Add(Isa::Add(dRG, bias), Isa::MulHi(dBG, Isa::Set(-10658))), 1);
    return {luma, cb, cr};
  }

  // A row, 16 pixels per lane per step, read within the step's bytes. The
  // halves' packed samples are put in order by Isa::InOrder. The rest of the
  // row goes to the level below.
  static void Row(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t width) {
    constexpr int32_t kStep = 16 * Isa::kLanes;
    const Masks masks = MakeMasks();
    int32_t x = 0;
    for (; x + kStep <= width; x += kStep) {
      const PixelBlock<Isa> block = Isa::LoadBlock(src + 3 * x);
      const Words a = Convert(block.aHead, block.aTail, masks);
      const Words b = Convert(block.bHead, block.bTail, masks);
      Isa::Store(y + x, Isa::InOrder(Isa::PackBytes(a.y, b.y)));
      Isa::Store(cb + x, Isa::InOrder(Isa::PackBytes(a.cb, b.cb)));
      Isa::Store(cr + x, Isa::InOrder(Isa::PackBytes(a.cr, b.cr)));
    }
    YCbCrAt(Isa::kTailLevel).rgb888ToYCbCrJpegRow(src + 3 * x, y + x, cb + x, cr + x, width - x);
  }
};

}  // namespace rastrum::jpeg_simd
