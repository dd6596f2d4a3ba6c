#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/sim/sim_display.h"
#include "platform/sim/sim_file_system.h"

namespace vexa::sim {

inline constexpr char kMirrorFramePath[] = "C:\\auxmirr.dat";

// The mirror display driver: keeps the frame file as the desktop's pixels at
// the size the mirror display is attached with, 4 bytes a pixel in the order
// green, blue, red, fourth byte; rows top first, no padding. It paints when
// the display changes (on the program's thread) and at every tick of whoever
// drives the desktop.
class SimMirrorDriver {
 public:
  SimMirrorDriver(SimFileSystem& files, SimDisplay& display) : files_(files), display_(display) {}

  // The desktop picture in blue, green, red pixels; it is scaled (nearest
  // pixel) to the attached size when that differs.
  void SetDesktop(std::vector<uint8_t> bgr, int32_t width, int32_t height);
  // A square that moves with `tick` over the picture, or none.
  void SetMovingElement(bool moving) {
    std::lock_guard<std::mutex> lock(mutex_);
    moving_ = moving;
  }

  // Writes the desktop as it looks at `tick` into the frame file at the
  // attached size (the primary screen's before the first attach); false when
  // the file can't take the bytes.
  bool Paint(uint32_t tick);
  // The desktop at `tick` in blue, green, red pixels at w x h: what the file
  // holds after Paint, for comparing with what the device shows.
  std::vector<uint8_t> Render(uint32_t tick, int32_t width, int32_t height) const;

 private:
  SimFileSystem& files_;
  SimDisplay& display_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> desktop_;
  int32_t desktopWidth_ = 0;
  int32_t desktopHeight_ = 0;
  bool moving_ = false;
};

// Blue, green, red pixels to the mirror file's green, blue, red, fourth-byte pixels.
std::vector<uint8_t> ToMirrorPixels(const std::vector<uint8_t>& bgr);

}  // namespace vexa::sim
