// Reads and writes PNG files as RGB888 (blue, green, red) pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

struct Bgr888Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows of width * 3 bytes, no padding
};

// False when the file cannot be read or decoded.
bool ReadPngBgr(const std::string& path, Bgr888Image& image);
bool WritePngBgr(const std::string& path, const Bgr888Image& image);

}  // namespace vexa
