/*
 * Writes debug dumps: converted 3-byte frames as bottom-up 24-bit BMP files named by size and
 * count, and JPEG frames as numbered files. Each counter rises only once a file was created and
 * written, and a call whose counter has reached limit_ writes nothing. Both dump methods return 0
 * in every case.
 */
#include "engine/frame_dumps.h"

#include "platform/little_endian.h"
#include "platform/text_format.h"

namespace vexa {
namespace {

// BMP rows are padded to a multiple of 4 bytes: width 5 gives 15 pixel bytes, rounded up to 16.
uint32_t BmpRowBytes(int32_t width) { return ((3 * static_cast<uint32_t>(width) + 3) / 4) * 4; }

void StoreLe16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::array<uint8_t, kBmpHeaderSize> BmpDumpHeader(int32_t width, int32_t height) {
  const uint32_t imageSize = BmpRowBytes(width) * static_cast<uint32_t>(height);
  std::array<uint8_t, kBmpHeaderSize> header{};
  header[0] = 'B';
  header[1] = 'M';
  // The file ends with two zero bytes after the pixel rows.
  StoreLe32(&header[2], imageSize + 56);
  StoreLe16(&header[8], 1);
  // Pixel data starts right after the 54-byte header; the 40-byte info header follows with width,
  // positive height, one plane and 24 bits per pixel, leaving compression zero.
  StoreLe32(&header[10], kBmpHeaderSize);
  StoreLe32(&header[14], 40);
  StoreLe32(&header[18], static_cast<uint32_t>(width));
  StoreLe32(&header[22], static_cast<uint32_t>(height));
  StoreLe16(&header[26], 1);
  StoreLe16(&header[28], 24);
  StoreLe32(&header[34], imageSize);
  return header;
}

int FrameDumps::DumpBitmap(const uint8_t* data, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t step) {
  if (bitmapDumpCount >= limit_) return 0;
  // A 640 x 480 frame with count 7 is named 640x480_007.bmp.
  const std::string name = FormatText("%dx%d_%03u.bmp", w, h, bitmapDumpCount);
  console_.Write(FormatText("output file name: %s\n", name.c_str()));
  std::unique_ptr<WritableFile> file = files_.CreateForWrite(name.c_str());
  // A file that can't be created is not counted, so the next call tries the same name again.
  if (file == nullptr) return 0;
  const auto header = BmpDumpHeader(w, h);
  file->Write(header.data(), header.size());
  const size_t pixelBytes = 3 * static_cast<size_t>(w);
  const size_t rowPadding = BmpRowBytes(w) - pixelBytes;
  const std::array<uint8_t, 3> zeros{};
  // x0 and y0 pick the region's top-left pixel and step is the bytes between rows; rows go out in
  // memory order, which a positive height shows bottom-up.
  const uint8_t* row = data + 3 * static_cast<ptrdiff_t>(x0) + static_cast<ptrdiff_t>(y0) * step;
  for (int32_t y = 0; y < h; ++y, row += step) {
    file->Write(row, pixelBytes);
    if (rowPadding != 0) file->Write(zeros.data(), rowPadding);
  }
  // These two bytes are the ones the header's file size adds beyond the 54-byte header.
  file->Write(zeros.data(), 2);
  file.reset();
  console_.Write("BMP output finished\n");
  ++bitmapDumpCount;
  return 0;
}

int FrameDumps::DumpJpeg(const uint8_t* data, int32_t length) {
  if (jpegDumpCount >= limit_) return 0;
  // With count 3 the name is a003.jpg.
  const std::string name = FormatText("a%03u.jpg", jpegDumpCount);
  console_.Write(FormatText("output file name: %s\n", name.c_str()));
  std::unique_ptr<WritableFile> file = files_.CreateForWrite(name.c_str());
  if (file == nullptr) return 0;
  file->Write(data, static_cast<size_t>(length));
  file.reset();
  console_.Write("jpeg output finished\n");
  ++jpegDumpCount;
  return 0;
}

}  // namespace vexa
