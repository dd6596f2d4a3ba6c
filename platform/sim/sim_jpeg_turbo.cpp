// The firmware's JPEG decoding on the host: libjpeg-turbo, a decoder nobody
// here wrote, judges the encoder's streams.
#include <turbojpeg.h>

#include "platform/sim/sim_jpeg_decoder.h"

namespace vexa::sim {

bool DecodeJpegPicture(int32_t width, int32_t height, const uint8_t* data, size_t size, std::vector<uint8_t>& picture) {
  tjhandle decoder = tjInitDecompress();
  if (decoder == nullptr) return false;
  int jpegWidth = 0, jpegHeight = 0, subsampling = 0, colorspace = 0;
  bool ok = tjDecompressHeader3(decoder, data, static_cast<unsigned long>(size), &jpegWidth, &jpegHeight, &subsampling,
                                &colorspace) == 0 &&
            jpegWidth == width && jpegHeight == height;
  if (ok) {
    picture.assign(static_cast<size_t>(width) * height * 3, 0);
    ok = tjDecompress2(decoder, data, static_cast<unsigned long>(size), picture.data(), width, width * 3, height,
                       TJPF_BGR, 0) == 0;
  }
  tjDestroy(decoder);
  return ok;
}

}  // namespace vexa::sim
