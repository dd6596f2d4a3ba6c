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

// False when the file cannot be read or decoded, or is wider or taller than 16384.
bool ReadPngBgr(const std::string& path, Bgr888Image& image);
// False when the file cannot be written or the pixels are not width * height * 3 bytes.
bool WritePngBgr(const std::string& path, const Bgr888Image& image);

}  // namespace vexa
