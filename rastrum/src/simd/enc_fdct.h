// The forward DCT and quantisation of the generic reference written once over
// a vector type whose 128-bit lanes each hold one row of a block, so the same
// code runs one block per SSE2 register, two per AVX2 and four per AVX-512
// register. Ops supplies the lane-wise intrinsics of a level; every step keeps
// the reference's 16-bit wrap-around and saturation, so results are identical.
#pragma once

#include "../enc_kernels.h"

// Everything here is inlined into the level's kernel, so the rows stay in
// registers rather than in the arrays that carry them between steps.
#define RASTRUM_FDCT_INLINE inline __attribute__((always_inline))

namespace rastrum {

template <class Ops>
struct FdctLanes {
  using V = typename Ops::V;

  // Pair constant for a madd of interleaved (a, b) 16-bit values: a * lo + b * hi.
  RASTRUM_FDCT_INLINE static V Pair(int lo, int hi) {
    return Ops::Set1Epi32(static_cast<int>((lo & 0xFFFF) | (hi << 16)));
  }

  template <int kShift>
  RASTRUM_FDCT_INLINE static V Descale(V lo, V hi) {
    const V round = Ops::Set1Epi32(1 << (kShift - 1));
    return Ops::Packs32(Ops::Srai32(Ops::Add32(lo, round), kShift), Ops::Srai32(Ops::Add32(hi, round), kShift));
  }

  template <int kShift>
  RASTRUM_FDCT_INLINE static V Rotate(V a, V b, int lo, int hi) {
    const V k = Pair(lo, hi);
    return Descale<kShift>(Ops::Madd(Ops::UnpackLo16(a, b), k), Ops::Madd(Ops::UnpackHi16(a, b), k));
  }

  // Odd-part sum of two madd terms per half, descaled.
  template <int kShift>
  RASTRUM_FDCT_INLINE static V OddOutput(V lo, V hi, V a, V b, int ka, int kb) {
    const V k = Pair(ka, kb);
    return Descale<kShift>(Ops::Add32(Ops::Madd(Ops::UnpackLo16(a, b), k), lo),
                           Ops::Add32(Ops::Madd(Ops::UnpackHi16(a, b), k), hi));
  }

  // 8-point transform across d[0..7], lane by lane.
  template <bool kRowPass>
  RASTRUM_FDCT_INLINE static void Dct8(V d[8]) {
    const V t0 = Ops::Add16(d[0], d[7]), t7 = Ops::Sub16(d[0], d[7]);
    const V t1 = Ops::Add16(d[1], d[6]), t6 = Ops::Sub16(d[1], d[6]);
    const V t2 = Ops::Add16(d[2], d[5]), t5 = Ops::Sub16(d[2], d[5]);
    const V t3 = Ops::Add16(d[3], d[4]), t4 = Ops::Sub16(d[3], d[4]);
    const V t10 = Ops::Add16(t0, t3), t13 = Ops::Sub16(t0, t3);
    const V t11 = Ops::Add16(t1, t2), t12 = Ops::Sub16(t1, t2);
    constexpr int kShift = kRowPass ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
    if constexpr (kRowPass) {
      d[0] = Ops::Slli16(Ops::Add16(t10, t11), kPass1Bits);
      d[4] = Ops::Slli16(Ops::Sub16(t10, t11), kPass1Bits);
    } else {
      const V half = Ops::Set1Epi16(1 << (kPass1Bits - 1));
      d[0] = Ops::Srai16(Ops::Add16(Ops::Add16(t10, t11), half), kPass1Bits);
      d[4] = Ops::Srai16(Ops::Add16(Ops::Sub16(t10, t11), half), kPass1Bits);
    }
    d[2] = Rotate<kShift>(t13, t12, kF0541 + kF0765, kF0541);
    d[6] = Rotate<kShift>(t13, t12, kF0541, kF0541 - kF1847);

    const V z3 = Ops::Add16(t4, t6), z4 = Ops::Add16(t5, t7);
    const V zLo = Ops::UnpackLo16(z3, z4), zHi = Ops::UnpackHi16(z3, z4);
    const V k3 = Pair(kF1175 - kF1961, kF1175), k4 = Pair(kF1175, kF1175 - kF0390);
    const V z3Lo = Ops::Madd(zLo, k3), z3Hi = Ops::Madd(zHi, k3);
    const V z4Lo = Ops::Madd(zLo, k4), z4Hi = Ops::Madd(zHi, k4);
    d[7] = OddOutput<kShift>(z3Lo, z3Hi, t4, t7, kF0298 - kF0899, -kF0899);
    d[1] = OddOutput<kShift>(z4Lo, z4Hi, t4, t7, -kF0899, kF1501 - kF0899);
    d[5] = OddOutput<kShift>(z4Lo, z4Hi, t5, t6, kF2053 - kF2562, -kF2562);
    d[3] = OddOutput<kShift>(z3Lo, z3Hi, t5, t6, -kF2562, kF3072 - kF2562);
  }

  // Rows r[0..7] become columns, within each 128-bit lane.
  RASTRUM_FDCT_INLINE static void Transpose(V r[8]) {
    const V a0 = Ops::UnpackLo16(r[0], r[1]), a1 = Ops::UnpackHi16(r[0], r[1]);
    const V a2 = Ops::UnpackLo16(r[2], r[3]), a3 = Ops::UnpackHi16(r[2], r[3]);
    const V a4 = Ops::UnpackLo16(r[4], r[5]), a5 = Ops::UnpackHi16(r[4], r[5]);
    const V a6 = Ops::UnpackLo16(r[6], r[7]), a7 = Ops::UnpackHi16(r[6], r[7]);
    const V b0 = Ops::UnpackLo32(a0, a2), b1 = Ops::UnpackHi32(a0, a2);
    const V b2 = Ops::UnpackLo32(a1, a3), b3 = Ops::UnpackHi32(a1, a3);
    const V b4 = Ops::UnpackLo32(a4, a6), b5 = Ops::UnpackHi32(a4, a6);
    const V b6 = Ops::UnpackLo32(a5, a7), b7 = Ops::UnpackHi32(a5, a7);
    r[0] = Ops::UnpackLo64(b0, b4);
    r[1] = Ops::UnpackHi64(b0, b4);
    r[2] = Ops::UnpackLo64(b1, b5);
    r[3] = Ops::UnpackHi64(b1, b5);
    r[4] = Ops::UnpackLo64(b2, b6);
    r[5] = Ops::UnpackHi64(b2, b6);
    r[6] = Ops::UnpackLo64(b3, b7);
    r[7] = Ops::UnpackHi64(b3, b7);
  }

  // Rows of samples in, rows of DCT coefficients (scaled by 8) out.
  RASTRUM_FDCT_INLINE static void Forward(V r[8]) {
    Transpose(r);
    Dct8<true>(r);
    Transpose(r);
    Dct8<false>(r);
  }

  // Quotient of each coefficient, row i with divisor row i (as broadcast by Ops).
  RASTRUM_FDCT_INLINE static V Quantize(V x, V reciprocal, V correction, V scale) {
    const V sign = Ops::Srai16(x, 15);
    V magnitude = Ops::Sub16(Ops::Xor(x, sign), sign);
    magnitude = Ops::MulhiU16(Ops::MulhiU16(Ops::Add16(magnitude, correction), reciprocal), scale);
    return Ops::Sub16(Ops::Xor(magnitude, sign), sign);
  }
};

}  // namespace rastrum

// The Ops of one register width: prefix _mm, _mm256 or _mm512, and the suffix
// of its bitwise operations (si128, si256, si512). Shift counts travel in a
// register operand (folded to immediates once inlined), which every width has.
#define RASTRUM_FDCT_OPS(Name, Vector, prefix, bitwise)                                                              \
  struct Name {                                                                                                      \
    using V = Vector;                                                                                                \
    static V Add16(V a, V b) { return prefix##_add_epi16(a, b); }                                                    \
    static V Sub16(V a, V b) { return prefix##_sub_epi16(a, b); }                                                    \
    static V Add32(V a, V b) { return prefix##_add_epi32(a, b); }                                                    \
    static V Slli16(V a, int n) { return prefix##_sll_epi16(a, _mm_cvtsi32_si128(n)); }                              \
    static V Srai16(V a, int n) { return prefix##_sra_epi16(a, _mm_cvtsi32_si128(n)); }                              \
    static V Srai32(V a, int n) { return prefix##_sra_epi32(a, _mm_cvtsi32_si128(n)); }                              \
    static V Madd(V a, V b) { return prefix##_madd_epi16(a, b); }                                                    \
    static V Packs32(V a, V b) { return prefix##_packs_epi32(a, b); }                                                \
    static V MulhiU16(V a, V b) { return prefix##_mulhi_epu16(a, b); }                                               \
    static V Xor(V a, V b) { return prefix##_xor_##bitwise(a, b); }                                                  \
    static V Set1Epi16(int v) { return prefix##_set1_epi16(static_cast<short>(v)); }                                 \
    static V Set1Epi32(int v) { return prefix##_set1_epi32(v); }                                                     \
    static V UnpackLo16(V a, V b) { return prefix##_unpacklo_epi16(a, b); }                                          \
    static V UnpackHi16(V a, V b) { return prefix##_unpackhi_epi16(a, b); }                                          \
    static V UnpackLo32(V a, V b) { return prefix##_unpacklo_epi32(a, b); }                                          \
    static V UnpackHi32(V a, V b) { return prefix##_unpackhi_epi32(a, b); }                                          \
    static V UnpackLo64(V a, V b) { return prefix##_unpacklo_epi64(a, b); }                                          \
    static V UnpackHi64(V a, V b) { return prefix##_unpackhi_epi64(a, b); }                                          \
  }
