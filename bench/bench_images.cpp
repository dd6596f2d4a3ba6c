/*
 * Reads the shared PNG images into BenchImage frames, area-averages them to other sizes, and
 * widens their 3-byte pixels to the 4-byte pixels that some anchors take.
 */
#include "bench_images.h"

#include <cstdio>
#include <cstdlib>

#include "area_scale.h"
#include "png_file.h"

namespace vexa_bench {

BenchImage LoadSharedImage(const std::string& fileName) {
  vexa::Bgr888Image png;
  // A failed read ends the process with status 1 instead of returning an empty image.
  if (!vexa::ReadPngBgr(std::string(VEXA_SHARED_DATA) + "/" + fileName, png)) {
    std::fprintf(stderr, "cannot read %s\n", fileName.c_str());
    std::exit(1);
  }
  return {fileName, png.width, png.height, std::move(png.pixels)};
}

BenchImage ScaledTo(const BenchImage& image, int width, int height) {
  return {image.name, width, height, vexa::AreaScaleBgr(image.pixels, image.width, image.height, width, height)};
}

std::vector<uint8_t> ToFourBytes(const BenchImage& image) {
  // The product is taken in size_t, so a large width times height cannot overflow int.
  const size_t count = static_cast<size_t>(image.width) * image.height;
  std::vector<uint8_t> out(count * 4);
  for (size_t i = 0; i < count; ++i) {
    out[4 * i + 0] = image.pixels[3 * i + 0];
    out[4 * i + 1] = image.pixels[3 * i + 1];
    out[4 * i + 2] = image.pixels[3 * i + 2];
    // The fourth byte is always 0xFF, whatever the anchor reads from it.
    out[4 * i + 3] = 0xFF;
  }
  return out;
}

}  // namespace vexa_bench
