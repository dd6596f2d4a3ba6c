/*
 * Converts PNG files to and from packed blue, green, red bytes through libpng's simplified
 * png_image interface. Reading takes the header first, refuses sides above kMaxSide, then has
 * libpng convert into a buffer sized by PNG_IMAGE_SIZE.
 */
#include "png_file.h"

#include <png.h>

#include <cstring>

namespace vexa {
namespace {

// Larger than any screen we mirror; the header of a crafted file could
// otherwise ask for terabytes.
constexpr png_uint_32 kMaxSide = 16384;

}  // namespace

bool ReadPngBgr(const std::string& path, Bgr888Image& image) {
  png_image png;
  // The simplified interface needs a zeroed png_image with its version set before the first call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  if (png.width > kMaxSide || png.height > kMaxSide) {
    png_image_free(&png);
    return false;
  }
  // Setting the format after the header is read makes libpng convert whatever the file holds to
  // three BGR bytes per pixel.
  png.format = PNG_FORMAT_BGR;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    image = {};
    return false;
  }
  return true;
}

bool WritePngBgr(const std::string& path, const Bgr888Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3) {
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_BGR;
  return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

}  // namespace vexa
