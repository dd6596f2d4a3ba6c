// Peak signal-to-noise ratio of two pictures of the same byte layout.
#pragma once

#include <cstdint>
#include <vector>

namespace vexa {

// In dB over every byte; 99 for identical pictures, 0 when the sizes differ.
double PicturePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace vexa
