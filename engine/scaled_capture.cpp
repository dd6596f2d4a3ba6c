#include "engine/scaled_capture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/capture_worker.h"

namespace vexa {

bool ScaledCaptures::Apply(int32_t width, int32_t height, std::span<const FrameSize> sizes) const {
  if (codec_.ResizeSwapC4ToC3 == nullptr || sizes.empty()) return false;
  // A size equal to the desktop's needs the whole swap anyway, and a larger
  // one is enlarged by another filter.
  return std::all_of(sizes.begin(), sizes.end(), [&](const FrameSize& s) {
    return s.width >= 1 && s.height >= 1 && s.width <= width && s.height <= height &&
           (s.width < width || s.height < height);
  });
}

bool ScaledCaptures::Capture(const uint8_t* image, int32_t width, int32_t height, int32_t stride,
                             std::span<const FrameSize> sizes, bool& unchanged) {
  std::erase_if(images_, [&](const Scaled& s) { return std::find(sizes.begin(), sizes.end(), s.size) == sizes.end(); });
  unchanged = true;
  if (SameAsKept(image, width, height, stride, sizes)) return true;
  std::vector<uint8_t>().swap(kept_);
  for (const FrameSize& size : sizes) {
    // A size asked for twice is made once.
    if (std::find(sizes.data(), &size, size) != &size) continue;
    auto found = std::find_if(images_.begin(), images_.end(), [&](const Scaled& s) { return s.size == size; });
    try {
      if (found == images_.end()) found = images_.insert(images_.end(), Scaled{size, {}, {}});
    } catch (const std::bad_alloc&) {
      Clear();
      return false;
    }
    if (!Reduce(image, width, height, stride, *found)) {
      Clear();
      return false;
    }
    unchanged = unchanged && found->previous == found->pixels;
  }
  if (unchanged) Keep(image, width, height, stride);
  return true;
}

bool ScaledCaptures::SameAsKept(const uint8_t* image, int32_t width, int32_t height, int32_t stride,
                                std::span<const FrameSize> sizes) const {
  if (kept_.empty() || width != keptWidth_ || height != keptHeight_) return false;
  if (!std::all_of(sizes.begin(), sizes.end(), [&](const FrameSize& s) { return Find(s) != nullptr; })) return false;
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = image + static_cast<ptrdiff_t>(stride) * y;
    if (std::memcmp(row, kept_.data() + rowBytes * static_cast<size_t>(y), rowBytes) != 0) return false;
  }
  return true;
}

void ScaledCaptures::Keep(const uint8_t* image, int32_t width, int32_t height, int32_t stride) {
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  try {
    kept_.resize(rowBytes * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    std::vector<uint8_t>().swap(kept_);
    return;
  }
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(kept_.data() + rowBytes * static_cast<size_t>(y), image + static_cast<ptrdiff_t>(stride) * y,
                rowBytes);
  keptWidth_ = width;
  keptHeight_ = height;
}

bool ScaledCaptures::Reduce(const uint8_t* image, int32_t width, int32_t height, int32_t stride, Scaled& scaled) {
  const auto pixels = static_cast<size_t>(scaled.size.width) * static_cast<size_t>(scaled.size.height);
  scaled.pixels.swap(scaled.previous);
  try {
    scaled.pixels.resize(3 * pixels);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int32_t w = scaled.size.width, h = scaled.size.height;
  return codec_.ResizeSwapC4ToC3(image, stride, width, height, scaled.pixels.data(), 3 * w, w, h,
                                 RASTRUM_RESIZE_SUPERSAMPLE, kMirrorChannelOrder) >= 0;
}

const uint8_t* ScaledCaptures::Find(FrameSize size) const {
  const auto found = std::find_if(images_.begin(), images_.end(), [&](const Scaled& s) { return s.size == size; });
  return found == images_.end() || found->pixels.empty() ? nullptr : found->pixels.data();
}

void ScaledCaptures::Clear() {
  std::vector<Scaled>().swap(images_);
  std::vector<uint8_t>().swap(kept_);
}

}  // namespace vexa
