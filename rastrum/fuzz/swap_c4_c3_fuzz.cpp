// SwapC4ToC3 over arbitrary sizes, steps and orders: never a read or write
// outside the buffers the sizes describe.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rastrum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const int32_t width = data[0] % 80, height = data[1] % 6;
  const int32_t srcPad = data[2] % 9, dstPad = data[3] % 9;
  const int32_t order[3] = {data[4] % 6 - 1, data[5] % 5, data[6] % 4};
  if (data[7] & 1) ImgLibInitStatic();
  const int32_t srcStep = width * 4 + srcPad, dstStep = width * 3 + dstPad;
  // The last row ends at its last pixel, so reading or writing past it is
  // outside the buffer rather than in another row's padding.
  const auto bytes = [&](int32_t step, int32_t bytesPerPixel) {
    return height > 0 ? static_cast<size_t>(step) * (height - 1) + static_cast<size_t>(width) * bytesPerPixel : 0;
  };
  std::vector<uint8_t> src(bytes(srcStep, 4)), dst(bytes(dstStep, 3));
  if (!src.empty()) std::memcpy(src.data(), data + 8, std::min(src.size(), size - 8));
  SwapC4ToC3(src.data(), srcStep, dst.data(), dstStep, width, height, order);
  return 0;
}
