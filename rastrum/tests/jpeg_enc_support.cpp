/*
 * Wraps the encoder's RGB888 and planar exports so that each test gets a whole stream as a vector
 * trimmed to its length. It decodes streams back to pixels with TurboJPEG, makes libjpeg-turbo
 * reference streams and synthetic content, and measures PSNR. Each encode helper sizes an output
 * buffer with Capacity and passes the export's return value to Finish, which turns any
 * non-positive result into an empty vector. DecodeWithTurbo reports a refused stream as width 0
 * with no pixels rather than failing, so callers compare sizes before pixels.
 */
#include "jpeg_enc_support.h"

#include <turbojpeg.h>

#include <algorithm>

namespace rastrum_test {
namespace {

// Large enough for any stream of the images the tests use.
size_t Capacity(int width, int height) { return 4096 + static_cast<size_t>(width + 16) * (height + 16) * 8; }

// A result of 0 or less, such as the -1 of a refused call, gives an empty vector; otherwise the
// buffer is cut to the returned byte count.
std::vector<uint8_t> Finish(std::vector<uint8_t> buffer, int32_t result) {
  if (result <= 0) return {};
  buffer.resize(result);
  return buffer;
}

}  // namespace

std::vector<uint8_t> EncodeRgb(JpegEncContext* context, const Image& image) {
  // Capacity grows with the padded area, e.g. 16x16 gives 4096 + 32 * 32 * 8 = 12288 bytes.
  std::vector<uint8_t> out(Capacity(image.width(), image.height()));
  return Finish(out, JpegEncEncodeRGB888(context, image.data(), image.step(), out.data(),
                                         static_cast<int32_t>(out.size())));
}

std::vector<uint8_t> EncodeRgb(const Image& image, int quality) {
  // The context lives only for this one encode and is released when it goes out of scope; an init
  // failure yields an empty stream.
  EncContext context(image.width(), image.height(), quality);
  if (!context.ok()) return {};
  return EncodeRgb(context.get(), image);
}

std::vector<uint8_t> EncodePlanar(JpegEncContext* context, const Planes& p) {
  std::vector<uint8_t> out(Capacity(p.y.width(), p.y.height()));
  return Finish(out, JpegEncEncodeYCbCr420Planar(context, p.y.data(), p.y.step(), p.cb.data(), p.cb.step(),
                                                 p.cr.data(), p.cr.step(), out.data(),
                                                 static_cast<int32_t>(out.size())));
}

Decoded DecodeWithTurbo(const std::vector<uint8_t>& stream) {
  Decoded decoded;
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // The header is read first so that the pixel buffer can be sized; the product is taken in size_t
  // so large sizes do not overflow int.
  if (tjDecompressHeader3(handle, stream.data(), static_cast<unsigned long>(stream.size()), &width, &height,
                          &subsampling, &colorspace) == 0) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    // A pitch of 0 means tightly packed rows of width * 3 bytes; TJPF_BGR gives the byte order
    // EncodeWithLibjpeg declares for its input, and TJFLAG_ACCURATEDCT asks for the accurate
    // inverse DCT.
    if (tjDecompress2(handle, stream.data(), static_cast<unsigned long>(stream.size()), pixels.data(), width, 0,
                      height, TJPF_BGR, TJFLAG_ACCURATEDCT) == 0) {
      // The size is set only after a full decode, so any failure leaves width 0 and no pixels.
      decoded.width = width;
      decoded.height = height;
      decoded.pixels = std::move(pixels);
    }
  }
  // Reached on every path, so the handle is freed whether the decode succeeded or not.
  tjDestroy(handle);
  return decoded;
}

std::vector<uint8_t> CompressWithTurbo(const Image& image, int quality) {
  // The fields are sampling, quality, no restart interval, no optimized coding, baseline, and
  // fastDct when quality is below 96: q90 uses the fast DCT, q100 the accurate one.
  return EncodeWithLibjpeg(image, {Sampling::k420, quality, 0, false, false, quality < 96});
}

Image SyntheticImage(int width, int height) {
  Image image(width, height, 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.at(x, y);
      // Boxes fall where (x / 24 + y / 16) % 5 == 0, e.g. the whole tile x 0..23, y 0..15.
      const bool box = (x / 24 + y / 16) % 5 == 0;
      // std::max keeps a 1-pixel-wide or 1-pixel-high image from dividing by zero.
      p[0] = static_cast<uint8_t>(box ? 250 : x * 255 / std::max(1, width - 1));
      p[1] = static_cast<uint8_t>(box ? 20 : y * 255 / std::max(1, height - 1));
      // The cast keeps the low eight bits, so this channel wraps once x + y reaches 128.
      p[2] = static_cast<uint8_t>((x + y) * 2);
    }
  }
  return image;
}

Image DownscaleArea(const Image& source, int width, int height) {
  Image out(width, height, 3);
  // Exact area weights in units of 1/(width * height) of a source pixel.
  for (int y = 0; y < height; ++y) {
    // Both grids are scaled to a common unit: source pixel sx spans [sx * width, (sx + 1) * width)
    // and destination x spans [x * source width, (x + 1) * source width). For example, going from
    // 3 to 2 columns, x = 0 covers [0, 3) and takes weights 2 and 1 from source columns 0 and 1.
    const int64_t y0 = int64_t(y) * source.height(), y1 = y0 + source.height();
    for (int x = 0; x < width; ++x) {
      const int64_t x0 = int64_t(x) * source.width(), x1 = x0 + source.width();
      int64_t sum[3] = {0, 0, 0}, total = 0;
      for (int64_t sy = y0 / height; sy * height < y1; ++sy) {
        const int64_t wy = std::min(y1, (sy + 1) * height) - std::max(y0, sy * height);
        for (int64_t sx = x0 / width; sx * width < x1; ++sx) {
          const int64_t w = wy * (std::min(x1, (sx + 1) * width) - std::max(x0, sx * width));
          const uint8_t* p = source.at(static_cast<int>(sx), static_cast<int>(sy));
          for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
          total += w;
        }
      }
      // Adding total / 2 before dividing rounds to the nearest value, halves upward.
      for (int c = 0; c < 3; ++c) out.at(x, y)[c] = static_cast<uint8_t>((sum[c] + total / 2) / total);
    }
  }
  return out;
}

double DecodedPsnr(const Image& image, const Decoded& decoded) {
  const std::vector<uint8_t> pixels = image.Pixels();
  // A failed decode has no pixels, so it scores 0 and fails any comparison against a reference
  // PSNR.
  if (decoded.pixels.size() != pixels.size()) return 0;
  return Psnr(pixels.data(), decoded.pixels.data(), pixels.size());
}

}  // namespace rastrum_test
