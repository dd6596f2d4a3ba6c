// The firmware's JPEG decoding in the Windows build of the simulated PC,
// where libjpeg-turbo is not at hand: rastrum's own decoder, through its
// exports. It serves programs that run the streaming paths under wine; the
// encoder's conformance is judged by libjpeg-turbo in the host's tests.
#include <cstdint>
#include <memory>

#include "platform/sim/sim_frame_decoder.h"
#include "platform/sim/sim_jpeg_decoder.h"
#include "rastrum.h"

namespace vexa::sim {
namespace {

struct ChromaFactors {
  int h;
  int v;
};

// The decoder's sampling format codes: 2 4:2:0, 3 4:2:2, 4 4:4:0, 5 4:4:4 (1, grey, has no chroma).
bool FactorsOf(int32_t samplingFormat, ChromaFactors& factors) {
  switch (samplingFormat) {
    case 2:
      factors = {2, 2};
      return true;
    case 3:
      factors = {2, 1};
      return true;
    case 4:
      factors = {1, 2};
      return true;
    case 5:
      factors = {1, 1};
      return true;
    default:
      return false;
  }
}

}  // namespace

bool DecodeJpegPicture(int32_t width, int32_t height, const uint8_t* data, size_t size, std::vector<uint8_t>& picture) {
  JpegDecContext* raw = nullptr;
  if (JpegDecInit(&raw) != RASTRUM_CODEC_OK) return false;
  const std::unique_ptr<JpegDecContext, decltype(&JpegDecRelease)> context(raw, &JpegDecRelease);
  if (size > INT32_MAX) return false;
  const JpegBitstream stream{data, static_cast<int32_t>(size)};
  JpegDecodedImage image{};
  ChromaFactors factors{};
  if (JpegDecDecode(context.get(), &stream, &image) != RASTRUM_CODEC_OK) return false;
  if (image.width != width || image.height != height || !FactorsOf(image.samplingFormat, factors)) return false;
  picture.assign(static_cast<size_t>(width) * height * 3, 0);
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t col = 0; col < width; ++col) {
      const size_t chromaRow = static_cast<size_t>(row / factors.v);
      const size_t chromaCol = static_cast<size_t>(col / factors.h);
      StoreYCbCrPixel(picture.data() + (static_cast<size_t>(row) * width + col) * 3,
                      image.y[static_cast<size_t>(row) * image.yStep + col],
                      image.cb[chromaRow * image.cbStep + chromaCol], image.cr[chromaRow * image.crStep + chromaCol]);
    }
  }
  return true;
}

}  // namespace vexa::sim
