// JpegEncRowsInit and JpegEncRowsRelease, and the bits of kept rows.
#include "jpeg_enc_rows.h"

#include <cstring>
#include <new>

#include "jpeg_huffman_block.h"
#include "rastrum.h"

namespace rastrum {

bool RowsMatch(const JpegEncRows& rows, const JpegEncContext& context) {
  return rows.valid && rows.width == context.width && rows.height == context.height &&
         std::memcmp(rows.lumaTable, context.lumaTable, sizeof rows.lumaTable) == 0 &&
         std::memcmp(rows.chromaTable, context.chromaTable, sizeof rows.chromaTable) == 0;
}

void MarkRowsFor(JpegEncRows& rows, const JpegEncContext& context) {
  rows.width = context.width;
  rows.height = context.height;
  std::memcpy(rows.lumaTable, context.lumaTable, sizeof rows.lumaTable);
  std::memcpy(rows.chromaTable, context.chromaTable, sizeof rows.chromaTable);
}

void TakeRowBits(const BitWriter& writer, const uint8_t* begin, JpegEncRows::Row& row) {
  row.bits.clear();
  // Every 0xFF written is followed by the 0x00 stuffed after it.
  for (const uint8_t* p = begin; p < writer.out; ++p) {
    row.bits.push_back(*p);
    if (*p == 0xFF) ++p;
  }
  row.bitCount = 8 * static_cast<int64_t>(row.bits.size());
  // The bits still in the accumulator, in whole bytes with the last padded
  // with zeros; bitCount tells where they end.
  const int pending = 64 - writer.freeBits;
  const uint64_t left = pending == 0 ? 0 : writer.bits << (64 - pending);
  for (int taken = 0; taken < pending; taken += 8) row.bits.push_back(static_cast<uint8_t>(left >> (56 - taken)));
  row.bitCount += pending;
}

void PutRowBits(BitWriter& writer, const JpegEncRows::Row& row) {
  const uint8_t* bits = row.bits.data();
  int64_t left = row.bitCount;
  for (; left >= 32; left -= 32, bits += 4) {
    const uint32_t word = uint32_t{bits[0]} << 24 | uint32_t{bits[1]} << 16 | uint32_t{bits[2]} << 8 | bits[3];
    Put<false>(writer, word, 32);
  }
  for (; left > 0; left -= 8, ++bits) {
    const int n = left < 8 ? static_cast<int>(left) : 8;
    Put<false>(writer, static_cast<uint32_t>(*bits >> (8 - n)), n);
  }
}

}  // namespace rastrum

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL JpegEncRowsInit(JpegEncRows** handle) {
  if (handle == nullptr) return RASTRUM_CODEC_FAILED;
  *handle = new (std::nothrow) JpegEncRows{};
  return *handle == nullptr ? RASTRUM_CODEC_FAILED : RASTRUM_CODEC_OK;
}

RASTRUM_API int32_t RASTRUM_CALL JpegEncRowsRelease(JpegEncRows* rows) {
  delete rows;
  return RASTRUM_CODEC_OK;
}

}  // extern "C"
