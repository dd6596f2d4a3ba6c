// JPEG streams for the decoder tests, made and decoded by libjpeg-turbo, and
// the segment surgery that turns them into the malformed cases.
#pragma once

#include <cstdint>
#include <vector>

#include "test_images.h"

namespace rastrum_test {

using Bytes = std::vector<uint8_t>;

enum class Sampling { kGray, k420, k422, k440, k444 };

struct EncodeOptions {
  Sampling sampling = Sampling::k420;
  int quality = 90;
  int restartInterval = 0;  // in MCUs; 0 for none
  bool optimize = false;
  bool progressive = false;
};

// Encodes an RGB888 image with libjpeg-turbo's libjpeg API.
Bytes EncodeWithLibjpeg(const Image& image, const EncodeOptions& options);

// The rectangle of `image` at (x, y), copied.
Image Crop(const Image& image, int x, int y, int width, int height);

// One plane: rows of `width` bytes.
struct Plane {
  int width = 0, height = 0;
  std::vector<uint8_t> samples;
};

// libjpeg-turbo's decode to planes at native sampling (no upsampling), scaled
// by 1/2^scale, cut to the samples the image covers; one plane for greyscale,
// three otherwise.
std::vector<Plane> ReferencePlanes(const Bytes& jpeg, int scale);

// The stream as its marker segments (each from its 0xFF to the segment's
// end) up to and including SOS, then the rest as one piece.
struct Segment {
  uint8_t code;
  Bytes bytes;
};
std::vector<Segment> SplitSegments(const Bytes& jpeg);
Bytes JoinSegments(const std::vector<Segment>& segments);

}  // namespace rastrum_test
