/*
 * Produces the mirror frame: Render scales the stored desktop to the requested size by nearest
 * pixel and draws the optional moving square, ToMirrorPixels reorders it into 4-byte pixels, and
 * Paint writes that to the frame file at the size SimDisplay reports. mutex_ guards the desktop
 * and the moving flag, so Render can run while another thread sets them.
 */
#include "platform/sim/sim_mirror_driver.h"

#include <algorithm>

namespace vexa::sim {
namespace {

constexpr int32_t kElementSide = 96;
constexpr int32_t kElementStep = 12;  // pixels per tick

void DrawMovingElement(std::vector<uint8_t>& bgr, int32_t width, int32_t height, uint32_t tick) {
  const int32_t side = std::min({kElementSide, width, height});
  const int32_t travel = std::max(1, 2 * (width - side));
  // x runs over a round trip of length travel: width 200, side 96 gives travel 208; tick 10 gives
  // 120, past 104, so x is 208 - 120 = 88, on the way back.
  int32_t x = static_cast<int32_t>((static_cast<uint64_t>(tick) * kElementStep) % static_cast<uint64_t>(travel));
  if (x > width - side) x = travel - x;  // back and forth
  const int32_t y0 = (height - side) / 3;
  for (int32_t y = 0; y < side; ++y) {
    uint8_t* row = bgr.data() + (static_cast<size_t>(y0 + y) * width + x) * 3;
    for (int32_t i = 0; i < side; ++i) {
      row[3 * i + 0] = static_cast<uint8_t>(40 + 200 * i / side);
      row[3 * i + 1] = static_cast<uint8_t>(60 + 150 * y / side);
      row[3 * i + 2] = 230;
    }
  }
}

}  // namespace

void SimMirrorDriver::SetDesktop(std::vector<uint8_t> bgr, int32_t width, int32_t height) {
  std::lock_guard<std::mutex> lock(mutex_);
  desktop_ = std::move(bgr);
  desktopWidth_ = width;
  desktopHeight_ = height;
}

std::vector<uint8_t> SimMirrorDriver::Render(uint32_t tick, int32_t width, int32_t height) const {
  std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3, 0);
  std::lock_guard<std::mutex> lock(mutex_);
  if (desktopWidth_ > 0 && desktopHeight_ > 0) {
    for (int32_t y = 0; y < height; ++y) {
      // Integer scaling: a 100-row desktop drawn at 50 rows takes every other source row.
      const int64_t sy = static_cast<int64_t>(y) * desktopHeight_ / height;
      for (int32_t x = 0; x < width; ++x) {
        const int64_t sx = static_cast<int64_t>(x) * desktopWidth_ / width;
        const uint8_t* from = desktop_.data() + (sy * desktopWidth_ + sx) * 3;
        std::copy(from, from + 3, bgr.data() + (static_cast<size_t>(y) * width + x) * 3);
      }
    }
  }
  if (moving_) DrawMovingElement(bgr, width, height, tick);
  return bgr;
}

std::vector<uint8_t> ToMirrorPixels(const std::vector<uint8_t>& bgr) {
  std::vector<uint8_t> pixels(bgr.size() / 3 * 4);
  for (size_t i = 0, o = 0; i + 2 < bgr.size(); i += 3, o += 4) {
    pixels[o + 0] = bgr[i + 1];
    pixels[o + 1] = bgr[i + 0];
    pixels[o + 2] = bgr[i + 2];
    pixels[o + 3] = 0xFF;
  }
  return pixels;
}

bool SimMirrorDriver::Paint(uint32_t tick) {
  // Before the mirror display is attached the file holds what the last
  // session left: the primary screen at its size.
  const auto [paintWidth, paintHeight] = display_.PaintSize(MirrorDisplayDevice().info.deviceString);
  const auto width = static_cast<int32_t>(paintWidth);
  const auto height = static_cast<int32_t>(paintHeight);
  // WriteContents also refuses a size change while the file is mapped, so Paint fails when the
  // size changes under a live view.
  if (width < 1 || height < 1) return false;
  return files_.WriteContents(kMirrorFramePath, ToMirrorPixels(Render(tick, width, height)));
}

}  // namespace vexa::sim
