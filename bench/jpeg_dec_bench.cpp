// JpegDecDecode at full scale against libjpeg-turbo's tjDecompressToYUV2 (planes
// at native sampling, no upsampling) on libjpeg-turbo 4:2:0 q90 streams of the
// shared images, at 800×480 (box-averaged down) and at their own size.
// Ratio = libjpeg-turbo's time / ours; above 1 we are faster.
#include <turbojpeg.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "png_file.h"
#include "rastrum.h"

namespace {

// Processor time of this process rather than wall time: the machine is shared,
// and time spent descheduled is no one's decoding.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

vexa::Bgr888Image BoxDownscale(const vexa::Bgr888Image& src, int width, int height) {
  vexa::Bgr888Image dst;
  dst.width = width;
  dst.height = height;
  dst.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const int y0 = y * src.height / height, y1 = std::max(y0 + 1, (y + 1) * src.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * src.width / width, x1 = std::max(x0 + 1, (x + 1) * src.width / width);
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx) sum += src.pixels[(static_cast<size_t>(sy) * src.width + sx) * 3 + c];
        dst.pixels[(static_cast<size_t>(y) * width + x) * 3 + c] =
            static_cast<uint8_t>(sum / ((y1 - y0) * (x1 - x0)));
      }
    }
  }
  return dst;
}

std::vector<uint8_t> EncodeTurbo(const vexa::Bgr888Image& image) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, image.pixels.data(), image.width, image.width * 3, image.height, TJPF_BGR, &out, &size,
              TJSAMP_420, 90, 0);
  std::vector<uint8_t> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  return jpeg;
}

// Seconds per call of each: the best of several batches of about 50 ms,
// the two taking turns so that load from elsewhere on the machine hits both.
template <class A, class B>
std::pair<double, double> SecondsPerCall(A&& a, B&& b) {
  for (int i = 0; i < 3; ++i) a(), b();
  int perBatch = 1;
  for (;;) {
    const double start = CpuSeconds();
    for (int i = 0; i < perBatch; ++i) a();
    if (CpuSeconds() - start > 0.05) break;
    perBatch *= 2;
  }
  const auto batch = [perBatch](auto& call) {
    const double start = CpuSeconds();
    for (int i = 0; i < perBatch; ++i) call();
    return (CpuSeconds() - start) / perBatch;
  };
  double bestA = 1e9, bestB = 1e9;
  for (int round = 0; round < 9; ++round) {
    bestA = std::min(bestA, batch(a));
    bestB = std::min(bestB, batch(b));
  }
  return {bestA, bestB};
}

struct Row {
  std::string name;
  int width, height;
  size_t bytes;
  double ours, turbo;
};

Row Measure(const std::string& name, const std::vector<uint8_t>& jpeg) {
  JpegDecContext* context = nullptr;
  JpegDecInit(&context);
  const JpegBitstream stream{jpeg.data(), static_cast<int32_t>(jpeg.size())};
  JpegDecodedImage image{};
  if (JpegDecDecode(context, &stream, &image) != 0) std::fprintf(stderr, "%s: decode failed\n", name.c_str());
  const int width = image.width, height = image.height;
  tjhandle handle = tjInitDecompress();
  std::vector<uint8_t> planes(tjBufSizeYUV2(width, 4, height, TJSAMP_420));
  const auto [ours, turbo] = SecondsPerCall(
      [&] {
        image.scale = 0;
        JpegDecDecode(context, &stream, &image);
      },
      [&] { tjDecompressToYUV2(handle, jpeg.data(), jpeg.size(), planes.data(), width, 4, height, 0); });
  tjDestroy(handle);
  JpegDecRelease(context);
  return {name, width, height, jpeg.size(), ours, turbo};
}

}  // namespace

int main() {
  ImgLibInitStatic();
  const char* names[] = {"desktop-1920x1080", "photo-1920x1080", "web-1920x1080", "terminal-1280x1024"};
  std::vector<Row> rows;
  for (int pass = 0; pass < 2; ++pass)
    for (const char* name : names) {
      vexa::Bgr888Image image;
      if (!vexa::ReadPngBgr(std::string(VEXA_SHARED_DATA) + "/" + name + ".png", image)) {
        std::fprintf(stderr, "cannot read %s\n", name);
        return 1;
      }
      if (pass == 0) image = BoxDownscale(image, 800, 480);
      rows.push_back(Measure(name, EncodeTurbo(image)));
    }
  std::printf("| stream (libjpeg-turbo 4:2:0 q90) | size | bytes | ours ms | libjpeg-turbo ms | ratio |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Row& r : rows)
    std::printf("| %s | %dx%d | %zu | %.3f | %.3f | %.2f |\n", r.name.c_str(), r.width, r.height, r.bytes,
                r.ours * 1e3, r.turbo * 1e3, r.turbo / r.ours);
  return 0;
}
