#pragma once

#include <array>
#include <cstdint>

#include "platform/console.h"
#include "platform/files.h"

namespace vexa {

inline constexpr size_t kBmpHeaderSize = 54;

// The 54-byte header of a bottom-up 24-bit BMP of w x h, as the dumps write it.
std::array<uint8_t, kBmpHeaderSize> BmpDumpHeader(int32_t width, int32_t height);

// Debug dumps of the capture thread: converted frames as BMP files and
// accepted JPEG frames, at most `limit` of each kind per run. Used by the
// capture thread only.
class FrameDumps {
 public:
  FrameDumps(Files& files, Console& console, uint32_t limit) : files_(files), console_(console), limit_(limit) {}

  int DumpBitmap(const uint8_t* data, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t step);
  int DumpJpeg(const uint8_t* data, int32_t length);
  bool BitmapsLeft() const { return bitmapDumpCount < limit_; }

  uint32_t bitmapDumpCount = 0;
  uint32_t jpegDumpCount = 0;

 private:
  Files& files_;
  Console& console_;
  uint32_t limit_;
};

}  // namespace vexa
