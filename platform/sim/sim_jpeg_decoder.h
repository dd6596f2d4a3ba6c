#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::sim {

// A baseline JPEG stream to blue, green, red pixels; false unless it decodes
// to a picture of exactly width x height.
bool DecodeJpegPicture(int32_t width, int32_t height, const uint8_t* data, size_t size, std::vector<uint8_t>& picture);

}  // namespace vexa::sim
