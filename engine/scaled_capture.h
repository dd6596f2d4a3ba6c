#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/codec_api.h"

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

  // Reduces the desktop to every size (unless it equals the desktop kept);
  // sizes not among them are forgotten. False when memory or the codec
  // fails. `unchanged` tells whether every size's image equals the one of
  // the last capture.
  bool Capture(const uint8_t* image, int32_t width, int32_t height, int32_t stride, std::span<const FrameSize> sizes,
               bool& unchanged);

  // The 3-byte image of a size of the last capture, step 3 * width; null
  // when it was not made.
  const uint8_t* Find(FrameSize size) const;

  void Clear();

 private:
  struct Scaled {
    FrameSize size;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> previous;  // the last capture's, to tell a still desktop
  };
  // Whether the desktop is byte for byte the one kept and every size has its
  // image from it.
  bool SameAsKept(const uint8_t* image, int32_t width, int32_t height, int32_t stride,
                  std::span<const FrameSize> sizes) const;
  // Keeps a copy of the desktop; none when there is no memory for it.
  void Keep(const uint8_t* image, int32_t width, int32_t height, int32_t stride);
  // False when memory or the codec fails.
  bool Reduce(const uint8_t* image, int32_t width, int32_t height, int32_t stride, Scaled& scaled);

  const CodecApi& codec_;
  std::vector<Scaled> images_;
  // A desktop that gave the same images twice in a row is likely to stay:
  // it is kept in 4-byte rows of width * 4 bytes, so the next capture that
  // equals it costs a comparison instead of the reductions. Empty while the
  // desktop moves, so moving desktops pay for no copy.
  std::vector<uint8_t> kept_;
  int32_t keptWidth_ = 0, keptHeight_ = 0;
};

}  // namespace vexa
