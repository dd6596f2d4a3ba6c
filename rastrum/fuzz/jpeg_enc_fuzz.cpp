// The encoder over arbitrary sizes, qualities, capacities, steps and content:
// never a read outside the image, never a write past the capacity, and a
// success always a complete stream of the length it reports.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rastrum.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  uint8_t Next() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
};

void CheckStream(const std::vector<uint8_t>& dst, int32_t capacity, int32_t result) {
  if (result == -1) return;
  if (result < 625 || result > capacity || dst[result - 2] != 0xFF || dst[result - 1] != 0xD9 || dst[0] != 0xFF ||
      dst[1] != 0xD8)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Once, so the kernel level never depends on the inputs run before.
  static const int32_t selected = ImgLibInitStatic();
  if (selected != 1) return 0;
  Reader in{data, size};
  const int32_t width = 1 + in.Next() % 70, height = 1 + in.Next() % 40;
  const int32_t quality = static_cast<int8_t>(in.Next());  // -128..127, clamped by the encoder
  const int32_t pad = in.Next() % 5;
  const uint8_t capacityByte = in.Next();

  JpegEncContext* context = nullptr;
  if (JpegEncInit(&context, width, height, 1, quality) != 0) __builtin_trap();

  // Exactly sized buffers: any byte outside them trips ASan.
  const int32_t step = width * 3 + pad;
  std::vector<uint8_t> rgb(static_cast<size_t>(step) * (height - 1) + width * 3);
  for (auto& b : rgb) b = in.Next();
  // Capacities around the header, and from tiny to ample for the data.
  const int32_t capacity =
      capacityByte < 64 ? capacityByte * 11 : 560 + (capacityByte - 64) * (width * height / 24 + 8);
  std::vector<uint8_t> dst(static_cast<size_t>(capacity));
  CheckStream(dst, capacity, JpegEncEncodeRGB888(context, rgb.data(), step, dst.data(), capacity));

  const int32_t chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
  std::vector<uint8_t> y(static_cast<size_t>(width) * height), cb(static_cast<size_t>(chromaWidth) * chromaHeight),
      cr(cb.size());
  std::memcpy(y.data(), rgb.data(), std::min(y.size(), rgb.size()));
  for (size_t i = 0; i < cb.size(); ++i) cb[i] = cr[cb.size() - 1 - i] = rgb[i % rgb.size()];
  CheckStream(dst, capacity,
              JpegEncEncodeYCbCr420Planar(context, y.data(), width, cb.data(), chromaWidth, cr.data(), chromaWidth,
                                          dst.data(), capacity));
  JpegEncRelease(context);
  return 0;
}
