// Helpers of the encoder tests: encoding through the exports, decoding and
// reference encoding with libjpeg-turbo, and an area-average downscale.
#pragma once

#include <cstdint>
#include <vector>

#include "jpeg_streams.h"
#include "rastrum.h"
#include "test_images.h"

namespace rastrum_test {

// Every stream of the encoder starts with a header of this many bytes.
inline constexpr size_t kHeaderLength = 623;

// Owns an encoder context; ok() is false when JpegEncInit failed.
class EncContext {
 public:
  EncContext(int width, int height, int quality) { status_ = JpegEncInit(&context_, width, height, 1, quality); }
  ~EncContext() { JpegEncRelease(context_); }
  EncContext(const EncContext&) = delete;
  EncContext& operator=(const EncContext&) = delete;
  bool ok() const { return status_ == 0 && context_ != nullptr; }
  JpegEncContext* get() const { return context_; }

 private:
  JpegEncContext* context_ = nullptr;
  int32_t status_;
};

// Whole stream of an RGB888 image, or empty when the encoder fails.
std::vector<uint8_t> EncodeRgb(JpegEncContext* context, const Image& image);
std::vector<uint8_t> EncodeRgb(const Image& image, int quality);

// Three planes of one byte per sample: Y full size, Cb and Cr halved, rounded up.
struct Planes {
  Planes(int width, int height, uint32_t seed = 1)
      : y(width, height, 1, 5, seed), cb((width + 1) / 2, (height + 1) / 2, 1, 3, seed + 1),
        cr((width + 1) / 2, (height + 1) / 2, 1, 9, seed + 2) {}
  Image y, cb, cr;
};
std::vector<uint8_t> EncodePlanar(JpegEncContext* context, const Planes& planes);

// libjpeg-turbo's decode of a stream as RGB888; width 0 when it refuses it.
struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows of width * 3 bytes
};
Decoded DecodeWithTurbo(const std::vector<uint8_t>& stream);
// libjpeg-turbo's own 4:2:0 stream of an RGB888 image, as its TurboJPEG API
// makes it: the fast DCT below quality 96. The encoder tests' margins are set
// against these streams.
std::vector<uint8_t> CompressWithTurbo(const Image& image, int quality);

// Smooth content with edges: gradients and a few hard-edged shapes.
Image SyntheticImage(int width, int height);
// Each destination pixel the mean of the source area it covers.
Image DownscaleArea(const Image& source, int width, int height);

// PSNR of a decode against an image's pixels.
double DecodedPsnr(const Image& image, const Decoded& decoded);

}  // namespace rastrum_test
