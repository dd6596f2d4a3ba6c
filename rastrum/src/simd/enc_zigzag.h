// Zig-zag reordering of quantised blocks in registers with byte shuffles,
// written once over a vector type whose 128-bit lanes each hold one row of a
// block (SSSE3: one block, AVX2: two). Output vector j holds zig-zag
// positions 8 j .. 8 j + 7 and draws on at most six rows: 36 shuffles a block.
#pragma once

#include <cstdint>

#include "../enc_kernels.h"
#include "../jpeg_zigzag.h"

namespace rastrum {

struct ZigzagShuffle {
  int out, row;
  int8_t mask[16];  // pshufb mask taking that row's samples into the output's places
};

inline constexpr int kZigzagShuffles = 36;

// True when some zig-zag position of output vector `out` lies in `row`.
constexpr bool RowFeedsOutput(int out, int row) {
  for (int i = 0; i < 8; ++i)
    if (kZigzagToNatural[8 * out + i] / 8 == row) return true;
  return false;
}

// One shuffle per (output, row) pair that feeds it; the unrolled loop and the
// table below are sized by the count.
static_assert([] {
  int count = 0;
  for (int out = 0; out < 8; ++out)
    for (int row = 0; row < 8; ++row) count += RowFeedsOutput(out, row);
  return count;
}() == kZigzagShuffles);

// The index-th shuffle in (output, row) order.
constexpr ZigzagShuffle MakeZigzagShuffle(int index) {
  int found = 0;
  for (int out = 0; out < 8; ++out) {
    for (int row = 0; row < 8; ++row) {
      if (!RowFeedsOutput(out, row) || found++ != index) continue;
      ZigzagShuffle shuffle{out, row, {}};
      for (int i = 0; i < 8; ++i) {
        const int natural = kZigzagToNatural[8 * out + i];
        const bool here = natural / 8 == row;
        shuffle.mask[2 * i] = static_cast<int8_t>(here ? 2 * (natural % 8) : -1);
        shuffle.mask[2 * i + 1] = static_cast<int8_t>(here ? 2 * (natural % 8) + 1 : -1);
      }
      return shuffle;
    }
  }
  return {};
}

template <class Ops>
struct ZigzagLanes {
  using V = typename Ops::V;

  // Rows q[0..7] of quotients into zig-zag vectors out[0..7], lane by lane.
  static void Reorder(const V q[8], V out[8]) {
    static constexpr auto kShuffles = [] {
      struct {
        ZigzagShuffle entries[kZigzagShuffles];
      } table{};
      for (int e = 0; e < kZigzagShuffles; ++e) table.entries[e] = MakeZigzagShuffle(e);
      return table;
    }();
    #pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) out[j] = Ops::Zero();
    #pragma GCC unroll 36
    for (int e = 0; e < kZigzagShuffles; ++e) {
      const ZigzagShuffle& s = kShuffles.entries[e];
      out[s.out] = Ops::Or(out[s.out], Ops::Shuffle8(q[s.row], Ops::Mask(s.mask)));
    }
  }

  // Bit k of nonzero[l] set when zig-zag position k of lane l's block is not 0.
  static void NonzeroMasks(const V out[8], uint64_t nonzero[Ops::kLanes]) {
    for (int l = 0; l < Ops::kLanes; ++l) nonzero[l] = 0;
    #pragma GCC unroll 4
    for (int j = 0; j < 8; j += 2) {
      const uint32_t zero = Ops::MoveMask8(Ops::Packs16(Ops::CmpEqZero16(out[j]), Ops::CmpEqZero16(out[j + 1])));
      for (int l = 0; l < Ops::kLanes; ++l)
        nonzero[l] |= static_cast<uint64_t>(~(zero >> (16 * l)) & 0xFFFF) << (8 * j);
    }
  }
};

}  // namespace rastrum
