// JPEG streams for the decoder tests, made and decoded by libjpeg-turbo, the
// segment surgery that turns them into the malformed cases, and our decoder
// wrapped for the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "rastrum.h"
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
  bool fastDct = false;  // the integer fast DCT instead of the accurate one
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

// A decoder context of rastrum's for the length of a test.
class Decoder {
 public:
  Decoder();
  ~Decoder();
  JpegDecContext* context() { return context_; }
  int32_t Info(const Bytes& jpeg, JpegImageInfo& info);
  int32_t Decode(const Bytes& jpeg, JpegDecodedImage& image, int32_t scale = 0);
  // The visible samples of every plane of a decoded image, row after row.
  static std::vector<uint8_t> Samples(const JpegDecodedImage& image);

 private:
  JpegDecContext* context_ = nullptr;
};

}  // namespace rastrum_test
