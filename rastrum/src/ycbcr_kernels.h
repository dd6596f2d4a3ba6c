// Row kernels of the RGB <-> YCbCr conversions.
#pragma once

#include <cstdint>

#include "simd_level.h"

namespace rastrum {

struct YCbCrKernels {
  // JFIF full range: 3-byte blue, green, red pixels to one sample each of Y, Cb, Cr.
  void (*rgb888ToYCbCrJpegRow)(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t width);
  // The same samples of 2 * pairs pixels as Y0 Cb Y1 Cr per pixel pair, each
  // chroma byte the pair's two samples averaged with the rounding of
  // ChromaKernels::down2x1Row.
  void (*rgb888ToYCbCr422JpegRow)(const uint8_t* src, uint8_t* dst, int32_t pairs);
  // The same samples of 2 * pairs pixels of two rows: Y of both rows and one
  // Cb, Cr byte pair per 2x2 group, each the group's four samples averaged
  // with the rounding of ChromaKernels::down2x2Row.
  void (*rgb888ToYCbCr420JpegRows)(const uint8_t* src0, const uint8_t* src1, uint8_t* y0, uint8_t* y1,
                                   uint8_t* cbcr, int32_t pairs);
  // JFIF inverse: Y, Cb, Cr samples to 3-byte blue, green, red pixels.
  void (*yCbCrJpegToRgb888Row)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t width);
  // BT.601 studio range over two source rows of pixels bytesPerPixel apart: Y of
  // the first 2 * pairs pixels of both rows and one Cb, Cr sample per 2x2 group.
  void (*rgbToYCbCr420Rows)(const uint8_t* src0, const uint8_t* src1, int32_t bytesPerPixel, uint8_t* y0, uint8_t* y1,
                            uint8_t* cb, uint8_t* cr, int32_t pairs);
};

const YCbCrKernels& YCbCr();
const YCbCrKernels& YCbCrAt(SimdLevel level);

void UpgradeYCbCrGeneric(YCbCrKernels& table);
void UpgradeYCbCrSsse3(YCbCrKernels& table);
void UpgradeYCbCrAvx2(YCbCrKernels& table);
void UpgradeYCbCrAvx512(YCbCrKernels& table);

}  // namespace rastrum
