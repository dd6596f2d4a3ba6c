// Row kernels of the byte-order and channel operations.
#pragma once

#include <cstdint>

#include "simd_level.h"

namespace rastrum {

struct ChannelKernels {
  // dst byte k of each 3-byte pixel = src byte order[k] of the 4-byte pixel.
  void (*swapC4ToC3Row)(const uint8_t* src, uint8_t* dst, int32_t width, const int32_t order[3]);
  // bytes 0..2 of each 4-byte dst pixel = the 3-byte src pixel; byte 3 untouched.
  void (*c3ToC4Row)(const uint8_t* src, uint8_t* dst, int32_t width);
  // in place: bytes 0 and 2 of each 3-byte pixel exchanged.
  void (*swapOuter888Row)(uint8_t* row, int32_t width);
};

const ChannelKernels& Channel();
const ChannelKernels& ChannelAt(SimdLevel level);

void UpgradeChannelGeneric(ChannelKernels& table);
void UpgradeChannelSsse3(ChannelKernels& table);
void UpgradeChannelAvx2(ChannelKernels& table);
void UpgradeChannelAvx512(ChannelKernels& table);

}  // namespace rastrum
