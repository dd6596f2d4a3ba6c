// Images for the tests: padded rows, random content, sub-rectangles, and a
// guard band that shows any write outside the rectangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rastrum_test {

// A w × h image of bpp-byte pixels with a step larger than the row and a guard
// band around it; data() points at the top-left pixel.
class Image {
 public:
  Image(int width, int height, int bytesPerPixel, int padding = 7, uint32_t seed = 1);
  uint8_t* data() { return storage_.data() + kGuard; }
  const uint8_t* data() const { return storage_.data() + kGuard; }
  int step() const { return step_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int bpp() const { return bpp_; }
  uint8_t* at(int x, int y) { return data() + y * step_ + x * bpp_; }
  const uint8_t* at(int x, int y) const { return data() + y * step_ + x * bpp_; }
  void FillRandom(uint32_t seed);
  void Fill(uint8_t value);
  // True when no byte outside the w × h pixels differs from a snapshot.
  bool OutsideUnchanged(const Image& before) const;
  // The bytes of the pixels only, row after row.
  std::vector<uint8_t> Pixels() const;

 private:
  static constexpr int kGuard = 64;
  int width_, height_, bpp_, step_;
  std::vector<uint8_t> storage_;
};

// size random bytes starting `offset` bytes past a 64-byte boundary, between
// guard bytes, so a test can place a row at every alignment a kernel meets.
class Placed {
 public:
  Placed(size_t size, int offset, uint32_t seed);
  uint8_t* data() { return storage_.data() + start_; }
  const uint8_t* data() const { return storage_.data() + start_; }
  std::vector<uint8_t> Bytes() const;
  // True when no guard byte differs from a snapshot.
  bool OutsideUnchanged(const Placed& before) const;

 private:
  static constexpr size_t kGuard = 128;
  size_t start_, size_;
  std::vector<uint8_t> storage_;
};

// A shared image from ../shared/data as RGB888 (blue, green, red), or empty.
Image LoadSharedImage(const std::string& name);

// Peak signal-to-noise ratio in dB of two equally sized byte sequences.
double Psnr(const uint8_t* a, const uint8_t* b, size_t count);

}  // namespace rastrum_test
