#pragma once

#include <cstdint>

namespace vexa {

// What the engine captures, and the frame formats on the device's pipe (the
// format field of a frame's header).
enum DisplayMode : int32_t { kDisplayNone = -1, MirrorFull = 0, MirrorArea = 1, Extension = 2 };
enum FrameFormat : int32_t { FrameJpeg = 1, FrameYuv420SemiPlanar = 2, FrameYuv422Interleaved = 3 };

}  // namespace vexa
