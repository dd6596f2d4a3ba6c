// RGB888 to the six level-shifted blocks of an MCU, written once over a
// vector type whose 128-bit lanes each carry one image row: SSSE3 converts one
// row per register, AVX2 rows y and y + 8 together, AVX-512 rows y, y + 2,
// y + 4 and y + 6. The arithmetic is the generic reference's: 32-bit sums of
// 16-bit products, shifted and packed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../enc_kernels.h"

namespace rastrum {

// pshufb masks that gather one colour channel of 16 RGB888 pixels from the
// three 16-byte pieces of a 48-byte row; -1 leaves a zero for the OR.
struct ChannelMasks {
  int8_t piece[3][16];
};

constexpr ChannelMasks MakeChannelMasks(int channel) {
  ChannelMasks masks{};
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 16; ++i) {
      const int source = 3 * i + channel;
      masks.piece[p][i] = static_cast<int8_t>(source / 16 == p ? source % 16 : -1);
    }
  return masks;
}

inline constexpr ChannelMasks kBlueMasks = MakeChannelMasks(0), kGreenMasks = MakeChannelMasks(1),
                              kRedMasks = MakeChannelMasks(2);

template <class Ops>
struct RgbLanes {
  using V = typename Ops::V;

  struct Planes16 {
    V b[2], g[2], r[2];  // 16-bit samples, pixels 0..7 and 8..15 of each lane's row
  };

  // Written out without loops or arrays: GCC keeps small vector arrays on the stack.
  static V Channel(V p0, V p1, V p2, const ChannelMasks& masks) {
    return Ops::Or(Ops::Or(Ops::Shuffle8(p0, Ops::Mask(masks.piece[0])), Ops::Shuffle8(p1, Ops::Mask(masks.piece[1]))),
                   Ops::Shuffle8(p2, Ops::Mask(masks.piece[2])));
  }

  [[gnu::always_inline]] static Planes16 LoadRow(const uint8_t* row, std::ptrdiff_t laneStride) {
    const V p0 = Ops::LoadLanes(row, laneStride), p1 = Ops::LoadLanes(row + 16, laneStride),
            p2 = Ops::LoadLanes(row + 32, laneStride);
    const V b = Channel(p0, p1, p2, kBlueMasks), g = Channel(p0, p1, p2, kGreenMasks),
            r = Channel(p0, p1, p2, kRedMasks);
    const V zero = Ops::Zero();
    return {{Ops::UnpackLo8(b, zero), Ops::UnpackHi8(b, zero)},
            {Ops::UnpackLo8(g, zero), Ops::UnpackHi8(g, zero)},
            {Ops::UnpackLo8(r, zero), Ops::UnpackHi8(r, zero)}};
  }

  // (a * ka + b * kb + c * kc + round) >> shift for eight 16-bit lanes of each input.
  static V Weighted(V a, V b, V c, int ka, int kb, int kc, int round, int shift) {
    const V k1 = Ops::Set1Epi32(static_cast<int>((ka & 0xFFFF) | (kb << 16)));
    const V k2 = Ops::Set1Epi32(static_cast<int>((kc & 0xFFFF) | (round << 16)));
    const V one = Ops::Set1Epi16(1);
    const V lo = Ops::Add32(Ops::Madd(Ops::UnpackLo16(a, b), k1), Ops::Madd(Ops::UnpackLo16(c, one), k2));
    const V hi = Ops::Add32(Ops::Madd(Ops::UnpackHi16(a, b), k1), Ops::Madd(Ops::UnpackHi16(c, one), k2));
    return Ops::Packs32(Ops::Srai32(lo, shift), Ops::Srai32(hi, shift));
  }

  // Luma of one row in each lane into the left and right blocks of its half.
  static V Luma(V r, V g, V b) {
    return Ops::Sub16(Weighted(r, g, b, kYR, kYG, kYB, kYRound, 15), Ops::Set1Epi16(128));
  }
  static void StoreLuma(const Planes16& p, int16_t* left, int16_t* right, std::ptrdiff_t laneStride) {
    Ops::StoreLanes(left, laneStride, Luma(p.r[0], p.g[0], p.b[0]));
    Ops::StoreLanes(right, laneStride, Luma(p.r[1], p.g[1], p.b[1]));
  }
  // Sums over 2x2 groups: the two rows added, then neighbouring pixels.
  static V PairSums(const V top[2], const V bottom[2]) {
    return Ops::HAdd16(Ops::Add16(top[0], bottom[0]), Ops::Add16(top[1], bottom[1]));
  }

  // Lane l of step p carries image rows kStepRows p + kLaneRows l and the
  // row below it: neighbouring lanes stay within one block's rows for four
  // lanes (so a lane's luma and chroma rows lie a fixed distance apart) and
  // fill both block rows for two.
  static constexpr int kLaneRows = Ops::kLanes == 4 ? 2 : 8;
  static constexpr int kStepRows = Ops::kLanes == 4 ? 8 : 2;
  static constexpr int kSteps = 8 / Ops::kLanes;
  static constexpr std::ptrdiff_t LumaOffset(int row) { return (row / 8) * 2 * kBlockSize + (row % 8) * 8; }

  static void Convert(const uint8_t* src, std::ptrdiff_t step, int16_t blocks[kMcuBlocks * kBlockSize]) {
    const std::ptrdiff_t laneStride = kLaneRows * step;
    constexpr std::ptrdiff_t kLumaLaneStride = LumaOffset(kLaneRows), kChromaLaneStride = kLaneRows / 2 * 8;
    for (int p = 0; p < kSteps; ++p) {
      const int row = kStepRows * p;
      const Planes16 top = LoadRow(src + row * step, laneStride), bottom = LoadRow(src + (row + 1) * step, laneStride);
      int16_t* luma = blocks + LumaOffset(row);
      StoreLuma(top, luma, luma + kBlockSize, kLumaLaneStride);
      StoreLuma(bottom, luma + 8, luma + kBlockSize + 8, kLumaLaneStride);

      const V sumB = PairSums(top.b, bottom.b), sumG = PairSums(top.g, bottom.g), sumR = PairSums(top.r, bottom.r);
      const V cb = Weighted(sumR, sumG, sumB, kCbR, kCbG, kCbB, kChromaRound, 16);
      const V cr = Weighted(sumR, sumG, sumB, kCrR, kCrG, kCrB, kChromaRound, 16);
      Ops::StoreLanes(blocks + 4 * kBlockSize + row / 2 * 8, kChromaLaneStride, cb);
      Ops::StoreLanes(blocks + 5 * kBlockSize + row / 2 * 8, kChromaLaneStride, cr);
    }
  }
};

}  // namespace rastrum
