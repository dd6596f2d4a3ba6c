#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bgr888_image.h"
#include "platform/screen_source.h"

namespace vexa {

// A rectangle of the screen; an empty one stands for the whole screen.
struct ScreenRegion {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const ScreenRegion&) const = default;
};

// Whether the region lies wholly inside a screen of that size.
bool RegionFits(const ScreenRegion& region, int32_t screenWidth, int32_t screenHeight);

// The screen of the X server $DISPLAY names, read through XCB: into a shared
// memory segment with MIT-SHM where the server offers it, else by plain
// GetImage replies.
class X11Screen final : public ScreenSource {
 public:
  // Connects when the server answers.
  X11Screen();
  ~X11Screen() override;
  X11Screen(const X11Screen&) = delete;
  X11Screen& operator=(const X11Screen&) = delete;

  // False when there was no server, or it has gone since.
  bool Connected() const;
  int32_t Width() const { return screenWidth_; }
  int32_t Height() const { return screenHeight_; }
  // Reads only this part from now on; false (nothing changes) when it is
  // not inside the screen.
  bool SetRegion(const ScreenRegion& region);
  bool UsesSharedMemory() const { return segment_ != nullptr; }

  bool Grab(ScreenImage& image) override;
  // The picture in 3-byte pixels.
  bool Grab(Bgr888Image& image);

  // The shared memory segment (defined with the code that attaches it).
  struct Segment;

 private:
  struct Connection;
  struct PixelLayout;

  bool GrabShared(ScreenImage& image);
  bool GrabPlain(ScreenImage& image);
  // The server's rows as 4-byte blue, green, red pixels: the rows themselves
  // when they already are, else converted by the visual's masks.
  bool Normalize(const uint8_t* data, size_t size, ScreenImage& image);

  std::unique_ptr<Connection> connection_;
  std::unique_ptr<PixelLayout> layout_;
  std::unique_ptr<Segment> segment_;
  bool sharedMemoryFailed_ = false;
  ScreenRegion region_;
  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
  std::vector<uint8_t> converted_;
  std::shared_ptr<void> reply_;  // the last plain GetImage reply, read in place
};

}  // namespace vexa
