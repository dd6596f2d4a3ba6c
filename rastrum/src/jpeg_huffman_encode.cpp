/*
 * Builds the code tables and the value-bit table that the inlined MCU coder in
 * jpeg_huffman_block.h reads, and starts, spills and finishes the BitWriter it fills.
 * StartBitWriter comes first. FinishBitWriter comes last: it pads to a byte boundary and writes
 * what is left.
 */
#include "jpeg_huffman_encode.h"

#include <cstring>

#include "jpeg_huffman_block.h"

namespace rastrum {

void BuildHuffmanCodes(const HuffmanTableDef& table, HuffmanCodes& codes) {
  std::memset(&codes, 0, sizeof(codes));
  uint32_t code = 0;
  int index = 0;
  // Codes of one length are consecutive, and the next length starts from the doubled code: with
  // two 2-bit codes 00 and 01, the first 3-bit code is 100.
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < table.bits[length - 1]; ++i, ++index, ++code) {
      const int symbol = table.values[index];
      const int category = symbol & 15;
      codes.code[symbol] = code << category;
      codes.length[symbol] = static_cast<uint8_t>(length + category);
    }
    code <<= 1;
  }
}

constexpr ValueBits kValueBits = [] {
  ValueBits table{};
  for (int index = 0; index < kValueBitsSize; ++index) {
    // The upper half of the indices stands for negatives: index 4095 is -1, category 1, bits (-2)
    // & 1 = 0.
    const int value = index < kValueBitsSize / 2 ? index : index - kValueBitsSize;
    const int magnitude = value < 0 ? -value : value;
    int category = 0;
    while ((magnitude >> category) != 0) ++category;
    // Negative values are sent as value - 1 in `category` bits.
    table.bits[index] = static_cast<uint16_t>((value < 0 ? value - 1 : value) & ((1 << category) - 1));
    table.category[index] = static_cast<uint8_t>(category);
  }
  return table;
}();

void StartBitWriter(BitWriter& writer, uint8_t* out, uint8_t* end) {
  writer.bits = 0;
  writer.freeBits = 64;
  writer.out = out;
  writer.end = end;
  writer.overflow = false;
}

uint8_t* WriteBytesChecked(uint8_t* out, uint8_t* end, uint64_t word, int count) {
  for (int i = count - 1; i >= 0; --i) {
    const uint8_t byte = static_cast<uint8_t>(word >> (8 * i));
    if (out == end) return nullptr;
    *out++ = byte;
    // The stuffed 0x00 needs room too, so null comes back when either byte would pass end.
    if (byte == 0xFF) {
      if (out == end) return nullptr;
      *out++ = 0;
    }
  }
  return out;
}

bool FinishBitWriter(BitWriter& w) {
  // With 13 bits pending the pad is 3, leaving exactly two whole bytes.
  const int pad = (64 - w.freeBits) % 8 == 0 ? 0 : 8 - (64 - w.freeBits) % 8;
  if (pad != 0) Put<false>(w, (1u << pad) - 1, pad);
  // Put flushes a full accumulator at once, so at most seven whole bytes stay.
  const int pending = (64 - w.freeBits) / 8;
  if (!w.overflow && pending != 0) {
    uint8_t* next = WriteBytesChecked(w.out, w.end, w.bits, pending);
    w.overflow = next == nullptr;
    if (next != nullptr) w.out = next;
  }
  w.bits = 0;
  w.freeBits = 64;
  return !w.overflow;
}

}  // namespace rastrum
