// Huffman entropy coding of quantised 8x8 blocks (T.81 F.1.2) into a bounded
// output buffer, with 0xFF byte stuffing.
#pragma once

#include <cstdint>

#include "jpeg_enc_tables.h"

namespace rastrum {

// Per symbol, its code shifted left by the magnitude category in the
// symbol's low four bits, leaving room for the coefficient's value bits, and
// the code length plus that category; length 0 marks a symbol the table lacks.
struct HuffmanCodes {
  uint32_t code[256];
  uint8_t length[256];
};

// Magnitude category and value bits (T.81 F.1.2.1) of every coefficient or DC
// difference, indexed by its low 12 bits: AC coefficients of 8-bit samples
// stay within +-1023 and DC differences within +-2047, so the index is exact,
// and masking keeps any other value inside the table.
inline constexpr int kValueBitsSize = 4096;
struct ValueBits {
  uint16_t bits[kValueBitsSize];
  uint8_t category[kValueBitsSize];
};
extern const ValueBits kValueBits;

// Code assignment of T.81 Annex C. Only the fixed tables come here, and they
// form a prefix code (libjpeg-turbo decodes every stream of the encoder tests),
// so nothing is checked.
void BuildHuffmanCodes(const HuffmanTableDef& table, HuffmanCodes& codes);

// Bits not yet written sit in the low end of a 64-bit accumulator and leave it
// eight bytes at a time.
struct BitWriter {
  uint64_t bits;
  int freeBits;
  uint8_t* out;
  uint8_t* end;
  bool overflow;  // a byte did not fit; nothing was written past end
};

void StartBitWriter(BitWriter& writer, uint8_t* out, uint8_t* end);

// The low `count` bytes of `word` from the most significant, each 0xFF
// followed by 0x00; the position after them, or null when the buffer ends first.
uint8_t* WriteBytesChecked(uint8_t* out, uint8_t* end, uint64_t word, int count);

inline constexpr int kMcuBlocks = 6;  // Y top-left, top-right, bottom-left, bottom-right, Cb, Cr

struct McuHuffmanCodes {
  const HuffmanCodes* dcLuma;
  const HuffmanCodes* acLuma;
  const HuffmanCodes* dcChroma;
  const HuffmanCodes* acChroma;
};

// The six blocks of an MCU: zigzag holds each block's quantised coefficients
// in zig-zag order, nonzero[b] has bit k set when its coefficient k is not 0;
// dcPredictor holds the last DC of Y, Cb and Cr.
using EncodeMcuFn = void (*)(BitWriter& writer, const int16_t zigzag[kMcuBlocks * 64],
                             const uint64_t nonzero[kMcuBlocks], int dcPredictor[3], const McuHuffmanCodes& codes);

// Pads the last byte with 1-bits and writes what is left; false on overflow.
bool FinishBitWriter(BitWriter& writer);

}  // namespace rastrum
