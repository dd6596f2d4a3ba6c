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

int32_t ProbeCount(int32_t height) { return std::min(kProbeRows, height); }

// Probe row i of ProbeCount(height): the middles of equal bands.
int32_t ProbeRow(int32_t i, int32_t height) {
  const int32_t probes = ProbeCount(height);
  return static_cast<int32_t>((2 * int64_t{i} + 1) * height / (2 * probes));
}

// Whether the probe rows all differ from those of the last desktop, probe i's
// at lastProbe(i, row), as on a video or a scrolled page: comparing the rest
// would find the same.
template <class LastProbe>
bool NewThroughout(const uint8_t* image, int32_t width, int32_t height, int32_t stride, LastProbe lastProbe) {
  for (int32_t i = 0; i < ProbeCount(height); ++i) {
    const int32_t y = ProbeRow(i, height);
    if (std::memcmp(ImageRow(image, stride, y), lastProbe(i, y), 4 * static_cast<size_t>(width)) == 0) return false;
  }
  return true;
}

}  // namespace

bool DesktopDamage::Update(const uint8_t* image, int32_t width, int32_t height, int32_t stride) {
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  if (!valid_ || width != width_ || height != height_) {
    if (framesUntilKeep_ > 0) {
      // Only the last frame put off keeps its probe rows, for the next to be
      // told against.
      if (--framesUntilKeep_ == 0) KeepProbes(image, width, height, stride);
    } else if (probeWidth_ == width && probeHeight_ == height &&
               NewThroughout(image, width, height, stride,
                             [&](int32_t i, int32_t) { return probes_.data() + rowBytes * static_cast<size_t>(i); })) {
      KeepProbes(image, width, height, stride);
    } else {
      KeepAll(image, width, height, stride);
    }
    return false;
  }
  if (NewThroughout(image, width, height, stride,
                    [&](int32_t, int32_t y) { return kept_.data() + rowBytes * static_cast<size_t>(y); })) {
    valid_ = false;
    keepDelay_ = std::min(std::max(1, 2 * keepDelay_), kLongestKeepDelay);
    framesUntilKeep_ = keepDelay_;
    return false;
  }
  keepDelay_ = 0;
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
  std::vector<uint8_t>().swap(probes_);
  valid_ = false;
  keepDelay_ = framesUntilKeep_ = 0;
  probeWidth_ = probeHeight_ = 0;
}

void DesktopDamage::KeepProbes(const uint8_t* image, int32_t width, int32_t height, int32_t stride) {
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  try {
    probes_.resize(rowBytes * static_cast<size_t>(ProbeCount(height)));
  } catch (const std::bad_alloc&) {
    Clear();
    return;
  }
  for (int32_t i = 0; i < ProbeCount(height); ++i)
    std::memcpy(probes_.data() + rowBytes * static_cast<size_t>(i), ImageRow(image, stride, ProbeRow(i, height)),
                rowBytes);
  probeWidth_ = width;
  probeHeight_ = height;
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

}  // namespace vexa
