#include "jpeg_huffman_encode.h"

#include <cstring>

#include "jpeg_huffman_block.h"

namespace rastrum {

void BuildHuffmanCodes(const HuffmanTableDef& table, HuffmanCodes& codes) {
  std::memset(&codes, 0, sizeof(codes));
  uint32_t code = 0;
  int index = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < table.bits[length - 1]; ++i, ++index, ++code) {
      codes.code[table.values[index]] = static_cast<uint16_t>(code);
      codes.length[table.values[index]] = static_cast<uint8_t>(length);
    }
    code <<= 1;
  }
}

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
    if (byte == 0xFF) {
      if (out == end) return nullptr;
      *out++ = 0;
    }
  }
  return out;
}

bool FinishBitWriter(BitWriter& w) {
  const int pad = (64 - w.freeBits) % 8 == 0 ? 0 : 8 - (64 - w.freeBits) % 8;
  if (pad != 0) Put(w, (1u << pad) - 1, pad);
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
