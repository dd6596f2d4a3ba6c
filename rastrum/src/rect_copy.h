// Row-by-row copy of a rectangle of bytes, shared by the copy exports and the
// Y-plane steps of the YCbCr layout conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image_checks.h"

namespace rastrum {

// A rectangle copied onto itself is not written at all, so a caller can pass
// one Y plane as source and destination to have only the chroma converted.
// memmove, as rows may still overlap. Rows that follow each other without
// padding on both sides go as one block.
inline void CopyRect(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, size_t rowBytes,
                     int32_t rows) {
  if (src == dst && srcStep == dstStep) return;
  if (static_cast<size_t>(srcStep) == rowBytes && srcStep == dstStep) {
    std::memmove(dst, src, rowBytes * static_cast<size_t>(rows));
    return;
  }
  for (int32_t y = 0; y < rows; ++y) std::memmove(Row(dst, dstStep, y), Row(src, srcStep, y), rowBytes);
}

}  // namespace rastrum
