#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::sim {

// Frame data lengths the firmware accepts: 0 for JPEG (any length) or the
// exact size of a raw YCbCr frame; -1 for an unknown format.
int64_t RequiredFrameLength(int32_t format, int32_t width, int32_t height);

// One pixel from full-range BT.601 YCbCr, as JFIF defines it, to blue, green, red.
void StoreYCbCrPixel(uint8_t* bgr, int y, int cb, int cr);

// Turns a frame into the screen's picture: 3 bytes per pixel, blue, green, red.
// JPEG goes through libjpeg-turbo; YCbCr uses full-range BT.601. False when
// the data does not decode to a picture of the given size.
bool DecodeFrame(int32_t format, int32_t width, int32_t height, const uint8_t* data, size_t size,
                 std::vector<uint8_t>& picture);

}  // namespace vexa::sim
