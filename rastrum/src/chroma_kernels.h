// Row kernels of chroma down-sampling and of the planar, semi-planar and
// interleaved YCbCr layouts.
#pragma once

#include <cstdint>

#include "simd_level.h"

namespace rastrum {

struct ChromaKernels {
  // dst[i] = (row0[2i] + row0[2i + 1] + row1[2i] + row1[2i + 1] + 3) / 4, truncated.
  void (*down2x2Row)(const uint8_t* row0, const uint8_t* row1, uint8_t* dst, int32_t count);
  // dst[i] = (row[2i] + row[2i + 1] + 1) / 2, truncated.
  void (*down2x1Row)(const uint8_t* row, uint8_t* dst, int32_t count);
  // dst[2i] = even[i], dst[2i + 1] = odd[i].
  void (*mergePairsRow)(const uint8_t* even, const uint8_t* odd, uint8_t* dst, int32_t count);
  // even[i] = src[2i], odd[i] = src[2i + 1].
  void (*splitPairsRow)(const uint8_t* src, uint8_t* even, uint8_t* odd, int32_t count);
  // dst[4i .. 4i + 3] = y[2i], cb[i], y[2i + 1], cr[i].
  void (*packYCbYCrRow)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t pairs);
  // The inverse of packYCbYCrRow.
  void (*unpackYCbYCrRow)(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t pairs);
};

const ChromaKernels& Chroma();
const ChromaKernels& ChromaAt(SimdLevel level);

void UpgradeChromaGeneric(ChromaKernels& table);
void UpgradeChromaSse2(ChromaKernels& table);
void UpgradeChromaAvx2(ChromaKernels& table);
void UpgradeChromaAvx512(ChromaKernels& table);

}  // namespace rastrum
