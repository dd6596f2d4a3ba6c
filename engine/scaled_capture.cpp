/*
 * Keeps the desktop reduced to each target size as 3-byte pixels, with 16-row marks of what
 * changed. Capture drops sizes no longer asked for and updates the damage tracker. It then either
 * reduces an image whole (Reduce) or only the row periods that changed (Refresh). Both record
 * changed rows through MarkChanged, and TakeChangedBands hands those marks out and clears them.
 * Any failure clears everything, so the next capture starts from whole reductions.
 */
#include "engine/scaled_capture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <numeric>

#include "engine/capture_worker.h"

namespace vexa {

bool ScaledCaptures::Apply(int32_t width, int32_t height, std::span<const FrameSize> sizes) const {
  if (codec_.ResizeSwapC4ToC3 == nullptr || sizes.empty()) return false;
  // A size equal to the desktop's needs the whole swap anyway, and a larger
  // one is enlarged by another filter.
  return std::all_of(sizes.begin(), sizes.end(), [&](const FrameSize& s) {
    // E.g. for a 1920x1080 desktop, 960x540 and 1920x540 qualify, while 1920x1080 and 2000x500 do
    // not; an empty list gives false.
    return s.width >= 1 && s.height >= 1 && s.width <= width && s.height <= height &&
           (s.width < width || s.height < height);
  });
}

bool ScaledCaptures::Capture(const uint8_t* image, int32_t width, int32_t height, int32_t stride,
                             std::span<const FrameSize> sizes, bool& unchanged) {
  std::erase_if(images_, [&](const Scaled& s) { return std::find(sizes.begin(), sizes.end(), s.size) == sizes.end(); });
  // Every image is made from every capture, so all of them are those of the
  // desktop the damage is told against.
  const bool someRows = damage_.Update(image, width, height, stride);
  unchanged = true;
  for (const FrameSize& size : sizes) {
    // A size asked for twice is made once.
    if (std::find(sizes.data(), &size, size) != &size) continue;
    auto found = std::find_if(images_.begin(), images_.end(), [&](const Scaled& s) { return s.size == size; });
    try {
      if (found == images_.end()) found = images_.insert(images_.end(), Scaled{size, {}, {}, {}});
    } catch (const std::bad_alloc&) {
      // Partly made images are dropped with the rest, so the next capture reduces every size
      // whole.
      Clear();
      return false;
    }
    // A size without pixels yet, or a capture for which damage_.Update returned false, is reduced
    // whole.
    const bool made = someRows && !found->pixels.empty() ? Refresh(image, width, height, stride, *found, unchanged)
                                                         : Reduce(image, width, height, stride, *found, unchanged);
    if (!made) {
      Clear();
      return false;
    }
  }
  return true;
}

bool ScaledCaptures::Reduce(const uint8_t* image, int32_t width, int32_t height, int32_t stride, Scaled& scaled,
                            bool& unchanged) {
  const int32_t w = scaled.size.width, h = scaled.size.height;
  try {
    // E.g. 640x360 needs 691200 bytes; spare keeps its capacity from capture to capture, because
    // the swap below trades it with pixels.
    scaled.spare.resize(3 * static_cast<size_t>(w) * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (codec_.ResizeSwapC4ToC3(image, stride, width, height, scaled.spare.data(), 3 * w, w, h,
                              RASTRUM_RESIZE_SUPERSAMPLE, kMirrorChannelOrder) < 0)
    return false;
  // The first time, pixels is empty, so the comparison fails and every band is marked.
  const bool same = scaled.spare == scaled.pixels;
  unchanged = unchanged && same;
  scaled.pixels.swap(scaled.spare);
  return same || MarkChanged(scaled, 0, h);
}

bool ScaledCaptures::Refresh(const uint8_t* image, int32_t width, int32_t height, int32_t stride, Scaled& scaled,
                             bool& unchanged) {
  // The area weights repeat every period of srcPeriod desktop rows and
  // dstPeriod image rows, so reducing one period's band gives exactly those
  // rows of the whole reduction.
  const int32_t w = scaled.size.width, h = scaled.size.height;
  // E.g. 1080 desktop rows reduced to 720 give 360 periods of 3 desktop rows and 2 image rows;
  // 1080 to 601 gives one period, so any change reduces the whole image.
  const int32_t periods = std::gcd(height, h);
  const int32_t srcPeriod = height / periods, dstPeriod = h / periods;
  if (periods == 1) return !damage_.Changed(0, height) || Reduce(image, width, height, stride, scaled, unchanged);
  const size_t bandBytes = 3 * static_cast<size_t>(w) * static_cast<size_t>(dstPeriod);
  try {
    if (band_.size() < bandBytes) band_.resize(bandBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t p = 0; p < periods; ++p) {
    if (!damage_.Changed(p * srcPeriod, srcPeriod)) continue;
    const uint8_t* source = image + static_cast<ptrdiff_t>(stride) * p * srcPeriod;
    if (codec_.ResizeSwapC4ToC3(source, stride, width, srcPeriod, band_.data(), 3 * w, w, dstPeriod,
                                RASTRUM_RESIZE_SUPERSAMPLE, kMirrorChannelOrder) < 0)
      return false;
    uint8_t* rows = scaled.pixels.data() + bandBytes * static_cast<size_t>(p);
    // Rows that come out the same are neither copied nor marked, so a desktop change that leaves
    // the reduction equal does not count.
    if (std::memcmp(rows, band_.data(), bandBytes) == 0) continue;
    std::memcpy(rows, band_.data(), bandBytes);
    unchanged = false;
    if (!MarkChanged(scaled, p * dstPeriod, dstPeriod)) return false;
  }
  return true;
}

const uint8_t* ScaledCaptures::Find(FrameSize size) const {
  const auto found = std::find_if(images_.begin(), images_.end(), [&](const Scaled& s) { return s.size == size; });
  return found == images_.end() || found->pixels.empty() ? nullptr : found->pixels.data();
}

bool ScaledCaptures::MarkChanged(Scaled& scaled, int32_t first, int32_t count) {
  constexpr int32_t kBand = 16;
  // E.g. 360 rows make 23 bands; rows 30 and 31 mark band 1 only, and rows 0 to 359 mark all 23.
  const size_t bands = static_cast<size_t>((scaled.size.height + kBand - 1) / kBand);
  try {
    // Marks kept for another height than the image's would say nothing of it.
    if (scaled.changedBands.size() != bands) scaled.changedBands.assign(bands, 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::fill(scaled.changedBands.begin() + first / kBand, scaled.changedBands.begin() + (first + count - 1) / kBand + 1,
            uint8_t{1});
  return true;
}

bool ScaledCaptures::TakeChangedBands(FrameSize size, std::vector<uint8_t>& bands) {
  const auto found = std::find_if(images_.begin(), images_.end(), [&](const Scaled& s) { return s.size == size; });
  if (found == images_.end() || found->pixels.empty() || found->changedBands.empty()) return false;
  try {
    bands = found->changedBands;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The caller holds the copy; clearing the marks means the next call reports only rows changed
  // after this one.
  std::fill(found->changedBands.begin(), found->changedBands.end(), uint8_t{0});
  return true;
}

void ScaledCaptures::Clear() {
  // Swapping with empty vectors gives the memory back, which clear() would keep.
  std::vector<Scaled>().swap(images_);
  std::vector<uint8_t>().swap(band_);
  damage_.Clear();
}

}  // namespace vexa
