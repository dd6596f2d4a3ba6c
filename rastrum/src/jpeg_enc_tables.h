// The fixed tables of a baseline encoder: the zig-zag order and the typical
// quantisation and Huffman tables of ITU-T T.81 Annex K.
#pragma once

#include <cstdint>

namespace rastrum {

// For each zig-zag position, the row-major index of its coefficient.
inline constexpr uint8_t kZigzagToNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Tables K.1 and K.2, row-major.
extern const uint8_t kLumaQuantK1[64];
extern const uint8_t kChromaQuantK2[64];

// A Huffman table as it travels in a DHT segment.
struct HuffmanSpec {
  const uint8_t* bits;  // 16 counts: codes of length 1..16
  const uint8_t* values;
  int valueCount;
};

extern const HuffmanSpec kDcLumaK3;
extern const HuffmanSpec kDcChromaK4;
extern const HuffmanSpec kAcLumaK5;
extern const HuffmanSpec kAcChromaK6;

}  // namespace rastrum
