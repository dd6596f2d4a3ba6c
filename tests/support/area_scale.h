// Box-filter scaling of pictures, the reference the engine's scaled frames are
// compared with.
#pragma once

#include <cstdint>
#include <vector>

namespace vexa {

// Blue, green, red pixels, rows of w * 3 bytes, scaled to tw x th: every
// source pixel weighs by the area it covers in the destination pixel.
std::vector<uint8_t> AreaScaleBgr(const std::vector<uint8_t>& bgr, int32_t w, int32_t h, int32_t tw, int32_t th);

}  // namespace vexa
