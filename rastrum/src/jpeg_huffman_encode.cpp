#include "jpeg_huffman_encode.h"

#include <cstring>

namespace rastrum {

bool BuildHuffmanCodes(const HuffmanSpec& spec, HuffmanCodes& codes) {
  std::memset(&codes, 0, sizeof(codes));
  uint32_t code = 0;
  int index = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < spec.bits[length - 1]; ++i, ++index, ++code) {
      if (index >= spec.valueCount || code >= (1u << length)) return false;
      const uint8_t symbol = spec.values[index];
      if (codes.length[symbol] != 0) return false;
      codes.code[symbol] = static_cast<uint16_t>(code);
      codes.length[symbol] = static_cast<uint8_t>(length);
    }
    code <<= 1;
  }
  return index == spec.valueCount;
}

void StartBitWriter(BitWriter& writer, uint8_t* out, uint8_t* end) {
  writer.bits = 0;
  writer.freeBits = 64;
  writer.out = out;
  writer.end = end;
  writer.overflow = false;
}

namespace {

// The bytes of `word` from the most significant, each 0xFF followed by 0x00,
// stopping at the end of the buffer.
void WriteBytesChecked(BitWriter& w, uint64_t word, int count) {
  for (int i = count - 1; i >= 0; --i) {
    const uint8_t byte = static_cast<uint8_t>(word >> (8 * i));
    if (w.out == w.end) {
      w.overflow = true;
      return;
    }
    *w.out++ = byte;
    if (byte == 0xFF) {
      if (w.out == w.end) {
        w.overflow = true;
        return;
      }
      *w.out++ = 0;
    }
  }
}

inline bool HasFFByte(uint64_t word) {
  // A byte is 0xFF exactly when adding 1 to it carries out of it.
  const uint64_t inverted = ~word;
  return ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0;
}

inline void WriteWord(BitWriter& w, uint64_t word) {
  if (w.end - w.out >= 16 && !HasFFByte(word)) {
    const uint64_t bigEndian = __builtin_bswap64(word);
    std::memcpy(w.out, &bigEndian, 8);
    w.out += 8;
    return;
  }
  if (!w.overflow) WriteBytesChecked(w, word, 8);
}

// Appends the low `length` bits of `code` (length <= 32).
inline void Put(BitWriter& w, uint32_t code, int length) {
  if (length < w.freeBits) {
    w.freeBits -= length;
    w.bits = (w.bits << length) | code;
    return;
  }
  const int rest = length - w.freeBits;
  WriteWord(w, (w.bits << w.freeBits) | (static_cast<uint64_t>(code) >> rest));
  w.bits = code;
  w.freeBits = 64 - rest;
}

// Magnitude category of a coefficient and its T.81 F.1.2.1 value bits.
inline int Category(int value) { return value == 0 ? 0 : 32 - __builtin_clz(static_cast<uint32_t>(value < 0 ? -value : value)); }
inline uint32_t ValueBits(int value, int category) {
  return static_cast<uint32_t>(value < 0 ? value - 1 : value) & ((1u << category) - 1);
}

}  // namespace

void EncodeBlock(BitWriter& writer, const int16_t zigzag[64], uint64_t nonzero, int& dcPredictor,
                 const HuffmanCodes& dc, const HuffmanCodes& ac) {
  // A local copy stays in registers; bytes stored through out cannot alias it.
  BitWriter w = writer;
  const int diff = zigzag[0] - dcPredictor;
  dcPredictor = zigzag[0];
  int size = Category(diff);
  Put(w, (static_cast<uint32_t>(dc.code[size]) << size) | ValueBits(diff, size), dc.length[size] + size);

  uint64_t remaining = nonzero & ~1ull;
  int last = 0;
  while (remaining != 0) {
    const int k = __builtin_ctzll(remaining);
    remaining &= remaining - 1;
    int run = k - last - 1;
    for (; run > 15; run -= 16) Put(w, ac.code[0xF0], ac.length[0xF0]);
    const int value = zigzag[k];
    size = Category(value);
    const int symbol = (run << 4) | size;
    Put(w, (static_cast<uint32_t>(ac.code[symbol]) << size) | ValueBits(value, size), ac.length[symbol] + size);
    last = k;
  }
  if (last != 63) Put(w, ac.code[0x00], ac.length[0x00]);
  writer = w;
}

bool FinishBitWriter(BitWriter& w) {
  const int pad = (64 - w.freeBits) % 8 == 0 ? 0 : 8 - (64 - w.freeBits) % 8;
  if (pad != 0) Put(w, (1u << pad) - 1, pad);
  // Put flushes a full accumulator at once, so at most seven whole bytes stay.
  const int pending = (64 - w.freeBits) / 8;
  if (!w.overflow && pending != 0) WriteBytesChecked(w, w.bits, pending);
  w.bits = 0;
  w.freeBits = 64;
  return !w.overflow;
}

}  // namespace rastrum
