// Constants of the vector JFIF RGB -> YCbCr kernels, shared by the SSSE3 and
// AVX2 files.
//
// With dRG = R - G and dBG = B - G (the coefficients sum to 1 for Y and to 0
// for Cb and Cr), the exact rounding of the decimal formulas is
//   Y  = G + floor((299 dRG + 114 dBG + 500) / 1000)
//   Cb = floor((-16874 dRG + 50000 dBG + 12850000) / 100000)
//   Cr = floor((50000 dRG - 8131 dBG + 12850000) / 100000)
//
// Chroma: each depends on one difference through a coefficient other than
// 1/2, so its fractions take few values, and over every reachable (dRG, dBG)
// the 16-bit fixed point floor((-11058 dRG + 32768 dBG + 257 * 32768) / 65536)
// equals Cb exactly (and likewise -5329 dBG for Cr); an exhaustive check over
// all colours proves it. Splitting the exact half off leaves
//   Cb = (dBG + 257 + mulhi(dRG, -22116)) >> 1
//   Cr = (dRG + 257 + mulhi(dBG, -10658)) >> 1
//
// Y needs finer resolution: its numerator comes exactly from pmaddwd over
// word pairs (dRG, 2 dBG), and adding half a unit keeps every true quotient at
// least 1/2000 from an integer while the float arithmetic errs by under 3e-5,
// so truncating the float gives the exact floor.
#pragma once

#include <array>
#include <cstdint>

namespace rastrum::jpeg_simd {

inline constexpr int16_t kCbRedDiff = -22116;
inline constexpr int16_t kCrBlueDiff = -10658;
inline constexpr int16_t kChromaBias = 257;

// Y: pmaddwd pair over (dRG, 2 dBG), then trunc(u / 1000 + 128 + 500.5 / 1000) - 128 + G.
inline constexpr int16_t kYOverW[2] = {299, 57};
inline constexpr float kYScale = 1.0f / 1000.0f;
inline constexpr float kYBias = static_cast<float>(128.0 + 500.5 / 1000.0);
inline constexpr int16_t kYUnbias = 128;

// pshufb masks that gather channel `channel` (0 blue, 1 green, 2 red) of eight
// 3-byte pixels into zero-extended words. The pixels' 24 bytes are bytes 0..15
// of one register and bytes hiOffset..hiOffset + 7 of a second one.
struct PixelWordMasks {
  std::array<int8_t, 16> fromLo;
  std::array<int8_t, 16> fromHi;
};

constexpr PixelWordMasks ChannelWordMasks(int channel, int hiOffset) {
  PixelWordMasks masks{};
  for (int p = 0; p < 8; ++p) {
    const int byte = 3 * p + channel;
    masks.fromLo[2 * p] = static_cast<int8_t>(byte < 16 ? byte : -1);
    masks.fromHi[2 * p] = static_cast<int8_t>(byte < 16 ? -1 : byte - 16 + hiOffset);
    masks.fromLo[2 * p + 1] = -1;
    masks.fromHi[2 * p + 1] = -1;
  }
  return masks;
}

}  // namespace rastrum::jpeg_simd
