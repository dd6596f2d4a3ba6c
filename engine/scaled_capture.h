#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/codec_api.h"
#include "engine/desktop_damage.h"

namespace vexa {

struct FrameSize {
  int32_t width, height;
  bool operator==(const FrameSize&) const = default;
};

// The mirror driver's 4-byte desktop reduced straight to each target's size,
// its channels put in order by the reduction. The channel order commutes with
// the per-channel area mean, so the pixels are those of swapping the whole
// desktop and reducing that, while the desktop is read once instead of being
// swapped into a second full-size buffer and read again.
class ScaledCaptures {
 public:
  explicit ScaledCaptures(const CodecApi& codec) : codec_(codec) {}

  // Whether a desktop of width x height can be made this way for every size:
  // the library has the 4-byte reduction and each size is a reduction.
  bool Apply(int32_t width, int32_t height, std::span<const FrameSize> sizes) const;

  // Reduces the desktop to every size; sizes not among them are forgotten.
  // Where only some desktop rows changed since the last capture, only the
  // image rows they reach are made again. False when memory or the codec
  // fails. `unchanged` tells whether every size's image equals the one of
  // the last capture.
  bool Capture(const uint8_t* image, int32_t width, int32_t height, int32_t stride, std::span<const FrameSize> sizes,
               bool& unchanged);

  // The 3-byte image of a size of the last capture, step 3 * width; null
  // when it was not made.
  const uint8_t* Find(FrameSize size) const;

  // Which bands of 16 rows of a size's image were made different since the
  // last call for that size (all of them at first), one byte each, nonzero
  // for a changed band; after the call they count as unchanged. False when
  // the size was not made or without memory for the copy.
  bool TakeChangedBands(FrameSize size, std::vector<uint8_t>& bands);

  void Clear();

 private:
  struct Scaled {
    FrameSize size;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> spare;         // the next whole reduction, told against pixels
    std::vector<uint8_t> changedBands;  // see TakeChangedBands
  };
  // Marks image rows [first, first + count) of scaled as changed; false
  // without memory for the marks.
  static bool MarkChanged(Scaled& scaled, int32_t first, int32_t count);
  // The whole image again; false when memory or the codec fails.
  bool Reduce(const uint8_t* image, int32_t width, int32_t height, int32_t stride, Scaled& scaled, bool& unchanged);
  // Only the image rows whose desktop rows changed; false when memory or
  // the codec fails.
  bool Refresh(const uint8_t* image, int32_t width, int32_t height, int32_t stride, Scaled& scaled, bool& unchanged);

  const CodecApi& codec_;
  std::vector<Scaled> images_;
  DesktopDamage damage_{codec_};
  std::vector<uint8_t> band_;  // image rows made again, told against the kept ones
};

}  // namespace vexa
