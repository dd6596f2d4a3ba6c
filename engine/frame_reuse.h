#pragma once

#include <cstdint>
#include <vector>

namespace vexa {

// The last frame produced for each kind of target (size, format, starting
// quality) with the capture it was made from, so a desktop that has not
// changed is sent again as the same bytes instead of being scaled, converted
// and encoded again.
class FrameReuse {
 public:
  struct Kind {
    int32_t width, height, format, quality;
    bool operator==(const Kind&) const = default;
  };
  struct Frame {
    std::vector<uint8_t> bytes;  // the frame's buffer; its first `length` bytes are the frame
    int32_t length = 0;
    int32_t quality = 0;  // of the JPEG kept; 0 for raw frames
  };

  // Called once per captured frame: `unchanged` when the capture is
  // byte-identical to the last one. Kinds no target asked for since the last
  // capture are forgotten, so the kept frames follow the targets.
  void NextCapture(bool unchanged);

  // The frame kept for `kind` when it was made from the current capture, else null.
  const Frame* Find(const Kind& kind);

  // Keeps the frame just produced for `kind` from the current capture by
  // taking its buffer, whose first `length` bytes are the frame, and gives
  // back the buffer of the frame kept before (empty the first time): frames
  // of a desktop that changes are made without a copy. The kept frame, or
  // null when there is no memory to keep it (then `buffer` is left as it was).
  const Frame* Keep(const Kind& kind, std::vector<uint8_t>& buffer, int32_t length, int32_t quality);

 private:
  struct Entry {
    Kind kind;
    uint64_t capture;  // the capture generation the frame was made from
    bool asked;
    Frame frame;
  };
  Entry* EntryFor(const Kind& kind);

  std::vector<Entry> entries_;
  uint64_t capture_ = 0;  // changes whenever the capture does
};

}  // namespace vexa
