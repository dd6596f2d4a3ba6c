// Constants of the vector JFIF RGB -> YCbCr kernels, shared by the SSSE3 and
// AVX2 files.
//
// With dRG = R - G and dBG = B - G (coefficients sum to 1 for Y, 0 for Cb, Cr):
//   Y  = G + floor((299 dRG + 114 dBG + 500) / 1000)
//   Cb = floor((-16874 dRG + 50000 dBG + 12850000) / 100000)
//   Cr = floor((50000 dRG - 8131 dBG + 12850000) / 100000)
// which is the exact rounding of the decimal formulas. The numerators come
// exactly from pmaddwd over word pairs (dRG, 2 dBG) and (2 dRG, dBG), whose
// coefficients fit 16 bits. The chroma numerator is shifted right by 4 (the
// offset 12850000 is a multiple of 16, and nested floors compose), leaving
// x + 803125 over 6250 with |x| < 2^20. Adding half a unit keeps every true
// quotient at least 1/12500 (Y: 1/2000) from an integer, while the float
// arithmetic below errs by under 3e-5, so truncating the float gives the
// exact floor.
#pragma once

#include <array>
#include <cstdint>

namespace rastrum::jpeg_simd {

// pmaddwd coefficient pairs.
inline constexpr int16_t kYOverW[2] = {299, 57};          // (dRG, 2 dBG)
inline constexpr int16_t kCbOverW[2] = {-16874, 25000};   // (dRG, 2 dBG)
inline constexpr int16_t kCrOverZ[2] = {25000, -8131};    // (2 dRG, dBG)

// Y: trunc(u / 1000 + 128 + 500.5 / 1000) - 128 + G.
inline constexpr float kYScale = 1.0f / 1000.0f;
inline constexpr float kYBias = static_cast<float>(128.0 + 500.5 / 1000.0);
inline constexpr int16_t kYUnbias = 128;
// Chroma: trunc((v >> 4) / 6250 + (803125 + 0.5) / 6250).
inline constexpr int kChromaShift = 4;
inline constexpr float kChromaScale = static_cast<float>(1.0 / 6250.0);
inline constexpr float kChromaBias = static_cast<float>(803125.5 / 6250.0);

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
