// Baseline Huffman entropy decoding: decoding tables, the bit reader over
// entropy-coded data, and the decoding of one 8×8 block of coefficients.
#pragma once

#include <cstdint>

namespace rastrum {

inline constexpr int kLookaheadBits = 10;

// A lookahead entry: the symbol in bits 0..7, the bits to consume in 8..12,
// and, when the code and its magnitude bits both fit in the lookahead
// (kHasValue), the coefficient value in bits 16..31; the bits to consume then
// cover both. 0 when the code is longer than the lookahead.
inline constexpr int32_t kHasValue = 1 << 13;

struct HuffmanTable {
  int32_t fast[1 << kLookaheadBits];
  // Largest code of each length (-1 when none) and the offset from a code of
  // that length to its symbol's index in values.
  int32_t maxCode[17];
  int32_t valueOffset[17];
  int32_t valueCount;
  uint8_t values[256];
};

// Builds a decoding table from BITS and HUFFVAL. False when the counts
// oversubscribe some code length, or for a DC table with a magnitude category
// above 15.
bool BuildHuffmanTable(const uint8_t* bits, const uint8_t* values, bool dcTable, HuffmanTable& table);

// Bits of entropy-coded data, most significant first, with byte stuffing
// removed. At a marker or at the end of the data it supplies zero bits and
// counts them as padding, so decoding never reads past either.
struct BitReader {
  const uint8_t* cursor;
  const uint8_t* end;
  uint64_t bits;    // the next `count` bits, left-aligned
  int32_t count;
  int32_t padding;  // how many of the buffered bits are padding
  bool atMarker;    // cursor rests on the 0xFF of a marker

  void Start(const uint8_t* data, const uint8_t* dataEnd);
  // Drops the buffered bits; the cursor stays where reading stopped.
  void Reset();
  // Makes at least 57 bits available, padding past a marker or the end.
  void Refill();
  // True when a block used padding: the data ended before it did.
  bool Overrun() const { return count < padding; }
};

inline constexpr int32_t kBlockCorrupt = -1;
inline constexpr int32_t kBlockTruncated = -2;

// Decodes one block into coefficients (kZigzagToBlock order, all zero on entry),
// updating the DC predictor. Returns the zig-zag index of the last
// coefficient written (0 when only DC), kBlockCorrupt for a code the tables do
// not hold or a coefficient past the block, kBlockTruncated when the data ran
// out.
int32_t DecodeBlock(BitReader& reader, const HuffmanTable& dc, const HuffmanTable& ac, int32_t& predictor,
                    int16_t* coefficients);

}  // namespace rastrum
