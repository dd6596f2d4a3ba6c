#include "jpeg_dec_huffman.h"

#include <cstring>

#include "jpeg_dec_zigzag.h"

namespace rastrum {
namespace {

// Refill keeps at least this many bits, enough for a 16-bit code and 15
// magnitude bits.
constexpr int32_t kSymbolBits = 31;

inline bool HasFfByte(uint64_t v) {
  const uint64_t inverted = ~v;
  return ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0;
}

inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

// Sign extension of a magnitude category's bits (T.81 F.12).
inline int32_t Extend(uint32_t value, int32_t category) {
  return value < (1u << (category - 1)) ? static_cast<int32_t>(value) - (1 << category) + 1
                                        : static_cast<int32_t>(value);
}

// Returns the next symbol and consumes its code, or -1 for a code the table
// does not hold. The reader holds at least kSymbolBits bits.
inline int32_t DecodeSymbol(BitReader& r, const HuffmanTable& table) {
  const uint32_t entry = table.fast[r.bits >> (64 - kLookaheadBits)];
  if (entry != 0) {
    const int32_t length = static_cast<int32_t>(entry >> 8);
    r.bits <<= length;
    r.count -= length;
    return static_cast<int32_t>(entry & 0xFF);
  }
  for (int32_t length = kLookaheadBits + 1; length <= 16; ++length) {
    const int32_t code = static_cast<int32_t>(r.bits >> (64 - length));
    if (code <= table.maxCode[length]) {
      const int32_t index = table.valueOffset[length] + code;
      if (index < 0 || index >= table.valueCount) return -1;
      r.bits <<= length;
      r.count -= length;
      return table.values[index];
    }
  }
  return -1;
}

inline uint32_t TakeBits(BitReader& r, int32_t n) {
  const uint32_t value = static_cast<uint32_t>(r.bits >> (64 - n));
  r.bits <<= n;
  r.count -= n;
  return value;
}

}  // namespace

bool BuildHuffmanTable(const uint8_t* bits, const uint8_t* values, bool dcTable, HuffmanTable& table) {
  std::memset(table.fast, 0, sizeof table.fast);
  int32_t code = 0, index = 0;
  for (int32_t length = 1; length <= 16; ++length) {
    const int32_t n = bits[length - 1];
    table.valueOffset[length] = index - code;
    table.maxCode[length] = n > 0 ? code + n - 1 : -1;
    for (int32_t i = 0; i < n; ++i, ++code, ++index) {
      // A canonical code that reaches 2^length would need more bits.
      if (code >= (1 << length)) return false;
      const uint8_t symbol = values[index];
      if (dcTable && symbol > 15) return false;
      if (length <= kLookaheadBits) {
        const int32_t shift = kLookaheadBits - length;
        for (int32_t fill = 0; fill < (1 << shift); ++fill)
          table.fast[(code << shift) | fill] = static_cast<uint16_t>((length << 8) | symbol);
      }
    }
    code <<= 1;
  }
  table.valueCount = index;
  std::memcpy(table.values, values, static_cast<size_t>(index));
  return true;
}

void BitReader::Start(const uint8_t* data, const uint8_t* dataEnd) {
  cursor = data;
  end = dataEnd;
  Reset();
}

void BitReader::Reset() {
  bits = 0;
  count = 0;
  padding = 0;
  atMarker = false;
}

void BitReader::Refill() {
  // Whole bytes at once while the next eight hold no 0xFF (no stuffing, no marker).
  if (!atMarker && end - cursor >= 8) {
    const uint64_t next = LoadBigEndian64(cursor);
    if (!HasFfByte(next)) {
      const int32_t bytes = (64 - count) >> 3;
      const int32_t keep = 64 - 8 * bytes;
      bits |= (next >> keep << keep) >> count;
      cursor += bytes;
      count += 8 * bytes;
      return;
    }
  }
  while (count <= 56) {
    if (atMarker || cursor >= end) {
      count += 8;
      padding += 8;
      continue;
    }
    uint8_t byte = *cursor;
    if (byte == 0xFF) {
      if (end - cursor < 2 || cursor[1] != 0) {
        atMarker = true;
        continue;
      }
      cursor += 2;
    } else {
      ++cursor;
    }
    bits |= static_cast<uint64_t>(byte) << (56 - count);
    count += 8;
  }
}

int32_t DecodeBlock(BitReader& reader, const HuffmanTable& dc, const HuffmanTable& ac, int32_t& predictor,
                    int16_t* coefficients) {
  BitReader r = reader;
  if (r.count < kSymbolBits) r.Refill();
  const int32_t category = DecodeSymbol(r, dc);
  if (category < 0) return kBlockCorrupt;
  int32_t diff = 0;
  if (category != 0) {
    if (r.count < kSymbolBits) r.Refill();
    diff = Extend(TakeBits(r, category), category);
  }
  // Wraps like the 16-bit coefficient it feeds instead of overflowing on hostile input.
  predictor = static_cast<int16_t>(static_cast<uint32_t>(predictor) + static_cast<uint32_t>(diff));
  coefficients[0] = static_cast<int16_t>(predictor);

  int32_t last = 0;
  for (int32_t k = 1; k < 64;) {
    if (r.count < kSymbolBits) r.Refill();
    const int32_t symbol = DecodeSymbol(r, ac);
    if (symbol < 0) return kBlockCorrupt;
    const int32_t run = symbol >> 4, size = symbol & 15;
    if (size == 0) {
      if (run != 15) break;  // end of block
      k += 16;
      continue;
    }
    k += run;
    if (k > 63) return kBlockCorrupt;
    coefficients[kZigzagToNatural[k]] = static_cast<int16_t>(Extend(TakeBits(r, size), size));
    last = k++;
  }
  reader = r;
  return r.Overrun() ? kBlockTruncated : last;
}

}  // namespace rastrum
