// Decoder exports: context lifetime, image information, and the decode of one
// stream into the context's output block (tables, planes, MCU loop, restarts).
#include <algorithm>
#include <cstring>
#include <new>

#include "jpeg_dec_context.h"
#include "jpeg_dec_idct.h"
#include "jpeg_dec_markers.h"
#include "rastrum.h"

using namespace rastrum;

namespace {

constexpr std::align_val_t kBlockAlignment{32};

void FreeOutputBlock(JpegDecContext& c) {
  if (c.yPlane != nullptr) ::operator delete[](c.yPlane, kBlockAlignment);
  c.yPlane = nullptr;
  c.blockCapacity = 0;
}

// Each Huffman table slot is built once however many components share it.
int32_t BuildTables(JpegDecContext& c) {
  bool built[6] = {};
  for (int i = 0; i < c.frameComponentCount; ++i) {
    BuildDequantTable(c.componentQuant[i], c.dequant[i]);
    for (const int slot : {c.dcSlot[i], c.acSlot[i]}) {
      if (built[slot]) continue;
      built[slot] = true;
      if (!BuildHuffmanTable(c.huffBits[slot], c.huffValues[slot], c.huffClass[slot] == 0, c.huffTable[slot]))
        return RASTRUM_CODEC_FAILED;
    }
  }
  return RASTRUM_CODEC_OK;
}

// Every block takes at least two bits (a DC code and an end-of-block or AC
// code), so data shorter than that cannot hold the image. Checked before the
// output block is sized by the frame header's claims.
bool DataCanHoldImage(const JpegDecContext& c) {
  const int64_t blocksPerMcu = c.yBlocksPerMcu + (c.chromaPresent ? 2 : 0);
  const int64_t blocks = int64_t{c.mcuColumns} * c.mcuRows * blocksPerMcu;
  const int64_t bytesLeft = c.inputStart + c.inputLength - c.cursor;
  return 2 * blocks <= 8 * bytesLeft;
}

// Sizes the output block for the scale and lays the planes out in it.
int32_t PrepareOutput(JpegDecContext& c, int32_t scale) {
  if (scale != 0) {
    c.paddedWidth = (((c.paddedWidth >> scale) + 15) & ~15) + 16;
    c.paddedHeight = (((c.paddedHeight >> scale) + 15) & ~15) + 16;
  }
  const int64_t plane = int64_t{c.paddedWidth} * c.paddedHeight;
  // Luma has the largest factors in every accepted format; each chroma plane
  // has 1/(h·v) of its samples in rows 1/h as long.
  const int32_t h = c.hFactor[0], v = c.vFactor[0];
  const int64_t chromaPlane = c.chromaPresent ? plane / (h * v) : 0;
  const int64_t total = plane + 2 * chromaPlane;
  // The capacity is a 32-bit count.
  if (total > INT32_MAX) return RASTRUM_CODEC_FAILED;
  if (c.blockCapacity < total) {
    FreeOutputBlock(c);
    c.yPlane = static_cast<uint8_t*>(::operator new[](static_cast<size_t>(total), kBlockAlignment, std::nothrow));
    if (c.yPlane == nullptr) return RASTRUM_CODEC_FAILED;
    c.blockCapacity = static_cast<int32_t>(total);
  }
  c.yStep = c.paddedWidth;
  if (c.chromaPresent) {
    c.cbStep = c.crStep = c.paddedWidth / h;
    c.cbPlane = c.yPlane + plane;
    c.crPlane = c.cbPlane + chromaPlane;
  } else {
    c.cbPlane = c.crPlane = nullptr;
    c.cbStep = c.crStep = 0;
  }
  return RASTRUM_CODEC_OK;
}

void FillSquare(uint8_t* dst, int32_t step, int32_t edge, uint8_t value) {
  if (edge == 8) {
    const uint64_t row = value * 0x0101010101010101ull;
    for (int32_t y = 0; y < 8; ++y) std::memcpy(dst + y * step, &row, 8);
    return;
  }
  for (int32_t y = 0; y < edge; ++y) std::memset(dst + y * step, value, static_cast<size_t>(edge));
}

// Moves the cursor past the next marker (any 0xFF, x with x not 0, after
// optional fill bytes). False when the data end first.
bool SkipPastMarker(BitReader& reader) {
  const uint8_t* p = reader.cursor;
  const uint8_t* end = reader.end;
  for (;;) {
    if (end - p < 2) return false;
    if (*p++ != 0xFF) continue;
    while (p < end && *p == 0xFF) ++p;
    if (p == end) return false;
    if (*p++ != 0) {
      reader.cursor = p;
      return true;
    }
  }
}

class ScanDecoder {
 public:
  ScanDecoder(JpegDecContext& c, int32_t scale) : c_(c), scale_(scale), edge_(8 >> scale), kernels_(Dec()) {
    std::memset(coefficients_, 0, sizeof coefficients_);
    // The blocks of an MCU: the luma blocks row by row, then Cb and Cr.
    const int32_t lumaBlocks = c_.hFactor[0] * c_.vFactor[0];
    blockCount_ = lumaBlocks + (c_.chromaPresent ? 2 : 0);
    for (int32_t i = 0; i < blockCount_; ++i) {
      const int component = i < lumaBlocks ? 0 : i - lumaBlocks + 1;
      component_[i] = component;
      blocks_[i] = {&c_.huffTable[c_.dcSlot[component]], &c_.huffTable[c_.acSlot[component]], &predictors_[component],
                    coefficients_[i], 0};
    }
  }

  int32_t Run() {
    const int32_t hMax = c_.hFactor[0], vMax = c_.vFactor[0];
    const bool restarts = c_.restartSeen && c_.restartInterval > 0;  // interval 0 turns restarts off
    int32_t untilRestart = c_.restartInterval;
    c_.reader.Start(c_.cursor, c_.inputStart + c_.inputLength);
    uint8_t* dst[kMaxMcuBlocks];
    int32_t step[kMaxMcuBlocks];
    for (int32_t mcuY = 0; mcuY < c_.mcuRows; ++mcuY) {
      for (int32_t mcuX = 0; mcuX < c_.mcuColumns; ++mcuX) {
        int32_t i = 0;
        for (int32_t by = 0; by < vMax; ++by)
          for (int32_t bx = 0; bx < hMax; ++bx, ++i) {
            dst[i] = c_.yPlane + ((mcuY * vMax + by) * c_.yStep + (mcuX * hMax + bx)) * edge_;
            step[i] = c_.yStep;
          }
        if (c_.chromaPresent) {
          dst[i] = c_.cbPlane + (mcuY * c_.cbStep + mcuX) * edge_;
          step[i++] = c_.cbStep;
          dst[i] = c_.crPlane + (mcuY * c_.crStep + mcuX) * edge_;
          step[i] = c_.crStep;
        }
        // All of the MCU's entropy decoding first, then its transforms: they
        // then find the decoder's scattered stores written back instead of
        // waiting for them.
        const int32_t status = DecodeMcu(c_.reader, blocks_, blockCount_);
        if (status == kBlockTruncated) return RASTRUM_CODEC_MALFORMED;
        if (status != 0) return RASTRUM_CODEC_FAILED;
        OutputMcu(dst, step);
        const bool lastMcu = mcuY == c_.mcuRows - 1 && mcuX == c_.mcuColumns - 1;
        if (restarts && --untilRestart <= 0 && !lastMcu) {
          c_.reader.Reset();
          if (!SkipPastMarker(c_.reader)) return RASTRUM_CODEC_FAILED;
          predictors_[0] = predictors_[1] = predictors_[2] = 0;
          untilRestart = c_.restartInterval;
        }
      }
    }
    return RASTRUM_CODEC_OK;
  }

 private:
  // Four luma blocks at most (2×2 sampling), then Cb and Cr.
  static constexpr int32_t kMaxMcuBlocks = 6;
  // A block's coefficients and the decoder's scratch slot, rounded up to a
  // multiple of 16 so that every buffer stays 32-byte aligned.
  static constexpr int32_t kBufferLength = (kScratchSlot + 1 + 15) & ~15;

  // The MCU's decoded blocks as samples; their coefficients are left zero. At
  // full size, where the level has two-block kernels, blocks go through them
  // two by two as the MCU holds them, with the kernel the fuller of the two
  // needs: zero coefficients add exactly nothing, so a block of DC alone or
  // of low frequencies has the same samples from the fuller kernel.
  void OutputMcu(uint8_t* const* dst, const int32_t* step) {
    const auto at = [&](int32_t b) {
      return IdctBlock{blocks_[b].coefficients, c_.dequant[component_[b]], dst[b], step[b]};
    };
    int32_t b = 0;
    if (scale_ == 0 && kernels_.idct8x8Pair != nullptr) {
      for (; b + 1 < blockCount_; b += 2) {
        const int32_t end = std::max(blocks_[b].end, blocks_[b + 1].end);
        if (end == 1) {  // both DC alone: fills
          Output(at(b), 1);
          Output(at(b + 1), 1);
        } else {
          (end <= kLowEnd ? kernels_.idct8x8LowPair : kernels_.idct8x8Pair)(at(b), at(b + 1));
        }
      }
    }
    for (; b < blockCount_; ++b) Output(at(b), blocks_[b].end);
  }

  // One block's samples; `end` is where its coefficients ended (see McuBlock).
  void Output(const IdctBlock& block, int32_t end) {
    int16_t* coefficients = block.coefficients;
    const bool dcOnly = end == 1;
    if (dcOnly || scale_ == 3) {
      // A block's mean is its DC term alone.
      FillSquare(block.dst, block.step, edge_, DcSample(coefficients[0], block.dequant));
      if (dcOnly)
        coefficients[0] = 0;
      else
        std::memset(coefficients, 0, 64 * sizeof *coefficients);
    } else if (scale_ == 0) {
      (end <= kLowEnd ? kernels_.idct8x8Low : kernels_.idct8x8)(coefficients, block.dequant, block.dst, block.step);
    } else if (scale_ == 1) {
      kernels_.idct4x4(coefficients, block.dequant, block.dst, block.step);
    } else {
      kernels_.idct2x2(coefficients, block.dequant, block.dst, block.step);
    }
  }

  JpegDecContext& c_;
  const int32_t scale_, edge_;
  const DecKernels& kernels_;
  int32_t predictors_[3] = {0, 0, 0};
  int32_t blockCount_;
  int component_[kMaxMcuBlocks];
  McuBlock blocks_[kMaxMcuBlocks];
  alignas(32) int16_t coefficients_[kMaxMcuBlocks][kBufferLength];
};

}  // namespace

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL JpegDecInit(JpegDecContext** context) {
  if (context == nullptr) return RASTRUM_CODEC_FAILED;
  *context = new (std::nothrow) JpegDecContext();
  return *context != nullptr ? RASTRUM_CODEC_OK : RASTRUM_CODEC_FAILED;
}

RASTRUM_API int32_t RASTRUM_CALL JpegDecGetImageInfo(JpegDecContext* context, const JpegBitstream* stream,
                                                     JpegImageInfo* info) {
  if (context == nullptr || stream == nullptr || info == nullptr) return RASTRUM_CODEC_FAILED;
  const int32_t status = ParseJpegHeaders(*context, stream->data, stream->length);
  if (status != RASTRUM_CODEC_OK) return status;
  info->width = context->width;
  info->height = context->height;
  info->samplingFormat = context->format;
  return RASTRUM_CODEC_OK;
}

RASTRUM_API int32_t RASTRUM_CALL JpegDecDecode(JpegDecContext* context, const JpegBitstream* stream,
                                               JpegDecodedImage* image) {
  if (context == nullptr || stream == nullptr || image == nullptr) return RASTRUM_CODEC_FAILED;
  JpegDecContext& c = *context;
  if (int32_t status = ParseJpegHeaders(c, stream->data, stream->length)) return status;
  if (int32_t status = BuildTables(c)) return status;
  if (!DataCanHoldImage(c)) return RASTRUM_CODEC_MALFORMED;
  const int32_t scale = image->scale & 3;
  if (int32_t status = PrepareOutput(c, scale)) return status;
  if (int32_t status = ScanDecoder(c, scale).Run()) return status;
  image->y = c.yPlane;
  image->yStep = c.yStep;
  image->cb = c.cbPlane;
  image->cbStep = c.cbStep;
  image->cr = c.crPlane;
  image->crStep = c.crStep;
  image->width = c.width >> scale;
  image->height = c.height >> scale;
  image->samplingFormat = c.format;
  return RASTRUM_CODEC_OK;
}

RASTRUM_API void RASTRUM_CALL JpegDecRelease(JpegDecContext* context) {
  if (context == nullptr) return;
  FreeOutputBlock(*context);
  delete context;
}

}  // extern "C"
