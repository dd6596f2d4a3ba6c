/*
 * Turns raw frames into 3-byte blue, green, red pictures: format 1 goes to the JPEG decoder, while
 * formats 2 and 3 are read pixel by pixel from a Y plane with chroma shared between pixels and
 * converted by StoreYCbCrPixel. RequiredFrameLength gives the exact byte count DecodeFrame demands
 * of those two.
 */
#include "platform/sim/sim_frame_decoder.h"

#include <algorithm>
#include <cmath>

#include "platform/sim/sim_jpeg_decoder.h"

namespace vexa::sim {
namespace {

// Rounds, then saturates: y 255 with cb 255 gives about 480 for blue, stored as 255.
uint8_t Clamp(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

void StoreYCbCrPixel(uint8_t* bgr, int y, int cb, int cr) {
  bgr[0] = Clamp(y + 1.772 * (cb - 128));
  bgr[1] = Clamp(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128));
  bgr[2] = Clamp(y + 1.402 * (cr - 128));
}

int64_t RequiredFrameLength(int32_t format, int32_t width, int32_t height) {
  const int64_t pixels = static_cast<int64_t>(width) * height;
  switch (format) {
    case 1:
      return 0;
    case 2:
      // A 4x2 frame: 8 Y bytes plus 2 Cb, Cr pairs, 12 bytes, which is 3 * 8 / 2.
      return 3 * pixels / 2;
    case 3:
      return 2 * pixels;
    default:
      return -1;
  }
}

bool DecodeFrame(int32_t format, int32_t width, int32_t height, const uint8_t* data, size_t size,
                 std::vector<uint8_t>& picture) {
  if (format == 1) return DecodeJpegPicture(width, height, data, size, picture);
  // The chroma layouts cover pixel pairs, so a screen has even sides.
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return false;
  // An unknown format yields -1, which no size can equal, so it fails here.
  if (static_cast<int64_t>(size) != RequiredFrameLength(format, width, height)) return false;
  picture.assign(static_cast<size_t>(width) * height * 3, 0);
  const size_t w = static_cast<size_t>(width);
  for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
    for (size_t col = 0; col < w; ++col) {
      int y = 0, cb = 0, cr = 0;
      if (format == 2) {
        // Y plane, then h/2 rows of (w/2) Cb, Cr pairs.
        const uint8_t* chroma = data + w * height + (row / 2) * w + (col / 2) * 2;
        y = data[row * w + col];
        cb = chroma[0];
        cr = chroma[1];
      } else {
        // Y0 Cb Y1 Cr per pixel pair.
        const uint8_t* quad = data + row * 2 * w + (col / 2) * 4;
        // Even columns take byte 0, odd ones byte 2; both pixels of the pair share quad[1] and
        // quad[3].
        y = quad[(col % 2) * 2];
        cb = quad[1];
        cr = quad[3];
      }
      StoreYCbCrPixel(picture.data() + (row * w + col) * 3, y, cb, cr);
    }
  }
  return true;
}

}  // namespace vexa::sim
