// The per-coefficient path of the Huffman coder. Each kernel level includes
// it to compile it with its own instructions (lzcnt, shlx), so everything here
// has internal linkage: one copy per level file, never merged across them.
#pragma once

#include <cstddef>
#include <cstring>

#include "jpeg_ff_byte.h"
#include "jpeg_huffman_encode.h"

// The bit state must stay in registers across a whole MCU, which only holds
// when every step is inlined into the MCU loop.
#define RASTRUM_HUFFMAN_INLINE inline __attribute__((always_inline))

namespace rastrum {
namespace {

// kRoomy: the caller has made sure the output has room for the whole MCU (see
// kMcuRoom), so no store needs the test for the end of the buffer.
template <bool kRoomy>
RASTRUM_HUFFMAN_INLINE void WriteWord(BitWriter& w, uint64_t word) {
  if (kRoomy || w.end - w.out >= 16) {
    if (!HasFfByte(word)) {
      const uint64_t bigEndian = __builtin_bswap64(word);
      std::memcpy(w.out, &bigEndian, 8);
      w.out += 8;
      return;
    }
    // Room for every byte stuffed is there, so each byte is written with a
    // 0x00 after it that the next byte overwrites unless the byte was 0xFF:
    // no branch on the data.
    #pragma GCC unroll 8
    for (int i = 7; i >= 0; --i) {
      const uint8_t byte = static_cast<uint8_t>(word >> (8 * i));
      w.out[0] = byte;
      w.out[1] = 0;
      w.out += 1 + (byte == 0xFF);
    }
    return;
  }
  uint8_t* next = WriteBytesChecked(w.out, w.end, word, 8);
  w.overflow |= next == nullptr;
  w.out = next != nullptr ? next : w.end;
}

// Appends the low `length` bits of `code` (length <= 32).
template <bool kRoomy>
RASTRUM_HUFFMAN_INLINE void Put(BitWriter& w, uint32_t code, int length) {
  if (length < w.freeBits) {
    w.freeBits -= length;
    w.bits = (w.bits << length) | code;
    return;
  }
  const int rest = length - w.freeBits;
  WriteWord<kRoomy>(w, (w.bits << w.freeBits) | (static_cast<uint64_t>(code) >> rest));
  w.bits = code;
  w.freeBits = 64 - rest;
}

// Appends the low `length` bits of `code` where the caller knows they fit
// (length < freeBits).
RASTRUM_HUFFMAN_INLINE void Append(BitWriter& w, uint32_t code, int length) {
  w.freeBits -= length;
  w.bits = (w.bits << length) | code;
}

// Writes the whole bytes pending, leaving at most seven bits (freeBits >= 1
// on entry). The eight-byte store does not depend on how many bytes are
// whole, so nothing here branches on how many bits the codes took.
template <bool kRoomy>
RASTRUM_HUFFMAN_INLINE void FlushBytes(BitWriter& w) {
  const int bytes = (64 - w.freeBits) >> 3;
  const uint64_t word = (w.bits << 1) << (w.freeBits - 1);  // pending bits at the top
  // The bits below the pending ones are zero, and a byte only partly pending
  // has at least one of them, so only whole bytes can be 0xFF: the test takes
  // the word as it is.
  if ((kRoomy || w.end - w.out >= 16) && !HasFfByte(word)) {
    const uint64_t bigEndian = __builtin_bswap64(word);
    std::memcpy(w.out, &bigEndian, 8);
    w.out += bytes;
  } else if (bytes != 0) {
    uint8_t* next = WriteBytesChecked(w.out, w.end, word >> (64 - 8 * bytes), bytes);
    w.overflow |= next == nullptr;
    w.out = next != nullptr ? next : w.end;
  }
  w.freeBits += 8 * bytes;
}

// The code of the symbol (run, category of value) followed by the value's
// category bits, both from tables: signs and sizes are random, so nothing
// here branches.
struct CodedBits {
  uint32_t bits;
  int length;
};
// Unsigned indices need no sign extension to address with.
RASTRUM_HUFFMAN_INLINE CodedBits Coded(const HuffmanCodes& codes, uint32_t run, int value) {
  const uint32_t index = static_cast<uint32_t>(value) & (kValueBitsSize - 1);
  const uint32_t symbol = (run << 4) | kValueBits.category[index];
  return {codes.code[symbol] | kValueBits.bits[index], codes.length[symbol]};
}

// Longest codes with their value bits in the fixed tables: a DC difference
// (category 11 after a 9-bit luma or 11-bit chroma code), an AC coefficient
// (16-bit code, category 10) and the end of block (1010 luma, 00 chroma).
inline constexpr int kMaxDcBits = 22, kMaxAcBits = 26, kMaxEobBits = 4;
// A flush leaves at most seven bits: room for the DC and one coefficient, or
// for two coefficients, with the end of block still fitting after either.
static_assert(7 + kMaxDcBits + kMaxAcBits + kMaxEobBits < 64 && 7 + 2 * kMaxAcBits + kMaxEobBits < 64);

// Output an MCU can take at most: each block's DC and 63 coefficients, every
// byte stuffed, the bits pending before it, and the eight-byte store's reach.
inline constexpr std::ptrdiff_t kMcuRoom = 2 * (kMcuBlocks * (kMaxDcBits + 63 * kMaxAcBits) + 64) / 8 + 16;

// The next nonzero AC coefficient, after the runs of 16 zeros before it.
// Needs room for its 26 bits at most (a 16-bit code and 10 value bits).
template <bool kRoomy>
RASTRUM_HUFFMAN_INLINE void PutAc(BitWriter& w, const HuffmanCodes& ac, const int16_t zigzag[64],
                                  uint64_t& remaining, int& next) {
  const int k = __builtin_ctzll(remaining);
  remaining &= remaining - 1;
  int run = k - next;
  if (run > 15) {
    for (; run > 15; run -= 16) Put<kRoomy>(w, ac.code[0xF0], ac.length[0xF0]);
    FlushBytes<kRoomy>(w);
  }
  const CodedBits coded = Coded(ac, static_cast<uint32_t>(run), zigzag[k]);
  Append(w, coded.bits, coded.length);
  next = k + 1;
}

template <bool kRoomy>
RASTRUM_HUFFMAN_INLINE void EncodeBlockInline(BitWriter& w, const int16_t zigzag[64], uint64_t nonzero,
                                              int& dcPredictor, const HuffmanCodes& dc, const HuffmanCodes& ac) {
  const int diff = zigzag[0] - dcPredictor;
  dcPredictor = zigzag[0];
  const CodedBits dcBits = Coded(dc, 0, diff);
  FlushBytes<kRoomy>(w);
  Append(w, dcBits.bits, dcBits.length);

  uint64_t remaining = nonzero & ~1ull;
  int next = 1;  // the position after the last coded coefficient
  // One flush per two coefficients instead of a test on each, whose outcome
  // depends on the code lengths and is mispredicted.
  if (remaining != 0) {
    PutAc<kRoomy>(w, ac, zigzag, remaining, next);
    while (remaining != 0) {
      FlushBytes<kRoomy>(w);
      PutAc<kRoomy>(w, ac, zigzag, remaining, next);
      if (remaining == 0) break;
      PutAc<kRoomy>(w, ac, zigzag, remaining, next);
    }
  }
  if (next != 64) Append(w, ac.code[0x00], ac.length[0x00]);
}

template <bool kRoomy>
RASTRUM_HUFFMAN_INLINE void EncodeBlocks(BitWriter& w, const int16_t zigzag[kMcuBlocks * 64],
                                         const uint64_t nonzero[kMcuBlocks], int dcPredictor[3],
                                         const McuHuffmanCodes& codes) {
  #pragma GCC unroll 6
  for (int b = 0; b < kMcuBlocks; ++b) {
    const bool luma = b < 4;
    EncodeBlockInline<kRoomy>(w, zigzag + 64 * b, nonzero[b], dcPredictor[luma ? 0 : b - 3],
                              luma ? *codes.dcLuma : *codes.dcChroma, luma ? *codes.acLuma : *codes.acChroma);
  }
}

inline void EncodeMcuInline(BitWriter& writer, const int16_t zigzag[kMcuBlocks * 64],
                            const uint64_t nonzero[kMcuBlocks], int dcPredictor[3], const McuHuffmanCodes& codes) {
  // A local copy stays in registers: nothing takes its address, and bytes
  // stored through out cannot alias it.
  BitWriter w = writer;
  if (w.end - w.out >= kMcuRoom) {
    EncodeBlocks<true>(w, zigzag, nonzero, dcPredictor, codes);
  } else {
    EncodeBlocks<false>(w, zigzag, nonzero, dcPredictor, codes);
  }
  writer = w;
}

}  // namespace
}  // namespace rastrum
