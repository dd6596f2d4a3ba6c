// The decoder context: what the last parse found in the stream, the tables
// bound to each frame component, and the decoding tables, bit reader and
// output block kept across calls.
#pragma once

#include <cstdint>

#include "jpeg_dec_huffman.h"

struct alignas(32) JpegDecContext {
  // Output block; the Y plane starts it.
  uint8_t* yPlane;
  int32_t yStep;
  uint8_t* cbPlane;
  int32_t cbStep;
  uint8_t* crPlane;
  int32_t crStep;
  int32_t blockCapacity;

  int32_t paddedWidth, paddedHeight;
  int32_t width, height;
  int32_t format;

  // Frame header.
  uint8_t frameComponentCount;
  uint8_t componentId[3], hFactor[3], vFactor[3], quantSelector[3];

  // Scan header.
  uint8_t scanComponentCount;
  uint8_t scanSelector[3], dcSelector[3], acSelector[3];

  // Tables as the stream gave them.
  uint8_t quantId[3];
  uint8_t quantValues[3][64];  // zig-zag order
  uint8_t huffClass[6], huffId[6];
  uint8_t huffBits[6][16];
  uint8_t huffValues[6][256];
  uint16_t restartInterval;

  int32_t frameSeen, quantCount, huffCount, restartSeen;
  int32_t mcuColumns, mcuRows, yBlocksPerMcu, chromaPresent;

  // Per frame component, bound by the scan header: its quantisation table
  // and the slots of its DC and AC tables.
  const uint8_t* componentQuant[3];
  int8_t dcSlot[3], acSlot[3];

  // Built by each decode: dequantisation per component, a decoding table per
  // Huffman table slot the components use.
  alignas(32) float dequant[3][64];
  rastrum::HuffmanTable huffTable[6];
  rastrum::BitReader reader;

  const uint8_t* inputStart;
  const uint8_t* cursor;  // after a successful parse: first byte of entropy-coded data
  int32_t inputLength;
};
