// The vector chroma row kernels, written once over a small per-ISA layer and
// included only by files compiled for that ISA. Isa supplies kBytes (bytes per
// vector), kTailLevel (whose kernels take the rest of a row), unaligned Load
// and Store, 16-bit Set16, Add16, ShiftRight16 and Avg16, And, PairSums (each
// byte pair's sum as a word), PackInOrder
// (words of two vectors to bytes in their original order) and Interleave
// (bytes of a and b alternating, both halves in order). Sums are taken in
// 16-bit words, so the averages are exact.
#pragma once

#include <cstdint>

#include "../chroma_kernels.h"

namespace rastrum::chroma_simd {

template <class Isa>
struct ChromaRows {
  using V = typename Isa::Vector;
  static constexpr int32_t kBytes = Isa::kBytes;

  static V EvenBytes(V a) { return Isa::And(a, Isa::Set16(0xFF)); }
  static V OddBytes(V a) { return Isa::ShiftRight16(a, 8); }

  static void Down2x2(const uint8_t* row0, const uint8_t* row1, uint8_t* dst, int32_t count) {
    int32_t i = 0;
    for (; i + kBytes <= count; i += kBytes) {
      V half[2];
      for (int h = 0; h < 2; ++h) {
        const V a = Isa::Load(row0 + 2 * i + kBytes * h), b = Isa::Load(row1 + 2 * i + kBytes * h);
        const V sum = Isa::Add16(Isa::PairSums(a), Isa::PairSums(b));
        half[h] = Isa::ShiftRight16(Isa::Add16(sum, Isa::Set16(3)), 2);
      }
      Isa::Store(dst + i, Isa::PackInOrder(half[0], half[1]));
    }
    ChromaAt(Isa::kTailLevel).down2x2Row(row0 + 2 * i, row1 + 2 * i, dst + i, count - i);
  }

  static void Down2x1(const uint8_t* row, uint8_t* dst, int32_t count) {
    int32_t i = 0;
    for (; i + kBytes <= count; i += kBytes) {
      V half[2];
      for (int h = 0; h < 2; ++h) {
        const V a = Isa::Load(row + 2 * i + kBytes * h);
        half[h] = Isa::Avg16(EvenBytes(a), OddBytes(a));  // (a + b + 1) >> 1
      }
      Isa::Store(dst + i, Isa::PackInOrder(half[0], half[1]));
    }
    ChromaAt(Isa::kTailLevel).down2x1Row(row + 2 * i, dst + i, count - i);
  }

  static void MergePairs(const uint8_t* even, const uint8_t* odd, uint8_t* dst, int32_t count) {
    int32_t i = 0;
    for (; i + kBytes <= count; i += kBytes) {
      V first, second;
      Isa::Interleave(Isa::Load(even + i), Isa::Load(odd + i), first, second);
      Isa::Store(dst + 2 * i, first);
      Isa::Store(dst + 2 * i + kBytes, second);
    }
    ChromaAt(Isa::kTailLevel).mergePairsRow(even + i, odd + i, dst + 2 * i, count - i);
  }

  static void PackYCbYCr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t pairs) {
    int32_t i = 0;
    for (; i + kBytes <= pairs; i += kBytes) {
      V chroma[2];
      Isa::Interleave(Isa::Load(cb + i), Isa::Load(cr + i), chroma[0], chroma[1]);
      for (int h = 0; h < 2; ++h) {
        V first, second;
        Isa::Interleave(Isa::Load(y + 2 * i + kBytes * h), chroma[h], first, second);
        Isa::Store(dst + 4 * i + 2 * kBytes * h, first);
        Isa::Store(dst + 4 * i + 2 * kBytes * h + kBytes, second);
      }
    }
    ChromaAt(Isa::kTailLevel).packYCbYCrRow(y + 2 * i, cb + i, cr + i, dst + 4 * i, pairs - i);
  }

  static void Install(ChromaKernels& table) {
    table.down2x2Row = Down2x2;
    table.down2x1Row = Down2x1;
    table.mergePairsRow = MergePairs;
    table.packYCbYCrRow = PackYCbYCr;
  }
};

}  // namespace rastrum::chroma_simd
