// Copy and fill exports: byte runs and rectangles of 1-, 3- and 4-byte pixels.
#include <algorithm>
#include <cstring>

#include "image_checks.h"
#include "pixel_words.h"
#include "rect_copy.h"

using namespace rastrum;

namespace {

// Bytes 0..2 of every 4-byte pixel of a row from src; dst's fourth bytes stay.
void CopyFirstThree(const uint8_t* src, uint8_t* dst, int32_t width) {
  int32_t x = 0;
  for (; x + 2 <= width; x += 2) StoreWord(dst + 4 * x, BlendFourthBytes(LoadWord(src + 4 * x), LoadWord(dst + 4 * x)));
  if (x < width) std::memmove(dst + 4 * x, src + 4 * x, 3);
}

// Every pixel of a w x h rectangle of kStride-byte pixels gets its first
// kWritten bytes from value; the bytes after them stay as they are.
template <int kStride, int kWritten>
void FillRect(uint8_t* dst, int32_t step, int32_t width, int32_t height, const uint8_t (&value)[4]) {
  if constexpr (kStride == kWritten) {
    // Whole pixels: the first row by doubling what is written, then row copies.
    const size_t rowBytes = kStride * static_cast<size_t>(width);
    std::memcpy(dst, value, kStride);
    for (size_t done = kStride; done < rowBytes; done *= 2)
      std::memcpy(dst + done, dst, std::min(done, rowBytes - done));
    for (int32_t y = 1; y < height; ++y) std::memmove(Row(dst, step, y), dst, rowBytes);
  } else {
    const uint8_t pair[8] = {value[0], value[1], value[2], 0, value[0], value[1], value[2], 0};
    const uint64_t fill = LoadWord(pair);
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = Row(dst, step, y);
      int32_t x = 0;
      for (; x + 2 <= width; x += 2) StoreWord(row + 4 * x, BlendFourthBytes(fill, LoadWord(row + 4 * x)));
      if (x < width) std::memcpy(row + 4 * x, value, 3);
    }
  }
}

// Blue, green, red into the first three bytes of every kStride-byte pixel.
template <int kStride>
int32_t SetRgb(int32_t red, int32_t green, int32_t blue, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  if (int32_t status = CheckImageArgs({dst}, {step}, width, height)) return status;
  const uint8_t value[4] = {static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red), 0};
  FillRect<kStride, 3>(dst, step, width, height, value);
  return RASTRUM_OK;
}

// Byte runs have no minimum in their nature, but an empty or negative length is
// refused like any other size below the operation's minimum.
int32_t CheckRunArgs(const void* src, const void* dst, int32_t length) {
  if (src == nullptr || dst == nullptr) return RASTRUM_ERR_NULL;
  return length < 1 ? RASTRUM_ERR_SIZE : RASTRUM_OK;
}

}  // namespace

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL FastCopy(const uint8_t* src, uint8_t* dst, int32_t length) {
  if (int32_t status = CheckRunArgs(src, dst, length)) return status;
  std::memmove(dst, src, static_cast<size_t>(length));
  return RASTRUM_OK;
}

RASTRUM_API int32_t RASTRUM_CALL FastCopyC1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                            int32_t width, int32_t height) {
  if (int32_t status = CheckImageArgs({src, dst}, {srcStep, dstStep}, width, height)) return status;
  CopyRect(src, srcStep, dst, dstStep, width, height);
  return RASTRUM_OK;
}

RASTRUM_API int32_t RASTRUM_CALL FastCopyRGB888(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                                int32_t width, int32_t height) {
  if (int32_t status = CheckImageArgs({src, dst}, {srcStep, dstStep}, width, height)) return status;
  CopyRect(src, srcStep, dst, dstStep, 3 * static_cast<size_t>(width), height);
  return RASTRUM_OK;
}

RASTRUM_API int32_t RASTRUM_CALL FastCopyRGB32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height) {
  if (int32_t status = CheckImageArgs({src, dst}, {srcStep, dstStep}, width, height)) return status;
  for (int32_t y = 0; y < height; ++y) CopyFirstThree(Row(src, srcStep, y), Row(dst, dstStep, y), width);
  return RASTRUM_OK;
}

RASTRUM_API int32_t RASTRUM_CALL FastSet(int32_t value, uint8_t* dst, int32_t length) {
  if (int32_t status = CheckRunArgs(dst, dst, length)) return status;
  std::memset(dst, value & 0xFF, static_cast<size_t>(length));
  return RASTRUM_OK;
}

RASTRUM_API int32_t RASTRUM_CALL FastSetRGB888(int32_t red, int32_t green, int32_t blue, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height) {
  return SetRgb<3>(red, green, blue, dst, dstStep, width, height);
}

RASTRUM_API int32_t RASTRUM_CALL FastSetRGB32(int32_t red, int32_t green, int32_t blue, uint8_t* dst, int32_t dstStep,
                                              int32_t width, int32_t height) {
  return SetRgb<4>(red, green, blue, dst, dstStep, width, height);
}

RASTRUM_API int32_t RASTRUM_CALL FastSetC4(int32_t value0, int32_t value1, int32_t value2, int32_t value3, uint8_t* dst,
                                           int32_t dstStep, int32_t width, int32_t height) {
  if (int32_t status = CheckImageArgs({dst}, {dstStep}, width, height)) return status;
  const uint8_t value[4] = {static_cast<uint8_t>(value0), static_cast<uint8_t>(value1), static_cast<uint8_t>(value2),
                            static_cast<uint8_t>(value3)};
  FillRect<4, 4>(dst, dstStep, width, height, value);
  return RASTRUM_OK;
}

}  // extern "C"
