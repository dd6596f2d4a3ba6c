/*
 * Builds and checks test buffers. Image is a pixel grid with padded rows and guard bytes, all
 * filled from a seeded generator, so a stray write shows as a changed byte. A test copies an Image
 * before a call, then compares the pixel area with Pixels and every other byte with
 * OutsideUnchanged. Placed is a raw byte run whose start can be set relative to a 64-byte
 * boundary. LoadSharedImage reads a PNG into an Image, and Psnr scores two byte runs.
 */
#include "test_images.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "png_file.h"

namespace rastrum_test {

Image::Image(int width, int height, int bytesPerPixel, int padding, uint32_t seed)
    : width_(width), height_(height), bpp_(bytesPerPixel), step_(width * bytesPerPixel + padding) {
  // Room for kGuard bytes on each side of the rows.
  storage_.resize(static_cast<size_t>(step_) * height_ + 2 * kGuard);
  // Padding and guards get random bytes too, so an identical copy taken before a call shows any
  // write there.
  FillRandom(seed);
}

void Image::FillRandom(uint32_t seed) {
  std::mt19937 rng(seed);
  for (auto& b : storage_) b = static_cast<uint8_t>(rng());
}

void Image::Fill(uint8_t value) {
  for (int y = 0; y < height_; ++y)
    for (int i = 0; i < width_ * bpp_; ++i) data()[y * step_ + i] = value;
}

bool Image::OutsideUnchanged(const Image& before) const {
  const size_t start = kGuard;
  for (size_t i = 0; i < storage_.size(); ++i) {
    bool inside = false;
    if (i >= start) {
      const size_t offset = i - start;
      // The pixel area starts kGuard bytes in; the offset into it gives row and column.
      const size_t row = offset / step_, col = offset % step_;
      inside = row < static_cast<size_t>(height_) && col < static_cast<size_t>(width_ * bpp_);
    }
    if (!inside && storage_[i] != before.storage_[i]) return false;
  }
  return true;
}

std::vector<uint8_t> Image::Pixels() const {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(width_) * height_ * bpp_);
  for (int y = 0; y < height_; ++y) out.insert(out.end(), at(0, y), at(0, y) + width_ * bpp_);
  return out;
}

Placed::Placed(size_t size, int offset, uint32_t seed) : size_(size), storage_(size + 3 * kGuard) {
  std::mt19937 rng(seed);
  for (auto& b : storage_) b = static_cast<uint8_t>(rng());
  const auto base = reinterpret_cast<uintptr_t>(storage_.data());
  // The data address is the allocation rounded down to 64, plus kGuard, plus offset % 64.
  start_ = kGuard - base % 64 + static_cast<size_t>(offset % 64);
}

std::vector<uint8_t> Placed::Bytes() const { return {data(), data() + size_}; }

bool Placed::OutsideUnchanged(const Placed& before) const {
  for (size_t i = 0; i < storage_.size(); ++i)
    if ((i < start_ || i >= start_ + size_) && storage_[i] != before.storage_[i]) return false;
  return true;
}

Image LoadSharedImage(const std::string& name) {
  vexa::Bgr888Image png;
  // A failed read yields a 0×0 image rather than an error.
  if (!vexa::ReadPngBgr(std::string(VEXA_SHARED_DATA) + "/" + name, png)) return Image(0, 0, 3);
  Image image(png.width, png.height, 3, 0);
  for (int y = 0; y < png.height; ++y)
    std::copy_n(png.pixels.data() + static_cast<size_t>(y) * png.width * 3, png.width * 3, image.at(0, y));
  return image;
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t count) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  // Equal inputs would divide by zero, so 99 stands in for them.
  if (sum == 0) return 99.0;
  // For example, count 4 and squared error 4 give a mean of 1 and 10·log10(65025) ≈ 48.1.
  return 10.0 * std::log10(255.0 * 255.0 * double(count) / sum);
}

}  // namespace rastrum_test
