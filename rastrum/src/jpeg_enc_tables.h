// The fixed tables of a baseline encoder: the typical quantisation and
// Huffman tables of ITU-T T.81 Annex K.
#pragma once

#include <cstdint>

namespace rastrum {

// Tables K.1 and K.2, row-major.
extern const uint8_t kLumaQuantK1[64];
extern const uint8_t kChromaQuantK2[64];

// A Huffman table as it travels in a DHT segment.
struct HuffmanTableDef {
  const uint8_t* bits;  // 16 counts: codes of length 1..16
  const uint8_t* values;
  int valueCount;
};

extern const HuffmanTableDef kDcLumaK3;
extern const HuffmanTableDef kDcChromaK4;
extern const HuffmanTableDef kAcLumaK5;
extern const HuffmanTableDef kAcChromaK6;

}  // namespace rastrum
