// The encoding exports: header copy, then the MCU pipeline (blocks, DCT and
// quantisation, Huffman coding) in raster order, then EOI.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "jpeg_enc_context.h"
#include "jpeg_enc_rows.h"
#include "jpeg_huffman_block.h"
#include "rastrum.h"

using namespace rastrum;

namespace {

constexpr int kMcuSize = 16;

// Source of the MCUs at (row, column): an MCU wholly inside the image is read
// in place; one crossing the right or bottom edge is read from a tile in which
// the last column and row repeat, so nothing outside the image is read.
struct EdgeClamp {
  int32_t width, height;
  bool Inside(int32_t row, int32_t column) const {
    return (column + 1) * kMcuSize <= width && (row + 1) * kMcuSize <= height;
  }
};

// Copies a tileSize² region at (x0, y0) of bpp-byte samples out of a
// width × height plane, repeating the last column and row.
void CopyEdgeTile(const uint8_t* plane, int32_t step, int32_t width, int32_t height, int32_t x0, int32_t y0, int bpp,
                  int tileSize, uint8_t* tile) {
  for (int y = 0; y < tileSize; ++y) {
    const uint8_t* row = plane + static_cast<std::ptrdiff_t>(step) * std::min(y0 + y, height - 1);
    for (int x = 0; x < tileSize; ++x)
      std::memcpy(tile + (y * tileSize + x) * bpp, row + std::min(x0 + x, width - 1) * bpp, bpp);
  }
}

// The MCU row's MCUs coded into writer, dcPredictor carried along; false
// when the output ran out.
template <class FillMcu>
bool EncodeMcuRow(const JpegEncContext& context, int32_t row, BitWriter& writer, int dcPredictor[3], FillMcu& fillMcu) {
  const EncKernels& kernels = Enc();
  const McuHuffmanCodes codes = {&context.dcLuma, &context.acLuma, &context.dcChroma, &context.acChroma};
  // Two MCUs at a time, so that their chroma blocks share a transform.
  alignas(64) int16_t blocks[2 * kMcuSamples];
  alignas(64) int16_t zigzag[2 * kMcuSamples];
  uint64_t nonzero[2 * kMcuBlocks];
  for (int32_t column = 0; column < context.mcuColumns; column += 2) {
    const int count = std::min<int32_t>(2, context.mcuColumns - column);
    for (int m = 0; m < count; ++m) fillMcu(row, column + m, blocks + m * kMcuSamples);
    kernels.fdctQuantizeMcus(blocks, context.lumaDivisors, context.chromaDivisors, zigzag, nonzero, count);
    for (int m = 0; m < count; ++m) {
      kernels.encodeMcu(writer, zigzag + m * kMcuSamples, nonzero + m * kMcuBlocks, dcPredictor, codes);
      if (writer.overflow) return false;
    }
  }
  return true;
}

// The header, then each MCU row from codeRow(row, writer, dcPredictor), then
// EOI: the stream's length, or RASTRUM_CODEC_FAILED when it does not fit.
template <class CodeRow>
int32_t EncodeStream(const JpegEncContext& context, uint8_t* dst, int32_t capacity, CodeRow codeRow) {
  if (dst == nullptr || capacity < context.headerLength) return RASTRUM_CODEC_FAILED;
  std::memcpy(dst, context.header, context.headerLength);
  BitWriter writer;
  StartBitWriter(writer, dst + context.headerLength, dst + capacity);
  int dcPredictor[3] = {0, 0, 0};
  for (int32_t row = 0; row < context.mcuRows; ++row)
    if (!codeRow(row, writer, dcPredictor)) return RASTRUM_CODEC_FAILED;
  if (!FinishBitWriter(writer) || writer.end - writer.out < 2) return RASTRUM_CODEC_FAILED;
  *writer.out++ = 0xFF;
  *writer.out++ = 0xD9;
  return static_cast<int32_t>(writer.out - dst);
}

template <class FillMcu>
int32_t EncodeImage(const JpegEncContext& context, uint8_t* dst, int32_t capacity, FillMcu fillMcu) {
  return EncodeStream(context, dst, capacity, [&](int32_t row, BitWriter& writer, int dcPredictor[3]) {
    return EncodeMcuRow(context, row, writer, dcPredictor, fillMcu);
  });
}

// As EncodeImage, keeping each MCU row's bits in `kept`: a row the caller
// marks unchanged (changed[row] == 0) since `kept` was made, which starts
// from the DC values it started from then, has its bits copied rather than
// coded again. A row coded goes to kept.scratch first; its bits are then
// taken and copied like those of any other.
template <class FillMcu>
int32_t EncodeKeepingRows(const JpegEncContext& context, JpegEncRows& kept, const uint8_t* changed, uint8_t* dst,
                          int32_t capacity, FillMcu fillMcu) {
  const bool reusable = RowsMatch(kept, context) && changed != nullptr;
  kept.valid = false;
  kept.rows.resize(static_cast<std::size_t>(context.mcuRows));
  // A row's worst case: every coefficient at its longest code, each byte stuffed.
  const std::size_t rowRoom = static_cast<std::size_t>(context.mcuColumns) * kMcuRoom + 64;
  if (kept.scratch.size() < rowRoom) kept.scratch.resize(rowRoom);
  const int32_t length = EncodeStream(context, dst, capacity, [&](int32_t row, BitWriter& writer, int dcPredictor[3]) {
    JpegEncRows::Row& keptRow = kept.rows[static_cast<std::size_t>(row)];
    const bool sameStart = std::equal(dcPredictor, dcPredictor + 3, keptRow.startDc);
    if (!reusable || changed[row] != 0 || !sameStart) {
      std::copy(dcPredictor, dcPredictor + 3, keptRow.startDc);
      BitWriter rowWriter;
      StartBitWriter(rowWriter, kept.scratch.data(), kept.scratch.data() + kept.scratch.size());
      if (!EncodeMcuRow(context, row, rowWriter, dcPredictor, fillMcu)) return false;
      TakeRowBits(rowWriter, kept.scratch.data(), keptRow);
      std::copy(dcPredictor, dcPredictor + 3, keptRow.endDc);
    }
    PutRowBits(writer, keptRow);
    std::copy(keptRow.endDc, keptRow.endDc + 3, dcPredictor);
    return !writer.overflow;
  });
  if (length > 0) {
    MarkRowsFor(kept, context);
    kept.valid = true;
  }
  return length;
}

// The MCU filler of an RGB888 image.
auto RgbMcus(const JpegEncContext& context, const uint8_t* src, int32_t srcStep) {
  const auto rgbToMcu = Enc().rgbToMcu;
  const EdgeClamp clamp{context.width, context.height};
  const int32_t mcuColumns = context.mcuColumns;
  return [=](int32_t row, int32_t column, int16_t* blocks) {
    const int32_t x0 = column * kMcuSize, y0 = row * kMcuSize;
    if (clamp.Inside(row, column)) {
      const uint8_t* mcu = src + static_cast<std::ptrdiff_t>(srcStep) * y0 + 3 * x0;
      // Sixteen rows at once are more streams than the hardware prefetcher
      // follows; fetch the MCU after next while this one is coded.
      if (column + 2 < mcuColumns)
        for (int y = 0; y < kMcuSize; ++y)
          __builtin_prefetch(mcu + static_cast<std::ptrdiff_t>(srcStep) * y + 2 * kMcuSize * 3);
      rgbToMcu(mcu, srcStep, blocks);
      return;
    }
    uint8_t tile[kMcuSize * kMcuSize * 3];
    CopyEdgeTile(src, srcStep, clamp.width, clamp.height, x0, y0, 3, kMcuSize, tile);
    rgbToMcu(tile, kMcuSize * 3, blocks);
  };
}

}  // namespace

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL JpegEncEncodeRGB888(JpegEncContext* context, const uint8_t* src, int32_t srcStep,
                                                     uint8_t* dst, int32_t capacity) {
  if (context == nullptr || src == nullptr) return RASTRUM_CODEC_FAILED;
  return EncodeImage(*context, dst, capacity, RgbMcus(*context, src, srcStep));
}

RASTRUM_API int32_t RASTRUM_CALL JpegEncEncodeRGB888Rows(JpegEncContext* context, JpegEncRows* rows, const uint8_t* src,
                                                         int32_t srcStep, const uint8_t* changed, uint8_t* dst,
                                                         int32_t capacity) {
  if (context == nullptr || rows == nullptr || src == nullptr) return RASTRUM_CODEC_FAILED;
  try {
    return EncodeKeepingRows(*context, *rows, changed, dst, capacity, RgbMcus(*context, src, srcStep));
  } catch (const std::bad_alloc&) {
    rows->valid = false;
    return RASTRUM_CODEC_FAILED;
  }
}

RASTRUM_API int32_t RASTRUM_CALL JpegEncEncodeYCbCr420Planar(JpegEncContext* context, const uint8_t* y, int32_t yStep,
                                                             const uint8_t* cb, int32_t cbStep, const uint8_t* cr,
                                                             int32_t crStep, uint8_t* dst, int32_t capacity) {
  if (context == nullptr || y == nullptr || cb == nullptr || cr == nullptr) return RASTRUM_CODEC_FAILED;
  const auto samplesToBlock = Enc().samplesToBlock;
  const EdgeClamp clamp{context->width, context->height};
  // Chroma planes cover odd sizes with a last half-filled sample.
  const int32_t chromaWidth = (context->width + 1) / 2, chromaHeight = (context->height + 1) / 2;
  return EncodeImage(*context, dst, capacity, [&](int32_t row, int32_t column, int16_t* blocks) {
    const int32_t x0 = column * kMcuSize, y0 = row * kMcuSize;
    const uint8_t* lumaTile = y + static_cast<std::ptrdiff_t>(yStep) * y0 + x0;
    const uint8_t* cbTile = cb + static_cast<std::ptrdiff_t>(cbStep) * (y0 / 2) + x0 / 2;
    const uint8_t* crTile = cr + static_cast<std::ptrdiff_t>(crStep) * (y0 / 2) + x0 / 2;
    std::ptrdiff_t lumaStep = yStep, cbTileStep = cbStep, crTileStep = crStep;
    uint8_t lumaCopy[kMcuSize * kMcuSize], cbCopy[64], crCopy[64];
    if (!clamp.Inside(row, column)) {
      CopyEdgeTile(y, yStep, clamp.width, clamp.height, x0, y0, 1, kMcuSize, lumaCopy);
      CopyEdgeTile(cb, cbStep, chromaWidth, chromaHeight, x0 / 2, y0 / 2, 1, 8, cbCopy);
      CopyEdgeTile(cr, crStep, chromaWidth, chromaHeight, x0 / 2, y0 / 2, 1, 8, crCopy);
      lumaTile = lumaCopy;
      cbTile = cbCopy;
      crTile = crCopy;
      lumaStep = kMcuSize;
      cbTileStep = crTileStep = 8;
    }
    samplesToBlock(lumaTile, lumaStep, blocks);
    samplesToBlock(lumaTile + 8, lumaStep, blocks + kBlockSize);
    samplesToBlock(lumaTile + 8 * lumaStep, lumaStep, blocks + 2 * kBlockSize);
    samplesToBlock(lumaTile + 8 * lumaStep + 8, lumaStep, blocks + 3 * kBlockSize);
    samplesToBlock(cbTile, cbTileStep, blocks + 4 * kBlockSize);
    samplesToBlock(crTile, crTileStep, blocks + 5 * kBlockSize);
  });
}

}  // extern "C"
