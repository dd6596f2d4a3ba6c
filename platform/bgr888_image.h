#pragma once

#include <cstdint>
#include <vector>

namespace vexa {

// An image in RGB888 (blue, green, red) pixels.
struct Bgr888Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows of width * 3 bytes, no padding
};

}  // namespace vexa
