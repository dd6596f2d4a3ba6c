// Reads and writes PNG files as RGB888 (blue, green, red) pixels.
#pragma once

#include <string>

#include "platform/bgr888_image.h"

namespace vexa {

// False when the file cannot be read or decoded, or is wider or taller than 16384.
bool ReadPngBgr(const std::string& path, Bgr888Image& image);
// False when the file cannot be written or the pixels are not width * height * 3 bytes.
bool WritePngBgr(const std::string& path, const Bgr888Image& image);

}  // namespace vexa
