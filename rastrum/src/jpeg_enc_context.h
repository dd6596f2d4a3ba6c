// The encoder context: everything that depends only on size and quality,
// built once by JpegEncInit.
#pragma once

#include <cstdint>

#include "enc_kernels.h"
#include "jpeg_huffman_encode.h"

inline constexpr int kJpegEncHeaderCapacity = 1024;

// One allocation holds every table, so set-up cannot fail half-way and the
// tables sit together in cache.
struct JpegEncContext {
  int32_t format;
  int32_t width;
  int32_t height;
  int32_t mcuColumns;
  int32_t mcuRows;
  uint8_t lumaTable[64];    // zig-zag order, as in the DQT segment
  uint8_t chromaTable[64];
  rastrum::QuantDivisors lumaDivisors;
  rastrum::QuantDivisors chromaDivisors;
  uint8_t header[kJpegEncHeaderCapacity];
  int32_t headerLength;
  rastrum::HuffmanCodes dcLuma;
  rastrum::HuffmanCodes dcChroma;
  rastrum::HuffmanCodes acLuma;
  rastrum::HuffmanCodes acChroma;
};

namespace rastrum {

// The quality-scaled tables in zig-zag order and their divisors.
void BuildQuantTables(JpegEncContext& context, int quality);
// The 623-byte stream header; returns its length.
int WriteJpegEncHeader(JpegEncContext& context);

}  // namespace rastrum
