// rastrum's per-frame primitives against libyuv's nearest equivalents, in one
// run on the shared images. Rates count source pixels.
#include <libyuv.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "bench_images.h"
#include "rastrum.h"

namespace {

// Rows whose name contains this are run; every row when it is empty.
std::string gOnly;

// Many short rounds: a burst of load from the rest of the machine then falls
// on a few rounds of each side, not on one of five long rounds of one side.
constexpr vexa_bench::BenchOptions kShortRounds{.warmUpSeconds = 0.1, .roundSeconds = 0.01, .rounds = 101};

// Ours and the anchor timed in alternating rounds; one table row of Mpx/s.
template <class Ours, class Anchor>
void Row(const std::string& name, double pixels, const std::string& anchorName, Ours&& ours, Anchor&& anchor,
         const vexa_bench::BenchOptions& options = kShortRounds) {
  if (name.find(gOnly) == std::string::npos) return;
  const auto [oursSeconds, anchorSeconds] = vexa_bench::MedianSecondsPerCallAlternating(ours, anchor, options);
  std::printf("| %-44s | %8.1f | %-26s | %8.1f | %5.2f |\n", name.c_str(), pixels / oursSeconds / 1e6,
              anchorName.c_str(), pixels / anchorSeconds / 1e6, anchorSeconds / oursSeconds);
}

void TableHeader(const char* anchorColumn) {
  std::printf("| %-44s | %8s | %-26s | %8s | %5s |\n", "rastrum", "Mpx/s", anchorColumn, "Mpx/s", "ratio");
  std::printf("|----------------------------------------------|----------|----------------------------|----------|-------|\n");
}

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;   // RGB888, step 3 * width
  std::vector<uint8_t> argb;  // 4-byte pixels, step 4 * width
};

Frame LoadFrame(const std::string& name) {
  const vexa_bench::BenchImage image = vexa_bench::LoadSharedImage(name);
  return {image.width, image.height, image.pixels, vexa_bench::ToFourBytes(image)};
}

// The photo cropped to w x h: the device-sized frame the conversions run on,
// and the 1024x600 source of a resize.
Frame DeviceFrame(const Frame& photo, int w, int h) {
  Frame frame{w, h, std::vector<uint8_t>(size_t(w) * h * 3), {}};
  frame.argb.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    std::copy_n(photo.rgb.data() + size_t(y) * photo.width * 3, w * 3, frame.rgb.data() + size_t(y) * w * 3);
    std::copy_n(photo.argb.data() + size_t(y) * photo.width * 4, w * 4, frame.argb.data() + size_t(y) * w * 4);
  }
  return frame;
}

void BenchSwap(const Frame& desktop) {
  const int w = desktop.width, h = desktop.height;
  std::vector<uint8_t> out(size_t(w) * h * 3);
  const int32_t order[3] = {1, 0, 2};
  Row("SwapC4ToC3 (1,0,2) " + std::to_string(w) + "x" + std::to_string(h), double(w) * h, "ARGBToRGB24",
      [&] { SwapC4ToC3(desktop.argb.data(), 4 * w, out.data(), 3 * w, w, h, order); },
      [&] { libyuv::ARGBToRGB24(desktop.argb.data(), 4 * w, out.data(), 3 * w, w, h); });
}

void BenchResize(const Frame& src, int dw, int dh) {
  std::vector<uint8_t> out3(size_t(dw) * dh * 3), out4(size_t(dw) * dh * 4);
  Row("ResizeC3 mode 3 " + std::to_string(src.width) + "x" + std::to_string(src.height) + " -> " +
          std::to_string(dw) + "x" + std::to_string(dh),
      double(src.width) * src.height, "ARGBScale kFilterBox",
      [&] { ResizeC3(src.rgb.data(), 3 * src.width, src.width, src.height, out3.data(), 3 * dw, dw, dh, 3); },
      [&] {
        libyuv::ARGBScale(src.argb.data(), 4 * src.width, src.width, src.height, out4.data(), 4 * dw, dw, dh,
                          libyuv::kFilterBox);
      });
}

// The capture path's reduction: a 4-byte desktop to the device's 3 bytes.
// Each call takes the other of two copies of the desktop, as a new frame
// arrives from memory rather than from the cache.
void BenchSwapResize(const Frame& src, int dw, int dh) {
  const std::vector<uint8_t> copies[2] = {src.argb, src.argb};
  std::vector<uint8_t> out3(size_t(dw) * dh * 3), out4(size_t(dw) * dh * 4);
  const int32_t order[3] = {2, 1, 0};
  int oursTurn = 0, anchorTurn = 0;
  Row("ResizeSwapC4ToC3 " + std::to_string(src.width) + "x" + std::to_string(src.height) + " -> " +
          std::to_string(dw) + "x" + std::to_string(dh) + " fresh",
      double(src.width) * src.height, "ARGBScale kFilterBox",
      [&] {
        ResizeSwapC4ToC3(copies[oursTurn ^= 1].data(), 4 * src.width, src.width, src.height, out3.data(), 3 * dw,
                         dw, dh, 3, order);
      },
      [&] {
        libyuv::ARGBScale(copies[anchorTurn ^= 1].data(), 4 * src.width, src.width, src.height, out4.data(), 4 * dw,
                          dw, dh, libyuv::kFilterBox);
      },
      // Long rounds, so few calls find a copy the other side has just read.
      vexa_bench::BenchOptions{});
}

void BenchConversions(const Frame& photo) {
  const int w = 800, h = 480, hw = w / 2;
  const Frame frame = DeviceFrame(photo, w, h);
  const double pixels = double(w) * h;
  std::vector<uint8_t> argb(size_t(w) * h * 4);
  libyuv::RGB24ToARGB(frame.rgb.data(), 3 * w, argb.data(), 4 * w, w, h);
  std::vector<uint8_t> y(size_t(w) * h), cb(size_t(w) * h), cr(size_t(w) * h);
  std::vector<uint8_t> y2(size_t(w) * h), cb2(size_t(w) * h), cr2(size_t(w) * h), packed(size_t(w) * h * 2);

  const auto toJpeg = [&] {
    RGB888ToYCbCr444PlanarJPEG(frame.rgb.data(), 3 * w, y.data(), cb.data(), cr.data(), w, w, h);
  };
  Row("RGB888ToYCbCr444PlanarJPEG 800x480", pixels, "ARGBToI444", toJpeg, [&] {
    libyuv::ARGBToI444(argb.data(), 4 * w, y2.data(), w, cb2.data(), w, cr2.data(), w, w, h);
  });
  Row("RGB888ToYCbCr444PlanarJPEG 800x480", pixels, "RGB24ToJ420", toJpeg, [&] {
    libyuv::RGB24ToJ420(frame.rgb.data(), 3 * w, y2.data(), w, cb2.data(), hw, cr2.data(), hw, w, h);
  });
  Row(
      "YCbCr444PlanarTo420Planar 800x480", pixels, "I444ToI420",
      [&] {
        YCbCr444PlanarTo420Planar(y.data(), w, cb.data(), w, cr.data(), w, y2.data(), w, cb2.data(), hw, cr2.data(),
                                  hw, w, h);
      },
      [&] {
        libyuv::I444ToI420(y.data(), w, cb.data(), w, cr.data(), w, y2.data(), w, cb2.data(), hw, cr2.data(), hw, w,
                           h);
      });
  Row(
      "YCbCr444PlanarTo422Planar 800x480", pixels, "CopyPlane + 2 ScalePlane",
      [&] {
        YCbCr444PlanarTo422Planar(y.data(), w, cb.data(), w, cr.data(), w, y2.data(), w, cb2.data(), hw, cr2.data(),
                                  hw, w, h);
      },
      [&] {
        libyuv::CopyPlane(y.data(), w, y2.data(), w, w, h);
        libyuv::ScalePlane(cb.data(), w, w, h, cb2.data(), hw, hw, h, libyuv::kFilterLinear);
        libyuv::ScalePlane(cr.data(), w, w, h, cr2.data(), hw, hw, h, libyuv::kFilterLinear);
      });
  Row(
      "YCbCr420PlanarToSemiPlanar 800x480", pixels, "I420ToNV12",
      [&] {
        YCbCr420PlanarToSemiPlanar(y.data(), w, cb.data(), hw, cr.data(), hw, y2.data(), w, packed.data(), 2 * hw, w,
                                   h);
      },
      [&] {
        libyuv::I420ToNV12(y.data(), w, cb.data(), hw, cr.data(), hw, y2.data(), w, packed.data(), 2 * hw, w, h);
      });
  Row(
      "YCbCr422PlanarToInterleaved 800x480", pixels, "I422ToYUY2",
      [&] { YCbCr422PlanarToInterleaved(y.data(), w, cb.data(), hw, cr.data(), hw, packed.data(), 2 * w, w, h); },
      [&] { libyuv::I422ToYUY2(y.data(), w, cb.data(), hw, cr.data(), hw, packed.data(), 2 * w, w, h); });
  // The raw frames from the 3-byte image in one call each; libyuv has no
  // direct 3-byte to YUY2 or NV12 conversion, so its anchors take two.
  Row(
      "RGB888ToYCbCr422InterleavedJPEG 800x480", pixels, "RGB24ToARGB + ARGBToYUY2",
      [&] { RGB888ToYCbCr422InterleavedJPEG(frame.rgb.data(), 3 * w, packed.data(), 2 * w, w, h); },
      [&] {
        libyuv::RGB24ToARGB(frame.rgb.data(), 3 * w, argb.data(), 4 * w, w, h);
        libyuv::ARGBToYUY2(argb.data(), 4 * w, packed.data(), 2 * w, w, h);
      });
  Row(
      "RGB888ToYCbCr420SemiPlanarJPEG 800x480", pixels, "RGB24ToJ420 + I420ToNV12",
      [&] { RGB888ToYCbCr420SemiPlanarJPEG(frame.rgb.data(), 3 * w, y2.data(), w, packed.data(), 2 * hw, w, h); },
      [&] {
        libyuv::RGB24ToJ420(frame.rgb.data(), 3 * w, y.data(), w, cb.data(), hw, cr.data(), hw, w, h);
        libyuv::I420ToNV12(y.data(), w, cb.data(), hw, cr.data(), hw, y2.data(), w, packed.data(), 2 * hw, w, h);
      });
}

// The one-pass raw frames against the three calls each replaces, the way a
// library without them makes the frames.
void BenchOnePass(const Frame& photo) {
  const int w = 800, h = 480, hw = w / 2;
  const Frame frame = DeviceFrame(photo, w, h);
  const double pixels = double(w) * h;
  const size_t plane = size_t(w) * h;
  std::vector<uint8_t> planar(3 * plane), half(2 * plane), out(2 * plane);
  const auto to444 = [&] {
    RGB888ToYCbCr444PlanarJPEG(frame.rgb.data(), 3 * w, planar.data(), planar.data() + plane,
                               planar.data() + 2 * plane, w, w, h);
  };
  Row(
      "RGB888ToYCbCr422InterleavedJPEG 800x480", pixels, "rastrum's three steps",
      [&] { RGB888ToYCbCr422InterleavedJPEG(frame.rgb.data(), 3 * w, out.data(), 2 * w, w, h); },
      [&] {
        to444();
        YCbCr444PlanarTo422Planar(planar.data(), w, planar.data() + plane, w, planar.data() + 2 * plane, w,
                                  half.data(), w, half.data() + plane, hw, half.data() + plane + plane / 2, hw, w, h);
        YCbCr422PlanarToInterleaved(half.data(), w, half.data() + plane, hw, half.data() + plane + plane / 2, hw,
                                    out.data(), 2 * w, w, h);
      });
  Row(
      "RGB888ToYCbCr420SemiPlanarJPEG 800x480", pixels, "rastrum's three steps",
      [&] { RGB888ToYCbCr420SemiPlanarJPEG(frame.rgb.data(), 3 * w, out.data(), w, out.data() + plane, 2 * hw, w, h); },
      [&] {
        to444();
        YCbCr444PlanarTo420Planar(planar.data(), w, planar.data() + plane, w, planar.data() + 2 * plane, w,
                                  half.data(), w, half.data() + plane, hw, half.data() + plane + plane / 4, hw, w, h);
        YCbCr420PlanarToSemiPlanar(half.data(), w, half.data() + plane, hw, half.data() + plane + plane / 4, hw,
                                   out.data(), w, out.data() + plane, 2 * hw, w, h);
      });
}

}  // namespace

// An optional argument runs only the rows whose name contains it.
int main(int argc, char** argv) {
  if (argc > 1) gOnly = argv[1];
  ImgLibInitStatic();
  const Frame desktop = LoadFrame("desktop-1920x1080.png");
  const Frame photo = LoadFrame("photo-1920x1080.png");
  const Frame terminal = LoadFrame("terminal-1280x1024.png");

  std::printf("Processor: %s\n", vexa_bench::CpuModel().c_str());
  std::printf("rastrum primitives against libyuv, median of alternating rounds; Mpx/s of source pixels\n\n");
  TableHeader("libyuv");
  BenchSwap(desktop);
  BenchResize(desktop, 800, 480);
  BenchResize(photo, 800, 480);
  BenchResize(terminal, 800, 480);
  BenchResize(DeviceFrame(photo, 1024, 600), 800, 480);
  BenchSwapResize(desktop, 800, 480);
  BenchSwapResize(terminal, 800, 480);
  BenchSwapResize(DeviceFrame(photo, 1024, 600), 800, 480);
  BenchConversions(photo);
  std::printf("\nOne-pass raw frames against the three steps each replaces\n\n");
  TableHeader("three steps");
  BenchOnePass(photo);
  return 0;
}
