#pragma once

#include <cstdint>

namespace vexa {

// A picture of the desktop: rows of 4-byte pixels in blue, green, red, unused
// byte order ("RGB32").
struct ScreenImage {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // bytes from one row to the next
};

// Where a program that has no mirror display takes the desktop from.
class ScreenSource {
 public:
  virtual ~ScreenSource() = default;
  // Takes the picture now; its pixels stay valid until the next call. False
  // when the desktop can't be read.
  virtual bool Grab(ScreenImage& image) = 0;
};

}  // namespace vexa
