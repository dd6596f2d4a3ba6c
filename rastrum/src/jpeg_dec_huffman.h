// Baseline Huffman entropy decoding: decoding tables, the bit reader over
// entropy-coded data, and the decoding of one 8×8 block of coefficients.
#pragma once

#include <cstdint>

namespace rastrum {

inline constexpr int kLookaheadBits = 11;
inline constexpr int kPlainBits = 16;

// A lookahead entry. Bits 0..5: how many bits to consume. A plain entry (the
// common case: a code whose magnitude bits also fit in the lookahead, or at
// most kPlainBits with its sign bit in the lookahead; a run of 16 zeros; an
// end of block) has the zero run before the coefficient in bits 8..15
// (kEndOfBlockRun for an end of block) and in bits 16..31 its value with any
// magnitude bits past the lookahead taken as zeros, and consumes code and
// magnitude together. An entry with kSlowEntry set has the symbol in bits
// 16..23 and consumes the code only (DC entries differ: see DcEntry). With
// kLongCode also set, the code itself is longer than the lookahead.
inline constexpr int32_t kSlowEntry = 1 << 6;
inline constexpr int32_t kLongCode = 1 << 7;
// Takes the zig-zag position past any a block can reach, so that the end of
// block needs no branch of its own.
inline constexpr int32_t kEndOfBlockRun = 128;

// How many 16-bit codes past the lookahead's reach a table holds entries for:
// its longer codes, ordered after every shorter one, share the top few
// lookahead prefixes (six in the usual tables). Tables whose long codes
// spread further find them through maxCode instead.
inline constexpr int32_t kLongEntries = 8 << (16 - kLookaheadBits);

struct HuffmanTable {
  int32_t fast[1 << kLookaheadBits];
  // Slow entries of the 16-bit codes from longBase on, 0 for a code the table
  // does not hold; all kSlowEntry | kLongCode when the codes spread too far.
  int32_t longBase;
  int32_t longEntries[kLongEntries];
  // For lengths past the lookahead: the largest 16-bit left-aligned code
  // whose length is at most this one (codes only grow with their length, so
  // a code's length is the first at which it is within the bound), and the
  // offset from a code of that length to its symbol's index in values.
  int32_t maxCode[17];
  int32_t valueOffset[17];
  int32_t valueCount;
  uint8_t values[256];
  // What the table was built from, so that the same BITS, HUFFVAL and class
  // are not built again: a device's frames all carry the same tables.
  uint8_t sourceBits[16];
  int32_t built;  // 0 while not built, else 1 for an AC table, 2 for a DC one
};

// Builds a decoding table from BITS and HUFFVAL, unless it was last built from
// the same ones (a zero-initialised table counts as never built). False when
// the counts oversubscribe some code length, or for a DC table with a
// magnitude category above 15.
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
};

// Where the decoder writes what lies past a block: coefficient buffers hold
// this one slot more than the block, whatever it holds is never read.
inline constexpr int32_t kScratchSlot = 64;

inline constexpr int32_t kBlockCorrupt = -1;
inline constexpr int32_t kBlockTruncated = -2;

// One block of an MCU: its tables, its component's DC predictor, and its
// coefficients (kZigzagToBlock order, all zero on entry but the scratch slot).
struct McuBlock {
  const HuffmanTable* dc;
  const HuffmanTable* ac;
  int32_t* predictor;
  int16_t* coefficients;
  // Set by DecodeMcu: the zig-zag position where the block ended (1 when it
  // has only DC).
  int32_t end;
};

// Decodes the blocks of one MCU in turn, the reader's position kept in
// registers throughout. 0, or for the first block that fails kBlockCorrupt
// (a code the tables do not hold or a coefficient past the block) or
// kBlockTruncated (the data ran out).
int32_t DecodeMcu(BitReader& reader, McuBlock* blocks, int32_t count);

}  // namespace rastrum
