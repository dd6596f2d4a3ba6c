// The decoder over any bytes at all, at every scale: a status from its table,
// and on success every visible sample of every plane readable.
#include <cstddef>
#include <cstdint>

#include "rastrum.h"

namespace {

// Reads every sample the image says it has, so the sanitizer sees any plane
// that is shorter than its claimed size.
unsigned SumVisible(const JpegDecodedImage& image) {
  const int format = image.samplingFormat;
  const int hMax = format == 2 || format == 3 ? 2 : 1, vMax = format == 2 || format == 4 ? 2 : 1;
  const uint8_t* planes[3] = {image.y, image.cb, image.cr};
  const int steps[3] = {image.yStep, image.cbStep, image.crStep};
  unsigned sum = 0;
  for (int p = 0; p < (format == 1 ? 1 : 3); ++p) {
    const int w = p == 0 ? image.width : (image.width + hMax - 1) / hMax;
    const int h = p == 0 ? image.height : (image.height + vMax - 1) / vMax;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) sum += planes[p][static_cast<ptrdiff_t>(y) * steps[p] + x];
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int32_t selected = ImgLibInitStatic();
  if (selected != 1 || size > INT32_MAX) return 0;
  JpegDecContext* context = nullptr;
  if (JpegDecInit(&context) != 0) return 0;
  const JpegBitstream stream{data, static_cast<int32_t>(size)};
  JpegImageInfo info{};
  const int32_t infoStatus = JpegDecGetImageInfo(context, &stream, &info);
  if (infoStatus > 0 || infoStatus < -4 || infoStatus == -1) __builtin_trap();
  for (int32_t scale = 0; scale < 4; ++scale) {
    JpegDecodedImage image{};
    image.scale = scale;
    const int32_t status = JpegDecDecode(context, &stream, &image);
    if (status > 0 || status < -4) __builtin_trap();
    if (status == 0) {
      if (infoStatus != 0 || image.width != info.width >> scale || image.height != info.height >> scale) __builtin_trap();
      volatile unsigned sink = SumVisible(image);
      (void)sink;
    }
  }
  JpegDecRelease(context);
  return 0;
}
