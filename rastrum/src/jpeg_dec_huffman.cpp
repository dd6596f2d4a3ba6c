#include "jpeg_dec_huffman.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "jpeg_dec_zigzag.h"
#include "jpeg_ff_byte.h"

namespace rastrum {
namespace {

// The most bits a symbol takes: a 16-bit code and 15 magnitude bits.
constexpr int32_t kSymbolBits = 31;
// Refill keeps at least this many bits: two lookahead-sized symbols and then
// any other, or three plain ones.
constexpr int32_t kRefillBits = 2 * kLookaheadBits + kSymbolBits;
static_assert(3 * kPlainBits <= kRefillBits);

inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

// A block's positions in kZigzagToBlock order, then the scratch slot for every
// position a run can reach past the block: up to 63 + 15 for a run too long,
// up to 63 + kEndOfBlockRun for an end of block.
constexpr auto kZigzagToSlot = [] {
  std::array<uint8_t, 64 + kEndOfBlockRun> slot{};
  for (int k = 0; k < 64 + kEndOfBlockRun; ++k) slot[k] = k < 64 ? kZigzagToBlock[k] : kScratchSlot;
  return slot;
}();

// Sign extension of a magnitude category's bits (T.81 F.12), without a
// branch: signs are random. Category 0 (no bits) gives 0.
inline int32_t Extend(uint32_t value, int32_t category) {
  const int32_t negative = static_cast<int32_t>(value - ((1u << category) >> 1)) >> 31;
  return static_cast<int32_t>(value) + (negative & (1 - (1 << category)));
}

// The reader's position held in registers for the length of a block; the
// bytewise refill, rare, goes through the reader itself.
struct LocalBits {
  BitReader& reader;
  uint64_t bits;
  int32_t count;
  const uint8_t* cursor;
  uintptr_t wordEnd;  // last cursor a whole word may be read from; 0 at a marker

  static uintptr_t WordEnd(const BitReader& r) {
    return r.atMarker || r.end - r.cursor < 8 ? 0 : reinterpret_cast<uintptr_t>(r.end - 8);
  }

  explicit LocalBits(BitReader& r)
      : reader(r), bits(r.bits), count(r.count), cursor(r.cursor), wordEnd(WordEnd(r)) {}
  void Store() const {
    reader.bits = bits;
    reader.count = count;
    reader.cursor = cursor;
  }
  // Tops the buffer up before every few symbols while the next eight bytes
  // hold no 0xFF (no stuffing, no marker), whatever the last codes took:
  // whether a refill is due depends on the data and would be mispredicted. The
  // bits past `count` then hold the data that follows, so the next top-up ORs
  // in the same values there.
  void Ensure() {
    if (reinterpret_cast<uintptr_t>(cursor) <= wordEnd) {
      const uint64_t next = LoadBigEndian64(cursor);
      const uint64_t ff = FfByteFlags(next);
      if (ff == 0) {
        bits |= next >> count;
        cursor += (63 - count) >> 3;
        count |= 56;
        return;
      }
      // The bytes before the first flagged one need no unstuffing; the
      // bytewise refill below starts at the 0xFF only if they do not suffice.
      const int32_t bytes = std::min(__builtin_clzll(ff) >> 3, (63 - count) >> 3);
      bits |= (next & ~(~0ull >> (8 * bytes))) >> count;
      cursor += bytes;
      count += 8 * bytes;
    }
    if (count >= kRefillBits) return;
    Store();
    reader.Refill();
    bits = reader.bits;
    count = reader.count;
    cursor = reader.cursor;
    wordEnd = WordEnd(reader);
  }
  // The result for a code or run the block cannot hold: zero padding past the
  // data's end decodes as the table's first symbol, so once the block has used
  // padding the fault is the data ending early, not the data.
  int32_t Corrupt() const { return Overrun() ? kBlockTruncated : kBlockCorrupt; }
  // True when a block used padding: the data ended before it did.
  bool Overrun() const { return count < reader.padding; }
  void Consume(int32_t n) {
    bits <<= n;
    count -= n;
  }
  uint32_t Peek() const { return static_cast<uint32_t>(bits >> (64 - kLookaheadBits)); }
  // The `n` bits (0 to 15) after the first `skip`, left in place.
  uint32_t BitsAfter(int32_t skip, int32_t n) const {
    // Shifted once more than needed and then by one less, so that no bits
    // take a shift by 64.
    return static_cast<uint32_t>((bits << skip) >> 1 >> (63 - n));
  }
  uint32_t Take(int32_t n) {
    const uint32_t value = static_cast<uint32_t>(bits >> (64 - n));
    Consume(n);
    return value;
  }
  // For a slow entry: itself, or for a kLongCode one the slow entry of the
  // code at the reader's position, 0 for a code the table does not hold.
  // Chosen without a branch, as whether a code is long is random.
  int32_t Resolve(const HuffmanTable& table, int32_t entry) const {
    const uint32_t index = std::min(static_cast<uint32_t>(bits >> 48) - static_cast<uint32_t>(table.longBase),
                                    static_cast<uint32_t>(kLongEntries - 1));
    const int32_t isLong = -((entry >> 7) & 1);
    entry = (table.longEntries[index] & isLong) | (entry & ~isLong);
    return entry & kLongCode ? LookUpLong(table) : entry;
  }
  // The same by the code's length, for tables longEntries does not cover.
  int32_t LookUpLong(const HuffmanTable& table) const {
    // Counted rather than searched: which length a code has is random.
    const int32_t code16 = static_cast<int32_t>(bits >> 48);
    int32_t length = kLookaheadBits + 1;
    for (int32_t l = kLookaheadBits + 1; l <= 16; ++l) length += code16 > table.maxCode[l];
    if (length > 16) return 0;
    const int32_t index = table.valueOffset[length] + (code16 >> (16 - length));
    if (index < 0 || index >= table.valueCount) return 0;
    return table.values[index] << 16 | kSlowEntry | length;
  }
};

// DC entries are all slow ones with the code's length in bits 8..15 and, in
// bits 0..5, the bits the code and its magnitude take together: whether the
// magnitude fits the lookahead varies from block to block, so DecodeBlock
// takes both without a branch on it.
int32_t DcEntry(int32_t category, int32_t length) {
  return category << 16 | length << 8 | kSlowEntry | (length + category);
}

// The lookahead entry of a code of `length` bits (at most kLookaheadBits)
// followed by `extra` further bits of the lookahead.
int32_t LookaheadEntry(uint8_t symbol, int32_t length, uint32_t extra, bool dcTable) {
  if (dcTable) return DcEntry(symbol, length);
  const int32_t run = symbol >> 4, size = symbol & 15;
  const int32_t spare = kLookaheadBits - length;
  if (size == 0 && run == 15)  // 16 zeros
    return run << 8 | length;
  // Any other run without a magnitude ends the block.
  if (size == 0) return kEndOfBlockRun << 8 | length;
  if (length + size <= kLookaheadBits) {
    const int32_t value = Extend(extra >> (spare - size), size);
    return static_cast<int32_t>(static_cast<uint32_t>(value) << 16) | run << 8 | (length + size);
  }
  // The lookahead holds the magnitude's first bit, hence its sign: the bits
  // past it only add to the value.
  if (spare == 0 || length + size > kPlainBits) return symbol << 16 | kSlowEntry | length;
  const int32_t value = Extend(extra << (size - spare), size);
  return static_cast<int32_t>(static_cast<uint32_t>(value) << 16) | run << 8 | (length + size);
}

// Codes are ordered by length, so those past the lookahead follow every
// lookahead prefix a shorter code fills: longBase is the first 16-bit code
// after the last of those.
void FillLongEntries(const uint8_t* bits, const uint8_t* values, HuffmanTable& table) {
  int32_t prefixes = 0, index = 0;
  for (int32_t length = 1; length <= kLookaheadBits; ++length) {
    prefixes += bits[length - 1] << (kLookaheadBits - length);
    index += bits[length - 1];
  }
  table.longBase = prefixes << (16 - kLookaheadBits);
  const bool covered = (1 << 16) - table.longBase <= kLongEntries;
  std::fill_n(table.longEntries, kLongEntries, covered ? 0 : kSlowEntry | kLongCode);
  if (!covered) return;
  int32_t code = prefixes << (16 - kLookaheadBits);  // left-aligned to 16 bits
  for (int32_t length = kLookaheadBits + 1; length <= 16; ++length) {
    const int32_t span = 1 << (16 - length);
    for (int32_t i = 0; i < bits[length - 1]; ++i, ++index, code += span)
      std::fill_n(table.longEntries + (code - table.longBase), span, values[index] << 16 | kSlowEntry | length);
  }
}

}  // namespace

bool BuildHuffmanTable(const uint8_t* bits, const uint8_t* values, bool dcTable, HuffmanTable& table) {
  const int32_t kind = dcTable ? 2 : 1;
  if (table.built == kind && std::memcmp(table.sourceBits, bits, sizeof table.sourceBits) == 0 &&
      std::memcmp(table.values, values, static_cast<size_t>(table.valueCount)) == 0)
    return true;
  table.built = 0;
  for (int32_t& entry : table.fast) entry = kSlowEntry | kLongCode;
  int32_t code = 0, index = 0;
  for (int32_t length = 1; length <= 16; ++length) {
    const int32_t n = bits[length - 1];
    table.valueOffset[length] = index - code;
    // Codes end before (code + n) << (16 - length) once left-aligned.
    table.maxCode[length] = ((code + n) << (16 - length)) - 1;
    for (int32_t i = 0; i < n; ++i, ++code, ++index) {
      // A canonical code that reaches 2^length would need more bits.
      if (code >= (1 << length)) return false;
      const uint8_t symbol = values[index];
      if (dcTable && symbol > 15) return false;
      if (length > kLookaheadBits) continue;
      const int32_t spare = kLookaheadBits - length;
      for (uint32_t extra = 0; extra < (1u << spare); ++extra)
        table.fast[(code << spare) | static_cast<int32_t>(extra)] = LookaheadEntry(symbol, length, extra, dcTable);
    }
    code <<= 1;
  }
  table.valueCount = index;
  FillLongEntries(bits, values, table);
  std::memcpy(table.values, values, static_cast<size_t>(index));
  std::memcpy(table.sourceBits, bits, sizeof table.sourceBits);
  table.built = kind;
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

namespace {

// Decodes a plain AC entry's symbol; true once the block is full.
inline bool TakePlain(LocalBits& r, int32_t entry, int32_t& k, int16_t* coefficients) {
  // The length masked two ways, so that the shift of the bits, next symbol's
  // critical path, takes the entry as it is (the shift ignores the high bits)
  // instead of waiting on the mask the rest uses.
  static_assert(kPlainBits < 32);
  const int32_t length = entry & 31;
  const uint32_t past = r.BitsAfter(kLookaheadBits, std::max(length - kLookaheadBits, 0));
  r.bits <<= entry & 63;
  r.count -= length;
  k += (entry >> 8) & 255;
  coefficients[kZigzagToSlot[k]] = static_cast<int16_t>((entry >> 16) + static_cast<int32_t>(past));
  return ++k >= 64;
}

// One block: the position where it ended, or kBlockCorrupt / kBlockTruncated.
inline int32_t DecodeBlock(LocalBits& r, const HuffmanTable& dc, const HuffmanTable& ac, int32_t& predictor,
                           int16_t* coefficients) {
  r.Ensure();
  int32_t entry = dc.fast[r.Peek()];
  if (entry & kLongCode) {
    entry = r.Resolve(dc, entry);
    if (entry == 0) return r.Corrupt();
    entry = DcEntry((entry >> 16) & 15, entry & 63);
  }
  const int32_t length = (entry >> 8) & 31, category = (entry >> 16) & 15;
  const int32_t diff = Extend(r.BitsAfter(length, category), category);
  // As in TakePlain: the shift by the entry as it is, the count by a mask of
  // its own (code and magnitude take at most 31 bits).
  r.bits <<= entry & 63;
  r.count -= entry & 31;
  // Wraps like the 16-bit coefficient it feeds instead of overflowing on hostile input.
  predictor = static_cast<int16_t>(static_cast<uint32_t>(predictor) + static_cast<uint32_t>(diff));
  coefficients[0] = static_cast<int16_t>(predictor);

  // Every coefficient is written, a zero run past the block's end or an end
  // of block included (they land in the scratch slot), and k checked once
  // the loop is left: no branch per coefficient on whether the run fits.
  int32_t k = 1;
  for (;;) {
    r.Ensure();
    // Plain entries take at most kPlainBits each: three of them find their
    // bits without a refill, a slow symbol after two tops the bits up first.
    entry = ac.fast[r.Peek()];
    if (!(entry & kSlowEntry)) {
      if (TakePlain(r, entry, k, coefficients)) break;
      entry = ac.fast[r.Peek()];
      if (!(entry & kSlowEntry)) {
        if (TakePlain(r, entry, k, coefficients)) break;
        entry = ac.fast[r.Peek()];
        if (!(entry & kSlowEntry)) {
          if (TakePlain(r, entry, k, coefficients)) break;
          continue;
        }
      }
    }
    if (r.count < kSymbolBits) r.Ensure();
    entry = r.Resolve(ac, entry);
    if (entry == 0) return r.Corrupt();
    r.Consume(entry & 63);
    const int32_t symbol = entry >> 16, run = symbol >> 4, size = symbol & 15;
    if (size == 0) {
      if (run != 15) {
        k += kEndOfBlockRun + 1;
        break;
      }
      k += 16;
    } else {
      k += run;
      coefficients[kZigzagToSlot[k]] = static_cast<int16_t>(Extend(r.Take(size), size));
      ++k;
    }
    if (k >= 64) break;
  }
  if (k > 64) {
    if (k <= kEndOfBlockRun) return r.Corrupt();  // a run past the block
    k -= kEndOfBlockRun + 1;
  }
  return r.Overrun() ? kBlockTruncated : k;
}

}  // namespace

int32_t DecodeMcu(BitReader& reader, McuBlock* blocks, int32_t count) {
  LocalBits r(reader);
  for (int32_t i = 0; i < count; ++i) {
    McuBlock& b = blocks[i];
    b.end = DecodeBlock(r, *b.dc, *b.ac, *b.predictor, b.coefficients);
    if (b.end < 0) return b.end;
  }
  r.Store();
  return 0;
}

}  // namespace rastrum
