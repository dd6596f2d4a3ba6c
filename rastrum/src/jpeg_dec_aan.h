// The one-dimensional 8-point inverse DCT of Arai, Agui and Nakajima on any
// type with +, - and * by a float: a float for the reference kernel, a vector
// of lanes for the SIMD kernels, so every level computes the same sums.
#pragma once

namespace rastrum {

// The last butterflies, from the even part's four sums and the odd part's
// partial products to the eight outputs.
template <class V>
inline void FinishAan8(V e0, V e1, V e2, V e3, V o7, V o10, V o11, V o12, V& v0, V& v1, V& v2, V& v3, V& v4,
                       V& v5, V& v6, V& v7) {
  const V o6 = o12 - o7;
  const V o5 = o11 - o6;
  const V o4 = o10 + o5;
  v0 = e0 + o7;
  v7 = e0 - o7;
  v1 = e1 + o6;
  v6 = e1 - o6;
  v2 = e2 + o5;
  v5 = e2 - o5;
  v4 = e3 + o4;
  v3 = e3 - o4;
}

// In: dequantised coefficients scaled by the AAN factors; out: samples.
template <class V>
inline void InverseAan8(V& v0, V& v1, V& v2, V& v3, V& v4, V& v5, V& v6, V& v7) {
  // Even part.
  const V tmp10 = v0 + v4, tmp11 = v0 - v4;
  const V tmp13 = v2 + v6;
  const V tmp12 = (v2 - v6) * 1.414213562f - tmp13;
  // Odd part.
  const V z13 = v5 + v3, z10 = v5 - v3;
  const V z11 = v1 + v7, z12 = v1 - v7;
  const V z5 = (z10 + z12) * 1.847759065f;
  FinishAan8(tmp10 + tmp13, tmp11 + tmp12, tmp11 - tmp12, tmp10 - tmp13, z11 + z13, z12 * 1.082392200f - z5,
             (z11 - z13) * 1.414213562f, z10 * -2.613125930f + z5, v0, v1, v2, v3, v4, v5, v6, v7);
}

// The same transform when v4..v7 are zero (their values are ignored): the
// terms with them dropped, which changes no sum, as adding zero is exact.
template <class V>
inline void InverseAan8Low(V& v0, V& v1, V& v2, V& v3, V& v4, V& v5, V& v6, V& v7) {
  const V tmp12 = v2 * 1.414213562f - v2;
  const V z5 = (v1 - v3) * 1.847759065f;
  FinishAan8(v0 + v2, v0 + tmp12, v0 - tmp12, v0 - v2, v1 + v3, v1 * 1.082392200f - z5, (v1 - v3) * 1.414213562f,
             v3 * 2.613125930f + z5, v0, v1, v2, v3, v4, v5, v6, v7);
}

// Either form, chosen when the kernel is compiled.
template <bool kLow, class V>
inline void InverseAan8Of(V& v0, V& v1, V& v2, V& v3, V& v4, V& v5, V& v6, V& v7) {
  if constexpr (kLow)
    InverseAan8Low(v0, v1, v2, v3, v4, v5, v6, v7);
  else
    InverseAan8(v0, v1, v2, v3, v4, v5, v6, v7);
}

}  // namespace rastrum
