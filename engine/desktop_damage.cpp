#include "engine/desktop_damage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace vexa {
namespace {

constexpr int32_t kProbeRows = 8;
// About a second at the engine's rate: a desktop that stops changing
// everywhere is tracked again soon after.
constexpr int32_t kLongestKeepDelay = 32;

const uint8_t* ImageRow(const uint8_t* image, int32_t stride, int32_t y) {
  return image + static_cast<ptrdiff_t>(stride) * y;
}

}  // namespace

bool DesktopDamage::Update(const uint8_t* image, int32_t width, int32_t height, int32_t stride) {
  if (!valid_ || width != width_ || height != height_) {
    if (framesUntilKeep_ > 0) {
      --framesUntilKeep_;
    } else {
      KeepAll(image, width, height, stride);
    }
    return false;
  }
  if (NewThroughout(image, stride)) {
    valid_ = false;
    keepDelay_ = std::min(std::max(1, 2 * keepDelay_), kLongestKeepDelay);
    framesUntilKeep_ = keepDelay_;
    return false;
  }
  keepDelay_ = 0;
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = ImageRow(image, stride, y);
    uint8_t* kept = kept_.data() + rowBytes * static_cast<size_t>(y);
    changed_[static_cast<size_t>(y)] = std::memcmp(row, kept, rowBytes) != 0;
    if (changed_[static_cast<size_t>(y)] != 0) std::memcpy(kept, row, rowBytes);
  }
  return true;
}

bool DesktopDamage::Changed(int32_t first, int32_t count) const {
  const auto begin = changed_.begin() + first;
  return std::find(begin, begin + count, uint8_t{1}) != begin + count;
}

void DesktopDamage::Clear() {
  std::vector<uint8_t>().swap(kept_);
  std::vector<uint8_t>().swap(changed_);
  valid_ = false;
  keepDelay_ = framesUntilKeep_ = 0;
}

bool DesktopDamage::NewThroughout(const uint8_t* image, int32_t stride) const {
  const size_t rowBytes = 4 * static_cast<size_t>(width_);
  const int32_t probes = std::min(kProbeRows, height_);
  for (int32_t i = 0; i < probes; ++i) {
    const auto y = static_cast<int32_t>((2 * int64_t{i} + 1) * height_ / (2 * probes));
    if (std::memcmp(ImageRow(image, stride, y), KeptRow(y), rowBytes) == 0) return false;
  }
  return true;
}

void DesktopDamage::KeepAll(const uint8_t* image, int32_t width, int32_t height, int32_t stride) {
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  valid_ = false;
  try {
    kept_.resize(rowBytes * static_cast<size_t>(height));
    changed_.resize(static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    Clear();
    return;
  }
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(kept_.data() + rowBytes * static_cast<size_t>(y), ImageRow(image, stride, y), rowBytes);
  width_ = width;
  height_ = height;
  valid_ = true;
}

const uint8_t* DesktopDamage::KeptRow(int32_t y) const {
  return kept_.data() + 4 * static_cast<size_t>(width_) * static_cast<size_t>(y);
}

}  // namespace vexa
